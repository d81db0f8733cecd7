#include "LocaleText.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace LocaleText {
namespace {

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Calls `visit(offset, length, wide)` for each character of `text`; a byte
// that starts no valid character is visited alone with `valid` false.
template <typename Visit>
void ForEachCharacter(const std::string& text, Visit visit)
{
    std::mbstate_t state{};
    std::size_t offset = 0;
    while (offset < text.size()) {
        wchar_t wide = 0;
        std::size_t length = std::mbrtowc(&wide, text.data() + offset, text.size() - offset, &state);
        bool valid = true;
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            length = 1;
            valid = false;
        } else if (length == 0) {
            length = 1; // an embedded NUL byte
        }
        visit(offset, length, wide, valid);
        offset += length;
    }
}

} // namespace

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

void ReplaceCharacters(std::string& text, const char* set, char replacement)
{
    if (MB_CUR_MAX == 1 || IsAscii(text)) {
        for (char& c : text)
            if (c != '\0' && std::strchr(set, c) != nullptr)
                c = replacement;
        return;
    }
    ForEachCharacter(text, [&](std::size_t offset, std::size_t length, wchar_t, bool) {
        char& c = text[offset];
        if (length == 1 && c != '\0' && std::strchr(set, c) != nullptr)
            c = replacement;
    });
}

std::string UpperCase(const std::string& text)
{
    std::string upper;
    upper.reserve(text.size());
    if (IsAscii(text)) {
        for (char c : text)
            upper += AsciiUpper(c);
        return upper;
    }
    ForEachCharacter(text, [&](std::size_t offset, std::size_t length, wchar_t wide, bool valid) {
        if (!valid) {
            upper.append(text, offset, length);
            return;
        }
        // ASCII letters follow the ASCII rule in every locale (no dotted
        // capital I in Turkish), so a name does not change with its neighbours.
        if (length == 1 && static_cast<unsigned char>(text[offset]) < 0x80) {
            upper += AsciiUpper(text[offset]);
            return;
        }
        const wint_t mapped = std::towupper(static_cast<wint_t>(wide));
        char buffer[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t written = std::wcrtomb(buffer, static_cast<wchar_t>(mapped), &state);
        if (mapped == static_cast<wint_t>(wide) || written == static_cast<std::size_t>(-1))
            upper.append(text, offset, length);
        else
            upper.append(buffer, written);
    });
    return upper;
}

} // namespace LocaleText
