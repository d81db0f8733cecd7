// SPDX-License-Identifier: BSD-3-Clause
#include "Iso2022Japanese.h"

#include <cstring>

namespace engine {

namespace {

// The set that bytes below 0x80 are read in. Ascii and Roman are copied alike, one byte each; the
// two kanji sets take bytes in pairs.
enum class G0Set
{
    Ascii,
    Roman,
    Kanji0208,
    Kanji0212
};

constexpr char kEscape = 0x1B;

// The part before the first backslash, without surrounding spaces. It is empty when that part is
// empty or blank, as in a value that starts with a backslash.
std::string FirstValue(const std::string& characterSet)
{
    std::string first = characterSet.substr(0, characterSet.find('\\'));
    const std::size_t begin = first.find_first_not_of(' ');
    const std::size_t end = first.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : first.substr(begin, end - begin + 1);
}

} // namespace

bool UsesIso2022Japanese(const std::string& specificCharacterSet)
{
    // Searched for anywhere in the value, since code extensions usually follow the first value. IR
    // 13 alone does not count, so such text goes to the converter for the declared set.
    return specificCharacterSet.find("ISO 2022 IR 87") != std::string::npos ||
           specificCharacterSet.find("ISO 2022 IR 159") != std::string::npos;
}

bool StartsWithKatakana(const std::string& specificCharacterSet)
{
    const std::string first = FirstValue(specificCharacterSet);
    return first == "ISO 2022 IR 13" || first == "ISO_IR 13";
}

// Walks the bytes once, keeping the G0 set and the katakana state apart, as an escape changes only
// one of them. On false, `eucJp` holds what was converted so far and must not be used.
bool Iso2022JapaneseToEucJp(const std::string& value, bool katakanaInG1, const char* delimiters, std::string& eucJp)
{
    eucJp.clear();
    eucJp.reserve(value.size() + value.size() / 2);
    G0Set g0 = G0Set::Ascii;
    bool katakana = katakanaInG1;

    const auto byteAt = [&value](std::size_t i) { return static_cast<unsigned char>(value[i]); };
    const auto startsWith = [&value](std::size_t i, const char* sequence) {
        return value.compare(i, std::strlen(sequence), sequence) == 0;
    };

    // No step in the loop header: each branch moves `i` past exactly what it consumed, 1 to 4
    // bytes.
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = byteAt(i);
        if (c == kEscape) {
            if (startsWith(i, "\x1b(B")) {
                g0 = G0Set::Ascii;
                i += 3;
            } else if (startsWith(i, "\x1b(J")) {
                g0 = G0Set::Roman;
                i += 3;
            } else if (startsWith(i, "\x1b$B") || startsWith(i, "\x1b$@")) {
                g0 = G0Set::Kanji0208;
                i += 3;
            } else if (startsWith(i, "\x1b$(D")) {
                g0 = G0Set::Kanji0212;
                i += 4;
            } else if (startsWith(i, "\x1b)I")) {
                katakana = true;
                i += 3;
            } else {
                return false;
            }
            continue;
        }
        if (c >= 0x80) {
            if (!katakana || c < 0xA1 || c > 0xDF)
                return false;
            // EUC-JP marks a katakana byte with the prefix 0x8E, so 0xD4 becomes 0x8E 0xD4,
            // whichever set G0 holds.
            eucJp += '\x8E';
            eucJp += static_cast<char>(c);
            ++i;
            continue;
        }
        if (g0 == G0Set::Kanji0208 || g0 == G0Set::Kanji0212) {
            if (c < 0x21 || c > 0x7E) {
                // Control characters and spaces stand alone even here.
                eucJp += static_cast<char>(c);
                ++i;
                continue;
            }
            // Half a character, at the end of the value or before a control byte, space or escape,
            // refuses the whole text.
            if (i + 1 >= value.size() || byteAt(i + 1) < 0x21 || byteAt(i + 1) > 0x7E)
                return false;
            if (g0 == G0Set::Kanji0212)
                eucJp += '\x8F';
            // EUC-JP is the same pair with the high bits set: 0x3B 0x33 becomes 0xBB 0xB3. JIS X
            // 0212 pairs carry the prefix 0x8F as well.
            eucJp += static_cast<char>(c | 0x80);
            eucJp += static_cast<char>(byteAt(i + 1) | 0x80);
            i += 2;
            continue;
        }
        eucJp += static_cast<char>(c);
        // Reached only in Ascii or Roman: within kanji, 0x5E or 0x5C is half of a character, not a
        // delimiter. Zero is excluded because strchr would match it with the string's terminator.
        if (c != 0 && std::strchr(delimiters, c) != nullptr) {
            g0 = G0Set::Ascii;
            katakana = katakanaInG1;
        }
        ++i;
    }
    return true;
}

} // namespace engine
