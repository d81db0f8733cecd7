// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The text that SetLastErrorText sets, kept per thread as the system keeps
// its last error, in plain storage (no destructor runs at a thread's end).
class ErrorText
{
public:
    // Keeps `text`, cut at a character's start where it is too long, so
    // that it stays UTF-8.
    static void Keep(const std::string& text);
    static const char* Kept();

private:
    static constexpr std::size_t kBytes = 512;
    static thread_local char t_text[kBytes];
};

} // namespace platform
