// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace platform {

// The form in which the file system compares a file name: two names with
// the same key name the same entry of a folder. The name itself on POSIX;
// upper-cased by Windows' own case mapping on Windows, whose file systems
// find a name in any letter case.
std::string FileNameKey(const std::string& name);

} // namespace platform
