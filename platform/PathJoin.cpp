// SPDX-License-Identifier: BSD-3-Clause
#include "platform/PathJoin.h"

namespace platform {

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string path;
    // Room for both parts and the one separator, so that the appends below need not reallocate.
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += kPathSeparator;
    path += name;
    return path;
}

} // namespace platform
