// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// Upper case by the Unicode Character Database's simple (one-to-one)
// mappings, the same on every system and in every locale: ÿ gives Ÿ, ω gives
// Ω, while ß, which has only a two-letter upper case (SS), stays ß. No
// language-specific rules: i gives I, also for Turkish.
namespace unicodecase {

// The simple uppercase mapping of `codePoint`, or `codePoint` itself when it
// has none.
char32_t SimpleUpperCase(char32_t codePoint);

} // namespace unicodecase

} // namespace engine
