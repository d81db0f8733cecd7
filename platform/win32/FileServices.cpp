// SPDX-License-Identifier: BSD-3-Clause
// The file operations on Windows, through the wide-character Win32 API:
// paths are UTF-8 inside the program and UTF-16 (in the \\?\ form, so that
// they may be longer than MAX_PATH) at every Win32 call.
#include "platform/FileServices.h"
#include "ErrorText.h"
#include "win32/CopyAndMove.h"

#include "win32/Handle.h"
#include "win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace platform {
namespace {

using win32::LongPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links, junctions and the other reparse points that stand for
// another name (unlike, say, a cloud file's placeholder, which is the file).
constexpr DWORD kNameSurrogateBit = 0x20000000u;

// Attribute bits a copy takes over from its source.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

using win32::Handle;

// Keeps the error of the first failure while cleaning up after it, so that
// LastErrorText() tells the cause, not a cleanup step.
class KeepLastError
{
public:
    KeepLastError() : m_error(::GetLastError()) {}
    ~KeepLastError() { ::SetLastError(m_error); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD m_error;
};

bool Fail(DWORD error)
{
    ::SetLastError(error);
    return false;
}

// For a path that has no Windows form (not UTF-8, a NUL inside).
bool InvalidName()
{
    return Fail(ERROR_INVALID_NAME);
}

std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The reparse tag of `path` (whose attributes say it is a reparse point),
// or 0 when it cannot be read.
DWORD ReparseTag(const std::wstring& path)
{
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    ::FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
}

bool IsLink(const std::wstring& path, DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (ReparseTag(path) & kNameSurrogateBit) != 0;
}

// Opens the source of a copy for reading without following a link: a link
// is refused, whatever it points at.
bool OpenSource(const std::wstring& from, Handle& in, FILE_BASIC_INFO& info)
{
    in.Reset(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in)
        return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(in.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !::GetFileInformationByHandleEx(in.get(), FileBasicInfo, &info, sizeof info))
        return false;
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Fail(ERROR_ACCESS_DENIED);
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (tag.ReparseTag & kNameSurrogateBit)
            return Fail(ERROR_CANT_ACCESS_FILE);
        // Any other reparse point is the file itself, served by its driver.
        in.Reset(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!in)
            return false;
    }
    return true;
}

// Creates a new, hidden file beside `to` under a name nobody uses, exclusively.
bool CreateTemporary(const std::wstring& to, Handle& out, std::wstring& temp)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = FolderOf(to);
    const std::wstring process = std::to_wstring(::GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring suffix = L"." + process + L"." + std::to_wstring(counter++) + L".tmp";
        std::wstring name = L"." + NameOf(to) + suffix;
        if (name.size() > 255)
            name = L".vantrel" + suffix;
        temp = folder + L"\\" + name;
        out.Reset(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (out)
            return true;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool CopyData(HANDLE in, HANDLE out)
{
    constexpr DWORD kBufferSize = 1u << 20;
    const auto buffer = std::make_unique<char[]>(kBufferSize);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(in, buffer.get(), kBufferSize, &read, nullptr))
            return false;
        if (read == 0)
            return true;
        DWORD offset = 0;
        while (offset < read) {
            DWORD written = 0;
            if (!::WriteFile(out, buffer.get() + offset, read - offset, &written, nullptr))
                return false;
            offset += written;
        }
    }
}

// Removes a temporary or a copy again after a failure, keeping the error.
void Discard(const std::wstring& path)
{
    KeepLastError keep;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
}

// Flushes the finished temporary `temp`, written through `out`, with the
// times and attributes `finished`, and gives it the name `to`. Times and
// attributes are set last: writing would change them again. The temporary
// stops being hidden here, so the finished file never is. On failure the
// temporary is gone.
bool FinishTemporary(Handle& out, const std::wstring& temp, const std::wstring& to, FILE_BASIC_INFO finished,
                     bool failIfExists)
{
    if (!::SetFileInformationByHandle(out.get(), FileBasicInfo, &finished, sizeof finished) ||
        !::FlushFileBuffers(out.get())) {
        KeepLastError keep;
        out.Close();
        Discard(temp);
        return false;
    }
    // Some file systems report write errors only when the file is closed.
    if (!out.Close()) {
        Discard(temp);
        return false;
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!::MoveFileExW(temp.c_str(), to.c_str(), flags)) {
        Discard(temp);
        return false;
    }
    return true;
}

// The data, times and attributes of `from` go into a hidden temporary beside
// `to`, which is flushed to disk and only then renamed to `to`: no partial
// file ever stands under the final name, and with failIfExists the rename
// fails rather than replace anything.
bool CopyFileImpl(const std::wstring& from, const std::wstring& to, bool failIfExists)
{
    Handle in;
    FILE_BASIC_INFO info{};
    if (!OpenSource(from, in, info))
        return false;
    if (failIfExists && ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Fail(ERROR_FILE_EXISTS);

    Handle out;
    std::wstring temp;
    if (!CreateTemporary(to, out, temp))
        return false;
    if (!CopyData(in.get(), out.get())) {
        KeepLastError keep;
        out.Close();
        Discard(temp);
        return false;
    }
    // The copy keeps the source's modification and access times; zero
    // leaves a time as the system set it.
    FILE_BASIC_INFO finished = info;
    finished.CreationTime.QuadPart = 0;
    finished.ChangeTime.QuadPart = 0;
    finished.FileAttributes = info.FileAttributes & kCopiedAttributes;
    if (finished.FileAttributes == 0)
        finished.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return FinishTemporary(out, temp, to, finished, failIfExists);
}

// Seconds since 1970 as Windows counts time: 100 ns steps since 1601.
LONGLONG FileTimeOf(std::int64_t seconds)
{
    constexpr LONGLONG kSecondsFrom1601To1970 = 11644473600LL;
    constexpr LONGLONG kStepsPerSecond = 10000000LL;
    return (seconds + kSecondsFrom1601To1970) * kStepsPerSecond;
}

} // namespace

std::optional<EntryAttributes> GetEntryAttributes(const std::string& path)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty()) {
        InvalidName();
        return std::nullopt;
    }
    const DWORD bits = ::GetFileAttributesW(wide.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    EntryAttributes attributes;
    attributes.folder = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
    attributes.readOnly = (bits & FILE_ATTRIBUTE_READONLY) != 0;
    attributes.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
    return attributes;
}

bool SetReadOnly(const std::string& path, bool readOnly)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty())
        return InvalidName();
    const DWORD bits = ::GetFileAttributesW(wide.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD wanted = readOnly ? (bits | FILE_ATTRIBUTE_READONLY) : (bits & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (wanted == bits)
        return true;
    // No bit at all would read as "leave them unchanged".
    return ::SetFileAttributesW(wide.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

bool MoveFileTo(const std::string& from, const std::string& to)
{
    const std::wstring source = LongPath(from);
    const std::wstring target = LongPath(to);
    if (source.empty() || target.empty())
        return InvalidName();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, and
    // without MOVEFILE_COPY_ALLOWED it is a rename on one volume only. With
    // MOVEFILE_WRITE_THROUGH it returns only once the rename is on disk.
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    if (::GetLastError() != ERROR_NOT_SAME_DEVICE)
        return false;

    // Another volume: a copy that is on disk first, then the source goes.
    if (!CopyFileImpl(source, target, true))
        return false;
    if (::DeleteFileW(source.c_str()))
        return true;
    Discard(target);
    return false;
}

bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists)
{
    const std::wstring source = LongPath(from);
    const std::wstring target = LongPath(to);
    if (source.empty() || target.empty())
        return InvalidName();
    return CopyFileImpl(source, target, failIfExists);
}

bool CopyStreamTo(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read, std::int64_t modified,
                  const std::string& to)
{
    const std::wstring target = LongPath(to);
    if (target.empty())
        return InvalidName();
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Fail(ERROR_FILE_EXISTS);
    Handle out;
    std::wstring temp;
    if (!CreateTemporary(target, out, temp))
        return false;
    constexpr std::size_t kBufferSize = std::size_t(1) << 20;
    const auto buffer = std::make_unique<char[]>(kBufferSize);
    for (;;) {
        const std::ptrdiff_t got = read(buffer.get(), kBufferSize);
        if (got == 0)
            break;
        // A failed read left its reason as the last error, which the cleanup keeps.
        bool written = got > 0;
        for (std::size_t offset = 0; written && offset < static_cast<std::size_t>(got);) {
            DWORD done = 0;
            written = ::WriteFile(out.get(), buffer.get() + offset, static_cast<DWORD>(got - offset), &done, nullptr);
            offset += done;
        }
        if (!written) {
            KeepLastError keep;
            out.Close();
            Discard(temp);
            return false;
        }
    }
    // Zero leaves a time as the system set it.
    FILE_BASIC_INFO finished{};
    finished.LastWriteTime.QuadPart = FileTimeOf(modified);
    finished.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return FinishTemporary(out, temp, target, finished, true);
}

bool RemoveFile(const std::string& path)
{
    const std::wstring wide = LongPath(path);
    return wide.empty() ? InvalidName() : ::DeleteFileW(wide.c_str()) != 0;
}

bool RemoveFolder(const std::string& path)
{
    const std::wstring wide = LongPath(path);
    return wide.empty() ? InvalidName() : ::RemoveDirectoryW(wide.c_str()) != 0;
}

bool CreateFolder(const std::string& path)
{
    const std::wstring wide = LongPath(path);
    return wide.empty() ? InvalidName() : ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

namespace {

// Whether `a` and `b` open as one entry of the system (volume and file
// index), whatever paths lead there: opened with `flags`, and of the kind
// `isKind` accepts by its attributes.
template <typename IsKind>
bool SameEntry(const std::string& a, const std::string& b, DWORD flags, IsKind isKind)
{
    auto identify = [&](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const std::wstring wide = LongPath(path);
        if (wide.empty())
            return false;
        Handle entry(
            ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
        return entry && ::GetFileInformationByHandle(entry.get(), &info) && isKind(info.dwFileAttributes);
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identify(a, first) && identify(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace

bool IsSameFolder(const std::string& a, const std::string& b)
{
    return SameEntry(a, b, FILE_FLAG_BACKUP_SEMANTICS,
                     [](DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; });
}

FileKind GetFileKind(const std::string& path, bool followLinks)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty())
        return FileKind::Missing;
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    if (IsLink(wide, attributes)) {
        if (!followLinks)
            return FileKind::Link;
        Handle target(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!target || !::GetFileInformationByHandle(target.get(), &info))
            return FileKind::Missing; // a link that leads nowhere
        attributes = info.dwFileAttributes;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return FileKind::Other;
    return FileKind::Regular;
}

namespace {

// Calls `take` with each entry of `folder` but "." and "..", as the system
// lists them; false when the folder cannot be listed.
template <typename Take>
bool ForEachEntry(const std::string& folder, Take take)
{
    std::wstring pattern = LongPath(folder);
    if (pattern.empty())
        return false;
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            take(data);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

} // namespace

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) { names.push_back(win32::ToUtf8(data.cFileName)); });
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        FolderEntry listed;
        listed.name = win32::ToUtf8(data.cFileName);
        listed.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            listed.kind = FileKind::Link;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            listed.kind = FileKind::Directory;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
            listed.kind = FileKind::Other;
        else
            listed.kind = FileKind::Regular;
        entries.push_back(std::move(listed));
    });
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

namespace {

// The last error that stands for a reason set with SetLastErrorText: bit 29
// marks an error code of the application's own, which Windows never uses.
// The text is kept by ErrorText.
constexpr DWORD kTextError = 0x20000000u | 0x7A7Eu;

} // namespace

void SetLastErrorText(const std::string& text)
{
    ErrorText::Keep(text);
    ::SetLastError(kTextError);
}

std::string LastErrorText()
{
    const DWORD error = ::GetLastError();
    if (error == kTextError)
        return ErrorText::Kept();
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "Windows error " + std::to_string(error);
    ::SetLastError(error);
    return win32::ToUtf8(text);
}

bool OpensForReading(const std::string& path)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty())
        return false;
    Handle file(
        ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

namespace {

// Opens a file to read it; a reparse point is opened as itself, never followed.
// `access` is FILE_FLAG_SEQUENTIAL_SCAN for a file read through, or
// FILE_FLAG_RANDOM_ACCESS for one of which only a part is wanted.
HANDLE OpenToRead(const std::string& path, DWORD access = FILE_FLAG_SEQUENTIAL_SCAN)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty())
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | access, nullptr);
}

// Reads up to `count` bytes from the start of the open file.
bool ReadUpTo(HANDLE file, std::size_t count, std::string& bytes)
{
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, 1U << 30));
        DWORD got = 0;
        if (!::ReadFile(file, &bytes[done], wanted, &got, nullptr)) {
            const KeepLastError keep;
            bytes.clear();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    Handle file(OpenToRead(path));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size))
        return false;
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        ::SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    // One byte more than the size found, so that a file that grew meanwhile
    // is seen to.
    const std::size_t wanted = static_cast<std::size_t>(size.QuadPart) + 1;
    if (!ReadUpTo(file.get(), wanted, bytes))
        return false;
    if (bytes.size() == wanted) {
        bytes.clear();
        ::SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    return true;
}

void HintWillCopy(const std::string&)
{
    // Windows offers no request to read a file ahead of opening it for the
    // copy; its cache manager reads ahead within each file as it is copied.
}

bool ReadFileStart(const std::string& path, std::size_t count, std::string& bytes)
{
    // `bytes` is not emptied first: a caller that reads many heads into one
    // string then does not have it zero-filled each time before the read.
    Handle file(OpenToRead(path, FILE_FLAG_RANDOM_ACCESS));
    if (!file) {
        bytes.clear();
        return false;
    }
    return ReadUpTo(file.get(), count, bytes);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    return SameEntry(a, b, FILE_FLAG_OPEN_REPARSE_POINT, [](DWORD attributes) {
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    });
}

bool SameFileContents(const std::string& a, const std::string& b, std::uint64_t skipA, std::uint64_t skipB)
{
    Handle first(OpenToRead(a));
    Handle second(OpenToRead(b));
    LARGE_INTEGER firstSize{};
    LARGE_INTEGER secondSize{};
    if (!first || !second || ::GetFileType(first.get()) != FILE_TYPE_DISK ||
        ::GetFileType(second.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(first.get(), &firstSize) ||
        !::GetFileSizeEx(second.get(), &secondSize))
        return false;
    const auto firstLength = static_cast<std::uint64_t>(firstSize.QuadPart);
    const auto secondLength = static_cast<std::uint64_t>(secondSize.QuadPart);
    if (firstLength < skipA || secondLength < skipB || firstLength - skipA != secondLength - skipB)
        return false;
    LARGE_INTEGER firstStart{};
    LARGE_INTEGER secondStart{};
    firstStart.QuadPart = static_cast<LONGLONG>(skipA);
    secondStart.QuadPart = static_cast<LONGLONG>(skipB);
    if (!::SetFilePointerEx(first.get(), firstStart, nullptr, FILE_BEGIN) ||
        !::SetFilePointerEx(second.get(), secondStart, nullptr, FILE_BEGIN))
        return false;
    // Read in step until both end together; a file that changes size
    // meanwhile ends first on one side and differs.
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::string firstBytes;
    std::string secondBytes;
    while (true) {
        if (!ReadUpTo(first.get(), kBlock, firstBytes) || !ReadUpTo(second.get(), kBlock, secondBytes))
            return false;
        if (firstBytes != secondBytes)
            return false;
        if (firstBytes.size() < kBlock)
            return true;
    }
}

} // namespace platform
