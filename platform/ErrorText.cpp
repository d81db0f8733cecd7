// SPDX-License-Identifier: BSD-3-Clause
#include "ErrorText.h"

#include <algorithm>

namespace platform {

thread_local char ErrorText::t_text[ErrorText::kBytes];

void ErrorText::Keep(const std::string& text)
{
    std::size_t length = std::min(text.size(), kBytes - 1);
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until the first byte
    // left out starts one; text that fits is untouched.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    text.copy(t_text, length);
    t_text[length] = '\0';
}

const char* ErrorText::Kept()
{
    return t_text;
}

} // namespace platform
