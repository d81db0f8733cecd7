// SPDX-License-Identifier: BSD-3-Clause
#include "CharacterSet.h"

#include "Iso2022Japanese.h"
#include "naming/Utf8.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/ofstd/ofchrenc.h>

namespace engine {

// The converters of a run, kept between images: opening iconv is far more
// expensive than converting a short name, and a file set rarely mixes
// character sets.
class CharacterSetConverter::Converters
{
public:
    // Converts from the declared character set to UTF-8; false when the set
    // is unknown or the bytes are not valid in it.
    bool DeclaredToUtf8(const std::string& value, const std::string& declared, const char* delimiters,
                        std::string& utf8)
    {
#if DCMTK_ENABLE_CHARSET_CONVERSION == DCMTK_CHARSET_CONVERSION_STDLIBC_ICONV ||                                       \
    DCMTK_ENABLE_CHARSET_CONVERSION == DCMTK_CHARSET_CONVERSION_ICONV
        // iconv has no converter for this; the toolkit's own converter
        // (oficonv, as in the Windows build) has.
        if (UsesIso2022Japanese(declared))
            return JapaneseToUtf8(value, declared, delimiters, utf8);
#endif
        // Selection is skipped while the same character set repeats. A failed selection leaves
        // `m_declaredValid` false, so the next value tries again even when `declared` is
        // unchanged.
        if (!m_declaredValid || declared != m_declared) {
            m_declared = declared;
            m_declaredConverter.clear();
            m_declaredValid = m_declaredConverter.selectCharacterSet(declared.c_str(), "ISO_IR 192").good();
        }
        if (!m_declaredValid)
            return false;
        OFString converted;
        if (m_declaredConverter.convertString(value.c_str(), value.size(), converted, delimiters).bad())
            return false;
        // Copied by length rather than as a C string, so a zero byte inside the value does not cut
        // it short.
        utf8.assign(converted.c_str(), converted.length());
        // ToUtf8 returns this text without another check, so a conversion that yields malformed
        // UTF-8 has to count as failed here.
        return IsValidUtf8(utf8);
    }

private:
    bool JapaneseToUtf8(const std::string& value, const std::string& declared, const char* delimiters,
                        std::string& utf8)
    {
        std::string eucJp;
        if (!Iso2022JapaneseToEucJp(value, StartsWithKatakana(declared), delimiters, eucJp))
            return false;
        // Opened at the first Japanese value and kept from then on. The source is EUC-JP whatever
        // was declared, so no comparison with an earlier set is needed.
        if (!m_eucJpValid) {
            m_eucJpValid = m_eucJpConverter.selectEncoding("EUC-JP", "UTF-8").good();
            if (!m_eucJpValid)
                return false;
        }
        OFString converted;
        if (m_eucJpConverter.convertString(OFString(eucJp.c_str(), eucJp.size()), converted).bad())
            return false;
        utf8.assign(converted.c_str(), converted.length());
        return IsValidUtf8(utf8);
    }

    OFCharacterEncoding m_eucJpConverter;
    bool m_eucJpValid = false;

    std::string m_declared;
    DcmSpecificCharacterSet m_declaredConverter;
    bool m_declaredValid = false;
};

namespace {

// Maps each byte to the code point of the same number, so it cannot fail. Bytes from 0x80 up
// become two bytes, the top two bits going into the first: 0xDC (Ü) gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x1C = 0x9C.
std::string Latin1ToUtf8(const std::string& value)
{
    std::string utf8;
    utf8.reserve(value.size() * 2);
    // The unsigned type matters: as a signed char, 0xDC would be negative and pass the ASCII test
    // below.
    for (unsigned char c : value) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

} // namespace

CharacterSetConverter::CharacterSetConverter() : m_converters(std::make_unique<Converters>())
{
}

// Defined here, where Converters is complete; the unique_ptr could not delete it from the header,
// which only declares it.
CharacterSetConverter::~CharacterSetConverter() = default;

bool CharacterSetConverter::IsPlainAscii(const std::string& value)
{
    // The escape byte is tested as well because ISO 2022 kanji are written wholly in bytes below
    // 0x80 and would otherwise pass for ASCII.
    for (unsigned char c : value)
        if (c >= 0x80 || c == 0x1B)
            return false;
    return true;
}

bool CharacterSetConverter::IsValidUtf8(const std::string& value)
{
    std::size_t offset = 0;
    while (offset < value.size()) {
        char32_t codePoint = 0;
        const std::size_t length = utf8::Decode(value, offset, codePoint);
        // Besides marking malformed bytes, this stops the loop from standing still on a length of
        // 0.
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

std::string CharacterSetConverter::ToUtf8(const std::string& value, const std::string& specificCharacterSet,
                                          const char* delimiters)
{
    if (IsPlainAscii(value))
        return value;

    std::string utf8;
    // A failed conversion may leave something in `utf8`; the assignment below replaces it. UTF-8
    // is tried before Latin-1 because Latin-1 accepts any bytes and would hide valid UTF-8.
    if (specificCharacterSet.empty() || !m_converters->DeclaredToUtf8(value, specificCharacterSet, delimiters, utf8))
        utf8 = IsValidUtf8(value) ? value : Latin1ToUtf8(value);
    return utf8;
}

} // namespace engine
