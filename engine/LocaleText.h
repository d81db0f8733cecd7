#pragma once

#include <string>

// Character-aware text helpers for file names, in the encoding of the
// current LC_CTYPE locale (UTF-8 on a normal system, ASCII in the C locale).
// Bytes that do not form a character of that encoding are left as they are.
namespace LocaleText {

bool IsAscii(const std::string& text);

// Replaces every single-byte character found in `set` by `replacement`. The
// bytes of a multibyte character are never taken for one of them.
void ReplaceCharacters(std::string& text, const char* set, char replacement);

// Upper-cases every character the locale counts as lower case.
std::string UpperCase(const std::string& text);

} // namespace LocaleText
