// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "\\/"; // either separates a path's parts
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

// folder + separator + name, nothing trimmed or collapsed.
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace platform
