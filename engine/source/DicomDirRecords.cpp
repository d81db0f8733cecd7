// SPDX-License-Identifier: BSD-3-Clause
#include "DicomDirRecords.h"
#include "header/ExplicitVr.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace engine {

using namespace explicitvr;

namespace {

constexpr std::uint32_t kFirstRecordOffset = TagNumber(0x0004, 0x1200);
constexpr std::uint32_t kRecordSequence = TagNumber(0x0004, 0x1220);
constexpr std::uint32_t kNextRecordOffset = TagNumber(0x0004, 0x1400);
constexpr std::uint32_t kLowerLevelOffset = TagNumber(0x0004, 0x1420);
constexpr std::uint32_t kRecordType = TagNumber(0x0004, 0x1430);
constexpr std::uint32_t kReferencedFileId = TagNumber(0x0004, 0x1500);
constexpr std::uint32_t kReferencedInstanceUid = TagNumber(0x0004, 0x1511);

// Which value of each image record is wanted.
enum class RecordValue
{
    FileId,
    InstanceUid,
};

// The four levels of patient, study, series and image.
constexpr std::size_t kImageLevel = 4;

struct Record
{
    std::uint32_t next = 0;
    std::uint32_t lower = 0;
    std::optional<std::string> fileId;
    std::optional<std::string> instanceUid; // only when asked for
};

// A UL offset value; false for any other form.
bool ReadOffset(const Reader& in, std::size_t at, const Element& element, std::uint32_t& offset)
{
    if (element.vr != "UL" || element.length != 4)
        return false;
    offset = in.U32(at + element.headerSize);
    return true;
}

// A CS value in the characters a code string may hold (with backslashes
// between values): such a value reads the same in every toolkit version.
bool PlainCodeString(std::string_view value, bool allowAnyPrintable)
{
    for (const char c : value) {
        const bool allowed =
            allowAnyPrintable ? (c >= 0x20 && c <= 0x7E)
                              : ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '\\');
        if (!allowed)
            return false;
    }
    return true;
}

// Each value with its leading and trailing spaces removed, joined by
// backslashes: what the toolkit gives for a code string.
std::string NormalizedValues(std::string_view value)
{
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(value.find('\\', start), value.size());
        std::string_view part = value.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        result.append(part);
        if (end == value.size())
            return result;
        result += '\\';
        start = end + 1;
    }
}

// Reads the elements of one record from `at`, up to `end` (an item of known
// length) or to its item delimiter (`end` is kNoPosition), which must come
// before `limit`, the end of the sequence; returns the position after the
// item, or kNoPosition.
std::size_t ReadRecord(const Reader& in, std::size_t at, std::size_t end, std::size_t limit, RecordValue wanted,
                       Record& record)
{
    bool seenNext = false;
    bool seenLower = false;
    bool seenType = false;
    if (end != kNoPosition)
        limit = end;
    while (true) {
        if (at == end)
            return at;
        if (end == kNoPosition && limit - at >= 8 && in.U16(at) == kItemGroup && in.U16(at + 2) == kItemEnd)
            return in.U32(at + 4) == 0 ? at + 8 : kNoPosition;
        Element element;
        if (!ReadElement(in, at, element))
            return kNoPosition;
        const std::size_t next = SkipElement(in, at, element);
        if (next == kNoPosition || next > limit)
            return kNoPosition;
        const std::string_view value = in.Text(at + element.headerSize, next - at - element.headerSize);
        switch (element.tag) {
        case kNextRecordOffset:
            if (seenNext || !ReadOffset(in, at, element, record.next))
                return kNoPosition;
            seenNext = true;
            break;
        case kLowerLevelOffset:
            if (seenLower || !ReadOffset(in, at, element, record.lower))
                return kNoPosition;
            seenLower = true;
            break;
        case kRecordType:
            // The toolkit interprets this value as it reads the record, and
            // throws on some damaged ones.
            if (seenType || element.vr != "CS" || !PlainCodeString(value, false))
                return kNoPosition;
            seenType = true;
            break;
        case kReferencedFileId:
            if (record.fileId || element.vr != "CS" || !PlainCodeString(value, true))
                return kNoPosition;
            record.fileId = NormalizedValues(value);
            break;
        case kReferencedInstanceUid:
            if (wanted != RecordValue::InstanceUid)
                break;
            {
                // Padded with a NUL, as every UI value of odd length.
                const std::string_view uid = value.substr(0, value.find('\0'));
                if (record.instanceUid || element.vr != "UI" || !PlainCodeString(uid, true))
                    return kNoPosition;
                record.instanceUid = NormalizedValues(uid);
            }
            break;
        default: break;
        }
        at = next;
    }
}

