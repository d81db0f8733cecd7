// SPDX-License-Identifier: BSD-3-Clause
#include "platform/RandomBytes.h"
#include "platform/FileServices.h"
#include "platform/win32/WindowsApi.h"

#include <bcrypt.h>

#include <algorithm>
#include <string>

namespace platform {

// Fills the buffer from the system's preferred random generator, in parts of at most 1 GiB. When a
// part fails, the error text is set and false returned; earlier parts are already written, so the
// buffer must not be used. A size of 0 succeeds without touching the pointer.
bool RandomBytes(void* buffer, std::size_t size)
{
    // BCryptGenRandom takes at most 4 GiB at once.
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            SetLastErrorText("The system's random number generator failed (status " +
                             std::to_string(static_cast<unsigned long>(status)) + ")");
            return false;
        }
        bytes += part;
        size -= part;
    }
    return true;
}

} // namespace platform
