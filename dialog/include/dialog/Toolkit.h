// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// What each backend supplies to the shared part of the dialog layer, and
// what the shared part offers the backends, beyond the members of the
// layer's classes that a backend defines.

#include "dialog/FolderPicker.h"
#include "dialog/Handles.h"

#include <memory>
#include <optional>
#include <string>

namespace toolkit {

// The toolkit while the application runs: made by Run before
// InitApplication, ended when Run returns.
class Application
{
public:
    virtual ~Application() = default;
    // Runs the event loop until the program quits; returns its exit code.
    virtual int Exec() = 0;
};

// Starts the toolkit for the program; null, with `exitCode` set, when it
// cannot start here.
std::unique_ptr<Application> StartApplication(int& argc, char** argv, int& exitCode);

// The executable's file name without extension.
std::string ProgramName();
// Tells the toolkit the program's name and version.
void SetApplicationName(const std::string& name);
void SetApplicationVersion(const std::string& version);

// The caption of a message box: the application's name.
std::string MessageBoxCaption();
// Shows a message box and waits for its answer.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type, CWnd* owner,
                   const std::string& details);

// The folder picker's test seam, for BrowseForFolderPath: the next queued
// answer, and the record of a picker it answered.
std::optional<std::string> TakeFolderPickerAnswer();
void RecordFolderPicker(FolderPickerRequest request);

} // namespace toolkit
