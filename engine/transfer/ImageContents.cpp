// SPDX-License-Identifier: BSD-3-Clause
#include "ImageContents.h"

#include "platform/FileServices.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The caller must have checked that `at + count` lies within `bytes`. The bytes 02 00 give 0x0002.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    // Going from the last byte down puts the most significant one in first; testing `i` before
    // decreasing it keeps the unsigned index from wrapping.
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The value representations whose length takes four bytes, after two reserved.
bool HasLongLength(const std::string& bytes, std::size_t at)
{
    const std::string vr = bytes.substr(at, 2);
    for (const char* longForm : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "UC", "UN", "UR", "UT"})
        if (vr == longForm)
            return true;
    return false;
}

} // namespace

std::uint64_t DataSetOffset(const std::string& fileStart)
{
    constexpr std::size_t kPreamble = 128;
    if (fileStart.size() < kPreamble + 4 || fileStart.compare(kPreamble, 4, "DICM") != 0)
        return 0;
    // The file meta group is always in explicit VR little endian.
    std::size_t at = kPreamble + 4;
    // Eight bytes are the shortest element header: a four-byte tag, two of value representation
    // and two of length. The walk ends at the first element outside group 0002, or where the bytes
    // run out.
    while (fileStart.size() >= at + 8 && LittleEndian(fileStart, at, 2) == 0x0002) {
        if (HasLongLength(fileStart, at + 4)) {
            if (fileStart.size() < at + 12)
                break;
            // Skips header and value: an OB element at 132 with a length of 2 moves `at` to 132 +
            // 12 + 2 = 146.
            at += 12 + LittleEndian(fileStart, at + 8, 4);
        } else {
            at += 8 + LittleEndian(fileStart, at + 6, 2);
        }
    }
    // A length that reaches beyond `fileStart` makes this larger than its size, so a caller that
    // indexes with it must clamp it first.
    return at;
}

bool SameDataSet(const std::string& a, const std::string& b)
{
    std::string startA;
    std::string startB;
    if (!platform::ReadFileStart(a, kFileMetaBytes, startA) || !platform::ReadFileStart(b, kFileMetaBytes, startB))
        return false;
    // Each file gets its own offset, since their meta groups may differ in length while the data
    // sets match.
    return platform::SameFileContents(a, b, DataSetOffset(startA), DataSetOffset(startB));
}

ContentDigests DigestBytes(const std::string& bytes)
{
    // Without the clamp, `bytes.size() - dataSet` below could wrap around to a huge count.
    const std::size_t dataSet = std::min<std::size_t>(DataSetOffset(bytes.substr(0, kFileMetaBytes)), bytes.size());
    platform::Sha256 whole;
    platform::Sha256 data;
    whole.Update(bytes.data(), bytes.size());
    data.Update(bytes.data() + dataSet, bytes.size() - dataSet);
    return ContentDigests{whole.Finish(), data.Finish()};
}

std::optional<FileDigest> DigestWholeFile(const std::string& path)
{
    platform::ReadOnlyFile file;
    if (!file.Open(path))
        return std::nullopt;
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::vector<char> block(kBlock);
    platform::Sha256 hash;
    FileDigest digest;
    // `digest.size` is also the offset of the next read, so it must grow by exactly what was
    // hashed. Zero ends the loop, a negative count is a failed read.
    for (std::ptrdiff_t count; (count = file.ReadAt(digest.size, block.data(), block.size())) != 0;) {
        if (count < 0)
            return std::nullopt;
        hash.Update(block.data(), static_cast<std::size_t>(count));
        digest.size += static_cast<std::uint64_t>(count);
    }
    digest.sha256 = platform::Sha256::Hex(hash.Finish());
    return digest;
}

std::optional<ContentDigests> DigestFile(const std::string& path)
{
    platform::ReadOnlyFile file;
    if (!file.Open(path))
        return std::nullopt;
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::vector<char> block(kBlock);
    platform::Sha256 whole;
    platform::Sha256 data;
    std::uint64_t offset = 0;
    std::uint64_t dataSet = 0;
    while (true) {
        const std::ptrdiff_t count = file.ReadAt(offset, block.data(), block.size());
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        const auto size = static_cast<std::size_t>(count);
        if (offset == 0)
            dataSet =
                std::min<std::uint64_t>(DataSetOffset(std::string(block.data(), std::min(size, kFileMetaBytes))), size);
        whole.Update(block.data(), size);
        // The data set's digest starts where the meta group ends, which the
        // first block holds.
        const std::uint64_t skip = offset < dataSet ? dataSet - offset : 0;
        // With `dataSet` at 400, the first block skips 400 bytes and later blocks none; a block
        // wholly before the data set adds nothing.
        if (skip < size)
            data.Update(block.data() + skip, size - static_cast<std::size_t>(skip));
        offset += size;
    }
    return ContentDigests{whole.Finish(), data.Finish()};
}

} // namespace engine
