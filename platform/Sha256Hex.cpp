// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Sha256.h"

namespace platform {

std::string Sha256::Hex(const Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // The high half comes first, so 0x3a gives "3a"; as the byte is unsigned, both indexes
        // stay within 0 to 15.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

} // namespace platform
