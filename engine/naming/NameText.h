// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace engine {

// Text helpers for file names. Names are UTF-8 and are handled the same way
// whatever the process locale (LC_ALL=C under cron or in a container, a UTF-8
// or a Latin-1 desktop) and on every system, so that one file set always gets
// the same names. Nothing here consults the C library's locale.
namespace nametext {

// Replaces every byte found in `set`, which holds ASCII characters only, by
// `replacement`. In UTF-8 every byte of a multibyte character is above 0x7F,
// so no part of one is ever taken for a character of the set; bytes that are
// not valid UTF-8 stay as they are.
void ReplaceCharacters(std::string& text, const char* set, char replacement);

// Upper-cases by Unicode's simple (one-to-one) mappings: MÜLLER, ΔΙΟΝΥΣΙΟΣ,
// ИВАНОВ; ß stays ß, scripts without case stay as they are, and i becomes I
// for every language. Bytes that are not valid UTF-8 stay as they are.
std::string UpperCase(const std::string& text);

} // namespace nametext

} // namespace engine
