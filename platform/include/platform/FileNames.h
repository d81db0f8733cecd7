// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace platform {

// The form in which the file system compares a file name: two names with
// the same key name the same entry of a folder. The name itself on POSIX;
// upper-cased by Windows' own case mapping on Windows, whose file systems
// find a name in any letter case.
std::string FileNameKey(const std::string& name);

// An output file name in the form this system keeps as given and shows in
// its listings. On Windows a name it would refuse or read as another is made
// safe (WindowsNames.h). On POSIX a leading "." becomes "_": the file would
// be hidden, and a whole renamed set of anonymised images would vanish.
std::string ShownFileName(const std::string& name);

// Whether this system reads `component`, one part of a relative path, as the
// entry of that name in its folder: on Windows "..." and "CON" are not.
bool IsPlainPathComponent(const std::string& component);

} // namespace platform
