// SPDX-License-Identifier: BSD-3-Clause
#include "TerminalFeedback.h"
#include "PlanReport.h"

#include "platform/ConsoleText.h"

#include <utility>

// Puts a run's progress, warnings and errors on one stream without letting them run into each
// other. A status rewrites the terminal line, gets its own line, or waits in m_heldBack. Errors,
// blocked runs and the destructor go through Finish, which settles the open line or the waiting
// text, so the stream must outlive this object.
TerminalFeedback::TerminalFeedback(std::FILE* stream, bool everyStatus, std::string program)
    : m_stream(stream),
      m_program(std::move(program)),
      m_isTerminal(platform::IsTerminal(stream)),
      m_everyStatus(everyStatus)
{
}

TerminalFeedback::~TerminalFeedback()
{
    Finish();
}

void TerminalFeedback::WriteLine(const std::string& text)
{
    platform::WriteText(m_stream, text + '\n');
    std::fflush(m_stream);
}

void TerminalFeedback::ShowStatus(const std::string& text)
{
    if (m_isTerminal) {
        platform::RewriteLine(m_stream, text);
        std::fflush(m_stream);
        m_lineOpen = true;
    } else if (m_everyStatus || !m_firstShown) {
        // In a log, of five statuses the first is written here, the next three replace one another
        // in m_heldBack, and Finish writes the fifth.
        WriteLine(text);
        m_firstShown = true;
    } else {
        // One line per image would flood a log: keep only the latest.
        m_heldBack = text;
    }
}

void TerminalFeedback::ShowError(const std::string& text, const std::string& details)
{
    Finish();
    WriteLine(text);
    if (!details.empty())
        WriteLine(details);
}

void TerminalFeedback::ShowWarning(const std::string& text, const std::string& details)
{
    // Above the progress line, which goes on below it.
    if (m_lineOpen) {
        // Blanks the progress text instead of calling Finish, which would leave it standing above
        // the warning.
        platform::RewriteLine(m_stream, std::string());
        m_lineOpen = false;
    }
    WriteLine(m_program + ": " + text);
    if (!details.empty())
        WriteLine(details);
}

void TerminalFeedback::ShowRunBlocked(const engine::RunPlan& plan)
{
    Finish();
    (void)WriteBlocks(plan, m_program, m_stream);
    std::fflush(m_stream);
}

void TerminalFeedback::ShowDone(std::size_t done, std::size_t total)
{
    ShowWarning(DoneText(done, total), std::string());
}

void TerminalFeedback::Finish()
{
    if (m_lineOpen) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        m_lineOpen = false;
    }
    if (!m_heldBack.empty()) {
        WriteLine(m_heldBack);
        m_heldBack.clear();
    }
}
