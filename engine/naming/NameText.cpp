// SPDX-License-Identifier: BSD-3-Clause
#include "NameText.h"

#include "Utf8.h"
#include "header/UnicodeUpperCase.h"

#include <cstring>

namespace engine {

namespace nametext {

void ReplaceCharacters(std::string& text, const char* set, char replacement)
{
    // strchr also matches the terminator of the set, so without the NUL test every NUL byte in the
    // text would be replaced.
    for (char& c : text)
        if (c != '\0' && std::strchr(set, c) != nullptr)
            c = replacement;
}

std::string UpperCase(const std::string& text)
{
    std::string upper;
    upper.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char c = text[offset];
        if (static_cast<unsigned char>(c) < 0x80) {
            upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            ++offset;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = utf8::Decode(text, offset, codePoint);
        // Copying one undecodable byte and moving on by one keeps it unchanged and lets the loop
        // end.
        if (length == 0) {
            upper += c;
            ++offset;
            continue;
        }
        utf8::Append(upper, unicodecase::SimpleUpperCase(codePoint));
        // The upper case may take a different number of bytes, so this advances by the length
        // read.
        offset += length;
    }
    return upper;
}

} // namespace nametext

} // namespace engine
