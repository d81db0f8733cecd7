// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// folder + separator + name, nothing trimmed or collapsed.
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace platform
