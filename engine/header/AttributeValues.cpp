// SPDX-License-Identifier: BSD-3-Clause
#include "AttributeValues.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <cctype>
#include <limits>
#include <memory>

namespace engine {

namespace attributevalues {

std::string Unpadded(const OFString& value)
{
    // Going through `c_str()` cuts the value at its first NUL.
    std::string text(value.c_str());
    // For a text of spaces only, the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool ParseIntegerString(const std::string& text, std::int32_t& number)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    // Accumulated as a negative number, which reaches the range's far end.
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        // The range is tested after each digit, so the 64-bit value cannot overflow however long
        // the text is.
        value = value * 10 - (text[at] - '0');
        if (value < kLowest)
            return false;
    }
    if (digits == 0)
        return false;
    if (!negative) {
        // -2147483648 is in range but 2147483648 is not, so the lowest value is refused without a
        // minus sign.
        if (value == kLowest)
            return false;
        value = -value;
    }
    number = static_cast<std::int32_t>(value);
    return true;
}

void DecodeUnknownRepresentation(DcmItem& item, const DcmTagKey& tag)
{
    DcmElement* unknown = nullptr;
    // OFFalse keeps the search to the item's own level, out of nested sequences.
    if (item.findAndGetElement(tag, unknown, OFFalse).bad() || !unknown || unknown->ident() != EVR_UN)
        return;
    Uint8* bytes = nullptr;
    if (unknown->getUint8Array(bytes).bad())
        bytes = nullptr;
    // An element without readable bytes is remade as an empty one.
    const Uint32 length = bytes ? unknown->getLength() : 0;

    DcmElement* made = nullptr;
    if (DcmItem::newDicomElement(made, tag).bad() || !made)
        return;
    std::unique_ptr<DcmElement> decoded(made);
    const char* text = bytes ? reinterpret_cast<const char*>(bytes) : "";
    // A tag that the dictionary also gives as UN, or bytes the new element refuses, leave the
    // stored element in place.
    if (decoded->ident() == EVR_UN || decoded->putString(text, length).bad())
        return;
    // The item takes over the new element and frees the old one.
    if (item.insert(decoded.get(), OFTrue).good())
        static_cast<void>(decoded.release());
}

} // namespace attributevalues

} // namespace engine
