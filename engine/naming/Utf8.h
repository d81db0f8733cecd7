// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Reading and writing UTF-8 one character at a time, by the rules of RFC
// 3629: overlong forms, surrogates and code points above U+10FFFF are not
// valid UTF-8.
namespace utf8 {

// Decodes the character that starts at `offset` into `codePoint` and returns
// its length in bytes, or 0 when the bytes there start no valid character.
std::size_t Decode(const std::string& text, std::size_t offset, char32_t& codePoint);

// Appends the UTF-8 form of `codePoint`, a Unicode scalar value.
void Append(std::string& text, char32_t codePoint);

} // namespace utf8

} // namespace engine
