// SPDX-License-Identifier: BSD-3-Clause
#include "TopLevelElements.h"

#include <algorithm>

namespace {

constexpr std::size_t kPreamble = 128;
constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemEnd = 0xE00D;
constexpr std::uint16_t kSequenceEnd = 0xE0DD;

// The value representations every toolkit version in use reads alike, and
// whether each takes a four-byte length after two reserved bytes.
enum class VrForm
{
    Unknown,
    Short,
    Long,
};

VrForm FormOf(std::string_view vr)
{
    constexpr std::string_view kShort = "AE AS AT CS DA DS DT FL FD IS LO LT PN SH SL SS ST TM UI UL US";
    constexpr std::string_view kLong = "OB OD OF OL OW SQ UC UN UR UT";
    const auto listed = [vr](std::string_view list) {
        for (std::size_t at = 0; at + 2 <= list.size(); at += 3)
            if (list[at] == vr[0] && list[at + 1] == vr[1])
                return true;
        return false;
    };
    if (vr.size() != 2 || vr[0] < 'A' || vr[0] > 'U')
        return VrForm::Unknown;
    if (listed(kShort))
        return VrForm::Short;
    return listed(kLong) ? VrForm::Long : VrForm::Unknown;
}

// Data sets the walk below can read: Explicit VR Little Endian, unencapsulated
// or with encapsulated pixel data (JPEG family, RLE).
bool PlainTransferSyntax(std::string_view uid)
{
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.remove_suffix(1);
    return uid == "1.2.840.10008.1.2.1" || uid.rfind("1.2.840.10008.1.2.4.", 0) == 0 || uid == "1.2.840.10008.1.2.5";
}

class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t Left(std::size_t at) const { return at <= m_bytes.size() ? m_bytes.size() - at : 0; }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | (std::uint32_t(U16(at + 2)) << 16); }
    std::string_view Text(std::size_t at, std::size_t count) const { return m_bytes.substr(at, count); }

private:
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    std::string_view m_bytes;
};

// One explicit-VR element header.
struct Element
{
    std::uint32_t tag = 0;
    std::string_view vr;
    std::uint32_t length = 0;
    std::size_t headerSize = 0;
};

// Reads the element header at `at`; false for an unknown VR or too few bytes.
bool ReadElement(const Reader& in, std::size_t at, Element& element)
{
    if (in.Left(at) < 8)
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

// The end of the file meta group (where the data set starts), or 0 when the
// start is not a preamble, "DICM" and a meta group with a plain transfer syntax.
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
    if (end < at || in.Left(end) == 0)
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

} // namespace

std::optional<std::string> KeepTopLevelElements(std::string_view fileStart, bool wholeFile,
                                                const std::vector<std::uint32_t>& kept, std::uint32_t stopTag)
{
    const Reader in(fileStart);
    const std::size_t start = DataSetStart(in);
    if (start == 0)
        return std::nullopt;
    std::string result;

    // The open sequences and items of unknown length around the current
    // element, innermost last: 'S' sequence, 'I' item.
    std::string open;
    std::size_t at = start;
    while (true) {
        if (in.Left(at) == 0) {
            if (wholeFile && open.empty())
                return result;
            return std::nullopt;
        }
        if (in.Left(at) < 8)
            return std::nullopt;
        const std::uint16_t group = in.U16(at);
        if (group == kItemGroup) {
            const std::uint16_t element = in.U16(at + 2);
            const std::uint32_t length = in.U32(at + 4);
            at += 8;
            if (element == kItem && !open.empty() && open.back() == 'S') {
                if (length == kUndefinedLength)
                    open += 'I';
                else if (in.Left(at) < length)
                    return std::nullopt;
                else
                    at += length;
            } else if (element == kItemEnd && length == 0 && !open.empty() && open.back() == 'I') {
                open.pop_back();
            } else if (element == kSequenceEnd && length == 0 && !open.empty() && open.back() == 'S') {
                open.pop_back();
            } else {
                return std::nullopt;
            }
            continue;
        }
        Element element;
        if (!ReadElement(in, at, element))
            return std::nullopt;
        if (open.empty() && element.tag >= stopTag)
            return result;
        // Inside a sequence only items may stand.
        if (!open.empty() && open.back() == 'S')
            return std::nullopt;
        if (element.length == kUndefinedLength) {
            // An unknown-length UN holds implicit-VR data, pixel data belongs
            // after the stop: only sequences are walked into.
            if (element.vr != "SQ")
                return std::nullopt;
            open += 'S';
            at += element.headerSize;
            continue;
        }
        if (element.length % 2 != 0 || in.Left(at + element.headerSize) < element.length)
            return std::nullopt;
        const std::size_t size = element.headerSize + element.length;
        if (open.empty() && std::find(kept.begin(), kept.end(), element.tag) != kept.end())
            result.append(fileStart.substr(at, size));
        at += size;
    }
}
