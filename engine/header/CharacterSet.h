// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <memory>
#include <string>

namespace engine {

// Turns the text values of an image header into UTF-8, so that names such
// as MÜLLER or ИВАНОВ read correctly in a file manager. The result does not
// depend on the process locale: names are UTF-8 in every locale, the
// encoding Linux file managers assume.
//
// Rules, in order:
// - Pure ASCII text (no byte above 0x7F and no ISO 2022 escape) is taken as
//   it is: nothing to convert.
// - Otherwise the value is converted from its declared Specific Character Set
//   (0008,0005), code extensions included, to UTF-8.
// - When no character set is declared, the declared one is unknown, or the
//   bytes are not valid in it (common in the wild), the bytes are taken as
//   UTF-8 if they form valid UTF-8, else as ISO 8859-1 (Latin-1), which
//   every byte sequence is. The result is therefore always valid UTF-8.
//
// The conversions use the C library's iconv (through the DICOM toolkit);
// this class and Iso2022Japanese are the only users of it.
class CharacterSetConverter
{
public:
    CharacterSetConverter();
    ~CharacterSetConverter();
    CharacterSetConverter(const CharacterSetConverter&) = delete;
    CharacterSetConverter& operator=(const CharacterSetConverter&) = delete;

    // `specificCharacterSet` is the whole value of (0008,0005), values
    // separated by backslashes, or empty. `delimiters` are the characters that
    // end an ISO 2022 code extension ("^=" and "\\" for person names).
    std::string ToUtf8(const std::string& value, const std::string& specificCharacterSet, const char* delimiters);

    // True when the text needs no conversion at all.
    static bool IsPlainAscii(const std::string& value);

    // True when the bytes form valid UTF-8 (no overlongs, no surrogates).
    static bool IsValidUtf8(const std::string& value);

private:
    class Converters;
    std::unique_ptr<Converters> m_converters;
};

} // namespace engine
