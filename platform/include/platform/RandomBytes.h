// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>

namespace platform {

// Fills `buffer` with `size` bytes from the system's cryptographic random
// source (getrandom on Linux, BCryptGenRandom on Windows), fit for keys.
// False, with the reason in LastErrorText(), when the source fails; the
// buffer's contents are then not to be used.
bool RandomBytes(void* buffer, std::size_t size);

} // namespace platform
