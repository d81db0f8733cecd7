#pragma once

#include "engine/RunFeedback.h"

#include <cstdio>

// Shows a run's status texts on a stream: on a terminal, progress rewrites
// one line; elsewhere each text gets a line of its own.
class TerminalFeedback : public RunFeedback
{
public:
    explicit TerminalFeedback(std::FILE* stream);
    ~TerminalFeedback() override;

    void ShowStatus(const std::string& text) override;
    void ShowError(const std::string& text) override;

    // Ends a rewritten progress line so that later output starts clean.
    void Finish();

private:
    std::FILE* m_stream;
    bool m_isTerminal;
    bool m_lineOpen = false;
};
