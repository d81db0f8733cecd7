/*
 * Turns text values of DICOM files into the encoding of the current locale, with UTF-8 as the form
 * in between. Plain ASCII is returned at once. Other values are decoded by their declared
 * character set; if there is none or decoding fails, they count as UTF-8 when valid and as Latin-1
 * otherwise. The UTF-8 text is then converted again only for a locale that is neither UTF-8 nor
 * ASCII. Converters stay open between calls and are changed by them, so threads must not share one
 * object without a lock.
 */
#include "CharacterSet.h"

#include "Iso2022Japanese.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/ofstd/ofchrenc.h>

#include <langinfo.h>

#include <cstring>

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
        // Japanese ISO 2022 sets take their own route through EUC-JP and leave the cached declared
        // converter as it is.
        if (UsesIso2022Japanese(declared))
            return JapaneseToUtf8(value, declared, delimiters, utf8);
        // The converter is reopened when the set changes, and also after a failed selection, so an
        // unknown set is tried again for each value.
        if (!m_declaredValid || declared != m_declared) {
            m_declared = declared;
            m_declaredConverter.clear();
            // ISO_IR 192 is the DICOM term for UTF-8.
            m_declaredValid = m_declaredConverter.selectCharacterSet(declared.c_str(), "ISO_IR 192").good();
        }
        if (!m_declaredValid)
            return false;
        OFString converted;
        // At a delimiter the converter falls back to the default character set, as DICOM code
        // extensions require.
        if (m_declaredConverter.convertString(value.c_str(), value.size(), converted, delimiters).bad())
            return false;
        utf8.assign(converted.c_str(), converted.length());
        // False here makes ToLocale discard the result and use its fallback.
        return IsValidUtf8(utf8);
    }

    // Converts UTF-8 to the locale's encoding (which is neither UTF-8 nor ASCII).
    std::string Utf8ToLocale(const std::string& utf8, const std::string& codeset)
    {
        // Unlike a declared set, a codeset that failed to open is remembered and not tried again
        // until the codeset changes.
        if (codeset != m_localeCodeset) {
            m_localeCodeset = codeset;
            m_localeConverter.clear();
            m_localeValid = m_localeConverter.selectEncoding("UTF-8", codeset.c_str()).good();
            // Characters the locale lacks are approximated or dropped instead of failing the whole
            // text.
            if (m_localeValid)
                m_localeConverter.setConversionFlags(OFCharacterEncoding::TransliterateIllegalSequences |
                                                     OFCharacterEncoding::DiscardIllegalSequences);
        }
        OFString converted;
        // Without a working converter the caller still gets the text, as UTF-8.
        if (!m_localeValid || m_localeConverter.convertString(OFString(utf8.c_str(), utf8.size()), converted).bad())
            return utf8;
        return std::string(converted.c_str(), converted.length());
    }

private:
    bool JapaneseToUtf8(const std::string& value, const std::string& declared, const char* delimiters,
                        std::string& utf8)
    {
        std::string eucJp;
        // EUC-JP needs no escape sequences, so the general converter can take the result in one
        // pass.
        if (!Iso2022JapaneseToEucJp(value, StartsWithKatakana(declared), delimiters, eucJp))
            return false;
        // Both encodings are fixed, so one successful opening serves the object's whole life.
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

    std::string m_localeCodeset;
    OFCharacterEncoding m_localeConverter;
    bool m_localeValid = false;
};

namespace {

std::string Latin1ToUtf8(const std::string& value)
{
    std::string utf8;
    // Each Latin-1 byte becomes at most two bytes.
    utf8.reserve(value.size() * 2);
    for (unsigned char c : value) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 gives
            // 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

bool IsUtf8Codeset(const char* codeset)
{
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// ANSI_X3.4-1968 is the name glibc reports for the "C" locale.
bool IsAsciiCodeset(const char* codeset)
{
    return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
           std::strcmp(codeset, "US-ASCII") == 0;
}

} // namespace

CharacterSetConverter::CharacterSetConverter() : m_converters(std::make_unique<Converters>()) {}

// Defined here because destroying the converters needs the complete Converters type.
CharacterSetConverter::~CharacterSetConverter() = default;

bool CharacterSetConverter::IsPlainAscii(const std::string& value)
{
    for (unsigned char c : value)
        if (c >= 0x80 || c == 0x1B)
            return false;
    return true;
}

bool CharacterSetConverter::IsValidUtf8(const std::string& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t size = value.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        std::size_t length;
        unsigned int codePoint;
        if (c < 0x80) {
            ++i;
            // Lead bytes 0xC0 and 0xC1 are left out, as they could only start overlong forms of
            // ASCII characters.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            codePoint = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            codePoint = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the value is invalid; checking first keeps the loop
        // below within the string.
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 gives 0), surrogates (ED A0 80 gives 0xD800) and values
        // past Unicode's end (F4 90 80 80 gives 0x110000).
        if ((length == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) ||
            (length == 4 && (codePoint < 0x10000 || codePoint > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

std::string CharacterSetConverter::ToLocale(const std::string& value, const std::string& specificCharacterSet,
                                            const char* delimiters)
{
    if (IsPlainAscii(value))
        return value;

    std::string utf8;
    // A failed decoding may already have filled utf8, so the fallback starts again from the
    // original value.
    if (specificCharacterSet.empty() ||
        !m_converters->DeclaredToUtf8(value, specificCharacterSet, delimiters, utf8))
        utf8 = IsValidUtf8(value) ? value : Latin1ToUtf8(value);

    const char* codeset = nl_langinfo(CODESET);
    // An ASCII locale could not show these characters at all, so the text stays UTF-8 instead of
    // losing them.
    if (IsUtf8Codeset(codeset) || IsAsciiCodeset(codeset))
        return utf8;
    return m_converters->Utf8ToLocale(utf8, codeset);
}
