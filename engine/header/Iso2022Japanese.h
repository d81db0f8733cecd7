// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace engine {

// Japanese text as DICOM writes it with code extensions ("ISO 2022 IR 87",
// "ISO 2022 IR 159", "ISO 2022 IR 13"): escape sequences switch between
// ASCII or JIS X 0201 Roman, JIS X 0208 and JIS X 0212 kanji in G0, and JIS
// X 0201 katakana as 8-bit bytes in G1. The C library's iconv has no
// converter for that mix, but it has one for EUC-JP, which holds the same
// character sets without escapes; this rewrites the text into EUC-JP.
//
// `katakanaInG1`: the first value of the character set is (ISO 2022) IR 13,
// so bytes 0xA1 to 0xDF are katakana from the start. At each of the
// `delimiters` the sets return to their initial state. Returns false when
// the text holds an escape or byte that none of these sets explains.
bool Iso2022JapaneseToEucJp(const std::string& value, bool katakanaInG1, const char* delimiters, std::string& eucJp);

// True when a Specific Character Set value asks for the Japanese code
// extensions handled above.
bool UsesIso2022Japanese(const std::string& specificCharacterSet);

// True when the first value of the character set puts JIS X 0201 katakana in G1.
bool StartsWithKatakana(const std::string& specificCharacterSet);

} // namespace engine
