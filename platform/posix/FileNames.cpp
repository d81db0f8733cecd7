// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileNames.h"

namespace platform {

std::string FileNameKey(const std::string& name)
{
    // Case counts here: "A.dcm" and "a.dcm" give different keys.
    return name;
}

std::string ShownFileName(const std::string& name)
{
    std::string shown = name;
    // A leading dot hides a file on POSIX: ".a.b" becomes "_a.b".
    if (!shown.empty() && shown[0] == '.')
        shown[0] = '_';
    return shown;
}

bool IsPlainPathComponent(const std::string&)
{
    return true;
}

} // namespace platform
