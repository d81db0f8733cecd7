// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <string>

namespace engine {

struct RunPlan;
struct RunCount;

// Something a run went on past, for the user to know: the text and details
// that RunFeedback::ShowWarning takes.
struct RunWarning
{
    std::string text;
    std::string details;
};

} // namespace engine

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

    // Tells the user of something the run went on past, such as bytes after
    // the end of the DICOMDIR or an image whose header could not be read
    // whole (it is named from what was read). The run does not wait. A front
    // end without a place for such notes may leave them out: the dialog does.
    virtual void ShowWarning(const std::string& /*text*/, const std::string& /*details*/) {}

    // How this front end names the option that puts the series date into
    // each name, for the hint after two images got the same name.
    virtual std::string DateOptionName() const = 0;

    // The run does not start: before its first transfer it found `plan`
    // blocked (RunPlan::Blocked). By default one error box says how many
    // destinations are taken and which is the first, or which source is
    // gone, and what would help.
    virtual void ShowRunBlocked(const engine::RunPlan& plan);

    // Tells how many images an earlier run that stopped had transferred
    // already, which this run skips. By default a warning.
    virtual void ShowDone(std::size_t done, std::size_t total);

    // The run does not start: a source cannot be read at all (`reason`
    // says which and why). By default an error box.
    virtual void ShowSourceRefused(const std::string& reason) { ShowError(reason, std::string()); }

    // At the end of a run: how many images it found and what it did with
    // them. By default nothing is shown.
    virtual void ShowCount(const engine::RunCount& /*count*/) {}
};
