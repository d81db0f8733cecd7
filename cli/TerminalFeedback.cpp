#include "TerminalFeedback.h"

#include <unistd.h>

TerminalFeedback::TerminalFeedback(std::FILE* stream)
    : m_stream(stream), m_isTerminal(::isatty(::fileno(stream)) == 1)
{
}

TerminalFeedback::~TerminalFeedback()
{
    Finish();
}

void TerminalFeedback::ShowStatus(const std::string& text)
{
    if (m_isTerminal) {
        // Carriage return, the text, then clear what a longer text left.
        std::fprintf(m_stream, "\r%s\033[K", text.c_str());
        m_lineOpen = true;
    } else {
        std::fprintf(m_stream, "%s\n", text.c_str());
    }
    std::fflush(m_stream);
}

void TerminalFeedback::ShowError(const std::string& text)
{
    Finish();
    std::fprintf(m_stream, "%s\n", text.c_str());
    std::fflush(m_stream);
}

void TerminalFeedback::Finish()
{
    if (m_lineOpen) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        m_lineOpen = false;
    }
}
