// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/RunFeedback.h"

#include <cstdio>
#include <string>

// Shows a run's status texts on a stream. On a terminal, progress rewrites
// one line. Elsewhere (a log, a pipe) only the first and the last status
// texts get a line each, unless `everyStatus`; errors and warnings always
// do, warnings after the name of the program.
class TerminalFeedback : public RunFeedback
{
public:
    TerminalFeedback(std::FILE* stream, bool everyStatus, std::string program);
    ~TerminalFeedback() override;

    void ShowStatus(const std::string& text) override;
    void ShowError(const std::string& text, const std::string& details) override;
    void ShowWarning(const std::string& text, const std::string& details) override;
    std::string DateOptionName() const override { return "--date"; }
    // As the dry run says it.
    void ShowRunBlocked(const engine::RunPlan& plan) override;
    void ShowDone(std::size_t done, std::size_t total) override;

    // Ends a rewritten progress line, or writes the last status text held
    // back, so that later output starts clean.
    void Finish();

private:
    void WriteLine(const std::string& text);

    std::FILE* m_stream;
    std::string m_program;
    bool m_isTerminal;
    bool m_everyStatus;
    bool m_lineOpen = false;
    bool m_firstShown = false;
    std::string m_heldBack; // the latest status text not yet written
};
