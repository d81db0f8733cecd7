// SPDX-License-Identifier: BSD-3-Clause
#include "platform/RandomBytes.h"

#include <cerrno>

#include <sys/random.h>

namespace platform {

bool RandomBytes(void* buffer, std::size_t size)
{
    // getrandom blocks only until the kernel's pool is first seeded, and
    // gives large requests in parts; a signal may interrupt it.
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::getrandom(bytes, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform
