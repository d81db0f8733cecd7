// SPDX-License-Identifier: BSD-3-Clause
// A pass over an ISO 9660 image or a zip file through libarchive. Its bytes
// come through callbacks from the platform's file (or from memory), so that
// a path is opened as the system wants it and the reader can look at a zip
// entry's header itself: libarchive converts names to the locale's
// character set, and never says whether a zip name was flagged as UTF-8.
#include "source/ArchiveReader.h"
#include "source/ArchiveNames.h"

#include "platform/FileServices.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Utf8TextScope.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kReadBlock = std::size_t(1) << 16;

// A zip local file header: its fixed part, then name and extra field.
constexpr std::size_t kZipHeaderBytes = 30;
constexpr std::uint16_t kZipUtf8Flag = 0x0800;
constexpr std::uint16_t kZipUnicodePathField = 0x7075;
// The farthest a header can start before the point libarchive leaves the
// stream at: fixed part, longest name and extra field, and a symbolic
// link's target (which libarchive reads with the header; it takes 64 KiB
// at most).
constexpr std::uint64_t kZipHeaderReach = kZipHeaderBytes + 0xFFFF + 0xFFFF + (std::uint64_t(64) << 10);
// Most headers lie within a small window; a larger one is read only when needed.
constexpr std::uint64_t kZipHeaderNear = 4096;

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The archive's bytes: a file, or memory that the caller keeps.
class Input
{
public:
    bool OpenFile(const std::string& path)
    {
        m_file = std::make_unique<platform::ReadOnlyFile>();
        if (!m_file->Open(path))
            return false;
        m_size = m_file->Size();
        return true;
    }

    void OpenMemory(const void* data, std::size_t size)
    {
        m_memory = static_cast<const char*>(data);
        m_size = size;
    }

    std::uint64_t Size() const { return m_size; }

    // As ReadOnlyFile::ReadAt.
    std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
    {
        if (m_file)
            return m_file->ReadAt(offset, buffer, size);
        if (offset >= m_size)
            return 0;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
        std::memcpy(buffer, m_memory + offset, count);
        return static_cast<std::ptrdiff_t>(count);
    }

    // Reads [offset, offset + size) whole into `bytes`; false when it cannot.
    bool ReadRange(std::uint64_t offset, std::size_t size, std::string& bytes)
    {
        bytes.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const std::ptrdiff_t got = ReadAt(offset + done, &bytes[done], size - done);
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    std::unique_ptr<platform::ReadOnlyFile> m_file;
    const char* m_memory = nullptr;
    std::uint64_t m_size = 0;
};

struct ArchiveFree
{
    void operator()(archive* a) const { archive_read_free(a); }
};

// Whether a disc image holds a UDF volume (its recognition sequence names
// NSR02 or NSR03), for the message about an image that is not ISO 9660.
bool LooksLikeUdf(Input& input)
{
    constexpr std::uint64_t kSector = 2048;
    constexpr std::uint64_t kFirstDescriptor = 16 * kSector;
    std::string descriptor;
    for (std::uint64_t k = 0; k < 8; ++k) {
        if (!input.ReadRange(kFirstDescriptor + k * kSector, 6, descriptor))
            return false;
        if (descriptor.compare(1, 5, "NSR02") == 0 || descriptor.compare(1, 5, "NSR03") == 0)
            return true;
    }
    return false;
}

std::string OrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

struct ArchiveReader::State
{
    Input input;
    std::string name; // the archive, as the messages name it
    std::unique_ptr<archive, ArchiveFree> reader;
    std::vector<char> buffer = std::vector<char>(kReadBlock);
    std::uint64_t position = 0; // where the read callback reads next
    std::string readFailure;    // why the read callback failed, for the messages
    std::string error;
    bool failed = false; // damage met: every later call fails too

    // The current entry and the data of it not yet passed on.
    archive_entry* entry = nullptr;
    std::string entryPath;
    bool encrypted = false;
    const char* block = nullptr;
    std::size_t blockLeft = 0;
    std::uint64_t produced = 0;     // bytes of the entry's data given by libarchive so far, holes included
    std::uint64_t pendingZeros = 0; // a hole (a sparse part) before `block`
    bool dataEnd = false;

    bool Start(std::string& openError);
    bool Fail(const std::string& text);
    std::string LibraryError() const;

    bool Describe(archive_entry* header, ArchiveEntry& described);
    bool ZipHeaderName(bool link, archivenames::ZipName& zipName);
    bool FindZipHeader(std::uint64_t end, bool link, std::uint64_t reach, archivenames::ZipName& zipName);

    // Makes `block` hold the next data of the entry. False at its end
    // (dataEnd) or on a failure (failed).
    bool NextBlock();
    bool CanRead();

    // libarchive's access to the input; `data` is the State.
    static la_ssize_t ReadCallback(archive* a, void* data, const void** buffer);
    static la_int64_t SeekCallback(archive* a, void* data, la_int64_t offset, int whence);
    static la_int64_t SkipCallback(archive* a, void* data, la_int64_t request);
};

la_ssize_t ArchiveReader::State::ReadCallback(archive* a, void* data, const void** buffer)
{
    auto& state = *static_cast<State*>(data);
    const std::ptrdiff_t got = state.input.ReadAt(state.position, state.buffer.data(), state.buffer.size());
    if (got < 0) {
        state.readFailure = platform::LastErrorText();
        archive_set_error(a, EIO, "%s", state.readFailure.c_str());
        return -1;
    }
    state.position += static_cast<std::uint64_t>(got);
    *buffer = state.buffer.data();
    return got;
}

la_int64_t ArchiveReader::State::SeekCallback(archive*, void* data, la_int64_t offset, int whence)
{
    auto& state = *static_cast<State*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<la_int64_t>(state.position);
    else if (whence == SEEK_END)
        base = static_cast<la_int64_t>(state.input.Size());
    if (offset < -base)
        return ARCHIVE_FATAL;
    state.position = static_cast<std::uint64_t>(base + offset);
    return static_cast<la_int64_t>(state.position);
}

la_int64_t ArchiveReader::State::SkipCallback(archive*, void* data, la_int64_t request)
{
    // Never past the end: libarchive then reads on, finds nothing, and
    // reports the archive as cut short.
    auto& state = *static_cast<State*>(data);
    const std::uint64_t size = state.input.Size();
    const std::uint64_t left = state.position < size ? size - state.position : 0;
    const std::uint64_t skipped = request > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left) : 0;
    state.position += skipped;
    return static_cast<la_int64_t>(skipped);
}

bool ArchiveReader::State::Start(std::string& openError)
{
    const platform::Utf8TextScope utf8;
    reader.reset(archive_read_new());
    if (!reader) {
        openError = "Not enough memory to read " + name + ".";
        return false;
    }
    archive* a = reader.get();
    // Only the two kinds of archive a set of images comes in, and no
    // compression around them: a tar or a gzip file is refused.
    archive_read_support_format_iso9660(a);
    archive_read_support_format_zip(a);
    archive_read_set_read_callback(a, ReadCallback);
    archive_read_set_seek_callback(a, SeekCallback);
    archive_read_set_skip_callback(a, SkipCallback);
    archive_read_set_callback_data(a, this);
    if (archive_read_open1(a) == ARCHIVE_OK)
        return true;
    if (!readFailure.empty())
        openError = "Cannot read " + name + ": " + readFailure + ".";
    else if (LooksLikeUdf(input))
        openError = name + " is a UDF disc image without an ISO 9660 directory, which cannot be read.";
    else
        openError = name + " is neither an ISO 9660 disc image nor a zip file.";
    reader.reset();
    return false;
}

bool ArchiveReader::State::Fail(const std::string& text)
{
    failed = true;
    error = text;
    return false;
}

std::string ArchiveReader::State::LibraryError() const
{
    if (!readFailure.empty())
        return readFailure;
    const char* text = archive_error_string(reader.get());
    return text ? text : "unknown error";
}

// libarchive leaves the stream just past the local header of the zip entry
// it has read, and past a symbolic link's target, which it reads with the
// header. The header is found there by its signature and its lengths, which
// must end exactly at that point.
bool ArchiveReader::State::FindZipHeader(std::uint64_t end, bool link, std::uint64_t reach,
                                         archivenames::ZipName& zipName)
{
    const std::uint64_t start = end > reach ? end - reach : 0;
    std::string window;
    if (end < kZipHeaderBytes || !input.ReadRange(start, static_cast<std::size_t>(end - start), window))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
    for (std::size_t at = window.size() - kZipHeaderBytes + 1; at-- > 0;) {
        if (std::memcmp(bytes + at, "PK\3\4", 4) != 0)
            continue;
        const std::uint16_t flags = Le16(bytes + at + 6);
        const std::uint32_t compressed = Le32(bytes + at + 18);
        const std::size_t nameLength = Le16(bytes + at + 26);
        const std::size_t extraLength = Le16(bytes + at + 28);
        const std::size_t headerEnd = at + kZipHeaderBytes + nameLength + extraLength;
        bool ends = headerEnd == window.size();
        // A link's target follows its header; its length is in the header,
        // or (when written after the data) only in the central directory.
        if (link && !ends && headerEnd < window.size())
            ends = compressed != 0 ? headerEnd + compressed == window.size() : (flags & 0x0008) != 0;
        if (!ends)
            continue;
        zipName = archivenames::ZipName();
        zipName.bytes = window.substr(at + kZipHeaderBytes, nameLength);
        zipName.utf8Flag = (flags & kZipUtf8Flag) != 0;
        const unsigned char* extra = bytes + at + kZipHeaderBytes + nameLength;
        for (std::size_t offset = 0; offset + 4 <= extraLength;) {
            const std::uint16_t id = Le16(extra + offset);
            const std::size_t size = Le16(extra + offset + 2);
            offset += 4;
            if (offset + size > extraLength)
                break;
            // Version 1: the checksum of the header's name, then the name in UTF-8.
            if (id == kZipUnicodePathField && size >= 5 && extra[offset] == 1) {
                zipName.hasUnicodePath = true;
                zipName.unicodePathCrc = Le32(extra + offset + 1);
                zipName.unicodePath.assign(reinterpret_cast<const char*>(extra + offset + 5), size - 5);
            }
            offset += size;
        }
        return true;
    }
    return false;
}

bool ArchiveReader::State::ZipHeaderName(bool link, archivenames::ZipName& zipName)
{
    const la_int64_t end = archive_filter_bytes(reader.get(), 0);
    if (end < 0)
        return false;
    const auto at = static_cast<std::uint64_t>(end);
    return FindZipHeader(at, link, kZipHeaderNear, zipName) || FindZipHeader(at, link, kZipHeaderReach, zipName);
}

bool ArchiveReader::State::Describe(archive_entry* header, ArchiveEntry& described)
{
    const int format = archive_format(reader.get());
    const bool zip = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
    // Rock Ridge names are bytes as the system that made the disc had them;
    // Joliet names are UTF-16, which libarchive converts (to UTF-8 here).
    const bool rockRidge = format == ARCHIVE_FORMAT_ISO9660_ROCKRIDGE;

    const auto type = archive_entry_filetype(header);
    const char* hardLink = archive_entry_hardlink(header);
    if (hardLink)
        described.kind = ArchiveEntryKind::HardLink;
    else if (type == AE_IFREG)
        described.kind = ArchiveEntryKind::File;
    else if (type == AE_IFDIR)
        described.kind = ArchiveEntryKind::Folder;
    else if (type == AE_IFLNK)
        described.kind = ArchiveEntryKind::Link;
    else
        described.kind = ArchiveEntryKind::Other;
    const bool link = described.kind == ArchiveEntryKind::Link;

    std::string entryName;
    std::string target;
    if (zip) {
        archivenames::ZipName zipName;
        if (!ZipHeaderName(link, zipName))
            return Fail("The zip file " + name + " is damaged: an entry's header cannot be found.");
        entryName = archivenames::ZipNameText(zipName);
        if (link) {
            const char* utf8 = zipName.utf8Flag ? archive_entry_symlink_utf8(header) : nullptr;
            target = utf8 ? std::string(utf8) : archivenames::Cp437ToUtf8(OrEmpty(archive_entry_symlink(header)));
        }
    } else if (rockRidge) {
        entryName = archivenames::TextOfUnknownBytes(OrEmpty(archive_entry_pathname(header)));
        target = archivenames::TextOfUnknownBytes(OrEmpty(hardLink ? hardLink : archive_entry_symlink(header)));
    } else {
        // Joliet or plain ISO 9660 names, the latter upper-case with a version.
        const char* utf8 = archive_entry_pathname_utf8(header);
        entryName =
            utf8 ? std::string(utf8) : archivenames::TextOfUnknownBytes(OrEmpty(archive_entry_pathname(header)));
        if (described.kind != ArchiveEntryKind::Folder)
            entryName = archivenames::WithoutIsoVersion(entryName);
        if (hardLink) {
            const char* targetUtf8 = archive_entry_hardlink_utf8(header);
            target = archivenames::WithoutIsoVersion(targetUtf8 ? std::string(targetUtf8)
                                                                : archivenames::TextOfUnknownBytes(hardLink));
        }
    }

    described.path = archivenames::EntryPath(entryName, described.climbsOut);
    described.size = described.kind == ArchiveEntryKind::File && archive_entry_size_is_set(header) != 0
                         ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(header)))
                         : 0;
    described.modified = static_cast<std::int64_t>(archive_entry_mtime(header));
    described.linkTarget.clear();
    if (link) {
        described.linkTarget = target;
        described.climbsOut = described.climbsOut || archivenames::LinkClimbsOut(described.path, target);
    } else if (hardLink) {
        bool targetClimbs = false;
        described.linkTarget = archivenames::EntryPath(target, targetClimbs);
        described.climbsOut = described.climbsOut || targetClimbs;
    }
    return true;
}

bool ArchiveReader::State::NextBlock()
{
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int result = archive_read_data_block(reader.get(), &data, &size, &offset);
    if (result == ARCHIVE_EOF) {
        dataEnd = true;
        return false;
    }
    if (result < ARCHIVE_WARN)
        return Fail(entryPath + " in " + name + " cannot be read: " + LibraryError() + ".");
    const auto at = static_cast<std::uint64_t>(std::max<la_int64_t>(0, offset));
    pendingZeros = at > produced ? at - produced : 0;
    block = static_cast<const char*>(data);
    blockLeft = size;
    produced = std::max(produced, at) + size;
    return true;
}

bool ArchiveReader::State::CanRead()
{
    if (failed)
        return false;
    error.clear();
    if (!entry)
        return Fail("No entry of " + name + " has been read.");
    if (encrypted)
        return Fail(entryPath + " in " + name + " is encrypted; encrypted entries cannot be read.");
    return true;
}

ArchiveReader::ArchiveReader() : m_state(std::make_unique<State>())
{
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Open(const std::string& path, std::string& error)
{
    m_state = std::make_unique<State>();
    m_state->name = path;
    if (!m_state->input.OpenFile(path)) {
        error = "Cannot open " + path + ": " + platform::LastErrorText() + ".";
        return false;
    }
    return m_state->Start(error);
}

bool ArchiveReader::OpenMemory(const void* data, std::size_t size, std::string& error)
{
    m_state = std::make_unique<State>();
    m_state->name = "the archive";
    m_state->input.OpenMemory(data, size);
    return m_state->Start(error);
}

bool ArchiveReader::Next(ArchiveEntry& entry)
{
    State& state = *m_state;
    if (state.failed)
        return false;
    state.error.clear();
    if (!state.reader)
        return state.Fail("No archive is open.");
    const platform::Utf8TextScope utf8;
    for (;;) {
        state.entry = nullptr;
        state.block = nullptr;
        state.blockLeft = 0;
        state.produced = 0;
        state.pendingZeros = 0;
        state.dataEnd = false;
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(state.reader.get(), &header);
        if (result == ARCHIVE_EOF)
            return false;
        // A warning (sizes that disagree, a name libarchive could not
        // convert) leaves the entry readable: its data is checked as read.
        if (result < ARCHIVE_WARN)
            return state.Fail(state.name + " is damaged: " + state.LibraryError() + ".");
        ArchiveEntry described;
        if (!state.Describe(header, described))
            return false;
        if (described.path.empty())
            continue; // the root folder of a disc
        state.entry = header;
        state.entryPath = described.path;
        state.encrypted = archive_entry_is_data_encrypted(header) != 0;
        entry = std::move(described);
        return true;
    }
}

bool ArchiveReader::Read(std::size_t count, std::string& bytes)
{
    State& state = *m_state;
    if (!state.CanRead())
        return false;
    while (count > 0) {
        if (state.pendingZeros > 0) {
            const auto zeros = static_cast<std::size_t>(std::min<std::uint64_t>(count, state.pendingZeros));
            bytes.append(zeros, '\0');
            state.pendingZeros -= zeros;
            count -= zeros;
        } else if (state.blockLeft > 0) {
            const std::size_t taken = std::min(count, state.blockLeft);
            bytes.append(state.block, taken);
            state.block += taken;
            state.blockLeft -= taken;
            count -= taken;
        } else if (state.dataEnd || !state.NextBlock()) {
            return !state.failed;
        }
    }
    return true;
}

bool ArchiveReader::ReadRest(const std::function<bool(const char* data, std::size_t size)>& sink)
{
    State& state = *m_state;
    if (!state.CanRead())
        return false;
    static constexpr std::size_t kZeroBlock = 4096;
    static const std::vector<char> kZeros(kZeroBlock);
    for (;;) {
        while (state.pendingZeros > 0) {
            const auto zeros = static_cast<std::size_t>(std::min<std::uint64_t>(kZeroBlock, state.pendingZeros));
            state.pendingZeros -= zeros;
            if (!sink(kZeros.data(), zeros))
                return false;
        }
        if (state.blockLeft > 0) {
            const char* data = state.block;
            const std::size_t size = state.blockLeft;
            state.blockLeft = 0;
            if (!sink(data, size))
                return false;
        } else if (state.dataEnd || !state.NextBlock()) {
            return !state.failed;
        }
    }
}

const std::string& ArchiveReader::Error() const
{
    return m_state->error;
}

} // namespace engine
