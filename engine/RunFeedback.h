// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// What a run needs from its front end: a status line and an error box.
class RunFeedback
{
public:
    virtual ~RunFeedback() = default;

    // Makes `text` the status text and shows it before returning.
    virtual void ShowStatus(const std::string& text) = 0;

    // Shows `text` as an error the user must acknowledge; returns once they
    // have. `details` (may be empty) says what the user needs to act: which
    // file, and the system's reason.
    virtual void ShowError(const std::string& text, const std::string& details) = 0;
};
