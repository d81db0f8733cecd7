// SPDX-License-Identifier: BSD-3-Clause
#include "ExplicitVr.h"

#include <string>
#include <vector>

namespace engine {

namespace explicitvr {
namespace {

constexpr std::size_t kPreamble = 128;

enum class VrForm
{
    Unknown,
    Short, // two-byte length
    Long,  // two reserved bytes, then a four-byte length
};

// The form of every two-letter value representation, looked up by its
// letters: a header is mostly element headers, each asking this once.
class VrForms
{
public:
    constexpr VrForms()
    {
        for (std::size_t at = 0; at + 2 <= kShort.size(); at += 3)
            m_forms[Index(kShort[at], kShort[at + 1])] = VrForm::Short;
        for (std::size_t at = 0; at + 2 <= kLong.size(); at += 3)
            m_forms[Index(kLong[at], kLong[at + 1])] = VrForm::Long;
    }

    constexpr VrForm Of(char first, char second) const
    {
        if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z')
            return VrForm::Unknown;
        return m_forms[Index(first, second)];
    }

private:
    static constexpr std::string_view kShort = "AE AS AT CS DA DS DT FL FD IS LO LT PN SH SL SS ST TM UI UL US";
    static constexpr std::string_view kLong = "OB OD OF OL OW SQ UC UN UR UT";

    static constexpr std::size_t Index(char first, char second)
    {
        return static_cast<std::size_t>(first - 'A') * 26 + static_cast<std::size_t>(second - 'A');
    }

    VrForm m_forms[26 * 26] = {};
};

constexpr VrForms kVrForms;

VrForm FormOf(std::string_view vr)
{
    return vr.size() == 2 ? kVrForms.Of(vr[0], vr[1]) : VrForm::Unknown;
}

// Data sets read alike under these: Explicit VR Little Endian, unencapsulated
// or with encapsulated pixel data (JPEG family, RLE).
bool PlainTransferSyntax(std::string_view uid)
{
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.remove_suffix(1);
    return uid == "1.2.840.10008.1.2.1" || uid.rfind("1.2.840.10008.1.2.4.", 0) == 0 || uid == "1.2.840.10008.1.2.5";
}

} // namespace

bool ReadElement(const Reader& in, std::size_t at, Element& element)
{
    if (in.Left(at) < 8 || in.U16(at) == kItemGroup)
        return false;
    element.tag = TagNumber(in.U16(at), in.U16(at + 2));
    element.vr = in.Text(at + 4, 2);
    const VrForm form = FormOf(element.vr);
    if (form == VrForm::Short) {
        element.length = in.U16(at + 6);
        element.headerSize = 8;
        return true;
    }
    if (form != VrForm::Long || in.Left(at) < 12)
        return false;
    element.length = in.U32(at + 8);
    element.headerSize = 12;
    return true;
}

std::size_t DataSetStart(const Reader& in)
{
    if (in.Left(0) < kPreamble + 4 || in.Text(kPreamble, 4) != "DICM")
        return 0;
    Element groupLength;
    std::size_t at = kPreamble + 4;
    if (!ReadElement(in, at, groupLength) || groupLength.tag != TagNumber(0x0002, 0x0000) || groupLength.length != 4 ||
        in.Left(at + groupLength.headerSize) < 4)
        return 0;
    at += groupLength.headerSize;
    const std::size_t end = at + 4 + in.U32(at);
    if (in.Left(end) == 0)
        return 0;
    at += 4;
    bool plain = false;
    while (at < end) {
        Element element;
        if (!ReadElement(in, at, element) || element.tag >> 16 != 0x0002 || element.length == kUndefinedLength ||
            in.Left(at + element.headerSize) < element.length)
            return 0;
        if (element.tag == TagNumber(0x0002, 0x0010))
            plain = PlainTransferSyntax(in.Text(at + element.headerSize, element.length));
        at += element.headerSize + element.length;
    }
    // A group length that ends inside an element, or meta elements after it,
    // are read by the toolkit's own rules.
    if (at != end || !plain || in.Left(end) < 2 || in.U16(end) == 0x0002)
        return 0;
    return end;
}

std::size_t SkipSequence(const Reader& in, std::size_t at, std::uint32_t length)
{
    // The sequences and items still open, innermost last. `end` is where one
    // of known length ends (kNoPosition: at its delimiter); `limit` is the
    // nearest end that a known length sets around it, which nothing it holds
    // may cross.
    struct Open
    {
        bool sequence;
        std::size_t end;
        std::size_t limit;
    };
    std::vector<Open> open;
    const auto start = [&](bool sequence, std::size_t from, std::uint32_t bytes) {
        const std::size_t around = open.empty() ? in.Size() : open.back().limit;
        if (bytes == kUndefinedLength) {
            open.push_back({sequence, kNoPosition, around});
            return true;
        }
        if (from > around || around - from < bytes)
            return false;
        open.push_back({sequence, from + bytes, from + bytes});
        return true;
    };
    if (!start(true, at, length))
        return kNoPosition;
    while (!open.empty()) {
        const Open current = open.back();
        if (at == current.end) {
            open.pop_back();
            continue;
        }
        if (current.limit - at < 8)
            return kNoPosition;
        if (in.U16(at) == kItemGroup) {
            const std::uint16_t number = in.U16(at + 2);
            const std::uint32_t itemLength = in.U32(at + 4);
            at += 8;
            if (number == kItem && current.sequence) {
                if (!start(false, at, itemLength))
                    return kNoPosition;
            } else if (current.end == kNoPosition && itemLength == 0 &&
                       ((number == kItemEnd && !current.sequence) || (number == kSequenceEnd && current.sequence))) {
                open.pop_back();
            } else {
                return kNoPosition;
            }
            continue;
        }
        // Inside a sequence only items may stand.
        Element element;
        if (current.sequence || !ReadElement(in, at, element) || current.limit - at < element.headerSize)
            return kNoPosition;
        at += element.headerSize;
        if (element.vr == "SQ") {
            if (!start(true, at, element.length))
                return kNoPosition;
        } else {
            // An unknown-length UN holds implicit-VR data, and pixel data
            // fragments are not walked: only sequences are.
            if (element.length == kUndefinedLength || element.length % 2 != 0 || current.limit - at < element.length)
                return kNoPosition;
            at += element.length;
        }
    }
    return at;
}

std::size_t SkipElement(const Reader& in, std::size_t at, const Element& element)
{
    const std::size_t value = at + element.headerSize;
    if (element.vr == "SQ")
        return SkipSequence(in, value, element.length);
    if (element.length == kUndefinedLength || element.length % 2 != 0 || in.Left(value) < element.length)
        return kNoPosition;
    return value + element.length;
}

} // namespace explicitvr

} // namespace engine
