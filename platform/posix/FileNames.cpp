// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileNames.h"

namespace platform {

std::string FileNameKey(const std::string& name)
{
    return name;
}

} // namespace platform