// The wanted value of every fourth-level record, in the tree's order.
std::optional<FileIdList> FourthLevelValues(std::string_view dicomDir, std::size_t maxNesting, RecordValue wanted)
{
    const Reader in(dicomDir);
    std::size_t at = DataSetStart(in);
    if (at == 0)
        return std::nullopt;

    // The records by the offset of their item in the file.
    std::vector<Record> records;
    std::unordered_map<std::uint32_t, std::size_t> byOffset;
    std::optional<std::uint32_t> firstOffset;
    bool seenSequence = false;
    while (in.Left(at) > 0) {
        Element element;
        if (!ReadElement(in, at, element))
            return std::nullopt;
        if (element.tag == kRecordSequence) {
            // Walked here record by record, each length checked as
            // SkipElement checks it.
            if (seenSequence || element.vr != "SQ")
                return std::nullopt;
            seenSequence = true;
            std::size_t item = at + element.headerSize;
            const bool knownLength = element.length != kUndefinedLength;
            if (knownLength && in.Left(item) < element.length)
                return std::nullopt;
            const std::size_t end = knownLength ? item + element.length : kNoPosition;
            const std::size_t limit = knownLength ? end : in.Size();
            while (item != end) {
                if (limit - item < 8 || in.U16(item) != kItemGroup)
                    return std::nullopt;
                const std::uint16_t number = in.U16(item + 2);
                const std::uint32_t length = in.U32(item + 4);
                if (!knownLength && number == kSequenceEnd && length == 0) {
                    item += 8;
                    break;
                }
                if (number != kItem || item > 0xFFFFFFFFu)
                    return std::nullopt;
                const std::size_t start = item + 8;
                if (length != kUndefinedLength && limit - start < length)
                    return std::nullopt;
                Record record;
                const std::size_t after = ReadRecord(
                    in, start, length == kUndefinedLength ? kNoPosition : start + length, limit, wanted, record);
                if (after == kNoPosition)
                    return std::nullopt;
                if (!byOffset.emplace(static_cast<std::uint32_t>(item), records.size()).second)
                    return std::nullopt;
                records.push_back(std::move(record));
                item = after;
            }
            at = item;
            continue;
        }
        const std::size_t next = SkipElement(in, at, element);
        if (next == kNoPosition)
            return std::nullopt;
        if (element.tag == kFirstRecordOffset) {
            std::uint32_t offset = 0;
            if (firstOffset || !ReadOffset(in, at, element, offset))
                return std::nullopt;
            firstOffset = offset;
        }
        at = next;
    }
    if (!firstOffset || !seenSequence)
        return std::nullopt;

    // The tree as the toolkit links it: each list followed from its first
    // record by the next-record offsets, a record's lower level before its
    // next sibling. A record reached twice, or a link to no record, is an
    // error the toolkit has rules of its own for.
    FileIdList fileIds;
    std::vector<bool> reached(records.size(), false);
    std::vector<std::pair<std::uint32_t, std::size_t>> lists; // next offset of each open list, with its level
    lists.emplace_back(*firstOffset, 1);
    while (!lists.empty()) {
        auto& [offset, level] = lists.back();
        if (offset == 0) {
            lists.pop_back();
            continue;
        }
        const auto found = byOffset.find(offset);
        if (found == byOffset.end() || reached[found->second] || level > maxNesting)
            return std::nullopt;
        reached[found->second] = true;
        const Record& record = records[found->second];
        offset = record.next;
        if (level == kImageLevel)
            fileIds.push_back(wanted == RecordValue::FileId ? record.fileId : record.instanceUid);
        const std::size_t lowerLevel = level + 1;
        if (record.lower != 0)
            lists.emplace_back(record.lower, lowerLevel);
    }
    return fileIds;
}

} // namespace

std::optional<FileIdList> FourthLevelFileIdsInBytes(std::string_view dicomDir, std::size_t maxNesting)
{
    return FourthLevelValues(dicomDir, maxNesting, RecordValue::FileId);
}

std::optional<FileIdList> FourthLevelInstanceUidsInBytes(std::string_view dicomDir, std::size_t maxNesting)
{
    return FourthLevelValues(dicomDir, maxNesting, RecordValue::InstanceUid);
}

} // namespace engine
