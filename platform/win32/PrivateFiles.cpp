// SPDX-License-Identifier: BSD-3-Clause
// Owner-only files on Windows: made with a protected access list that
// grants the current user alone, and read only while no allow entry
// grants anyone else but the owner, SYSTEM and the Administrators.
#include "platform/PrivateFiles.h"
#include "platform/FileServices.h"

#include "win32/Handle.h"
#include "win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace platform {
namespace {

using win32::LongPath;

using win32::Handle;

bool Fail(DWORD error)
{
    ::SetLastError(error);
    return false;
}

struct LocalFreeDeleter
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The security identifier of the user this process runs as.
std::vector<unsigned char> CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle closer(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const DWORD length = ::GetLengthSid(sid);
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return std::vector<unsigned char>(bytes, bytes + length);
}

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return std::wstring();
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owner(text);
    return text;
}

// An owner-only security descriptor: the current user owns the object and
// alone has access, nothing inherited from the folder above (a protected
// list). A folder's entry is inherited by what is made in it.
class OwnerOnlyDescriptor
{
public:
    explicit OwnerOnlyDescriptor(bool folder)
    {
        std::vector<unsigned char> user = CurrentUserSid();
        const std::wstring sid = user.empty() ? std::wstring() : SidText(user.data());
        if (sid.empty())
            return;
        const std::wstring text = L"O:" + sid + L"D:P(A;" + (folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor,
                                                                    nullptr))
            return;
        m_descriptor.reset(descriptor);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    // Null when the descriptor could not be made; the reason is in GetLastError.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor ? &m_attributes : nullptr; }

private:
    std::unique_ptr<void, LocalFreeDeleter> m_descriptor;
    SECURITY_ATTRIBUTES m_attributes{};
};

// The folder that holds `path` (a \\?\ path): "\\?\C:\a" for "\\?\C:\a\b",
// the drive's root with its backslash; empty when `path` is a root.
std::wstring FolderOf(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < 4)
        return std::wstring();
    std::wstring folder = path.substr(0, slash);
    if (folder.back() == L':')
        folder += L'\\';
    return folder;
}

// Makes the folders of `folder` that are missing, outermost first, each
// owner-only.
bool MakePrivateFolders(const std::wstring& folder)
{
    std::vector<std::wstring> missing;
    for (std::wstring path = folder; !path.empty(); path = FolderOf(path)) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return Fail(ERROR_DIRECTORY);
            break;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return false;
        missing.push_back(path);
    }
    if (missing.empty())
        return true;
    OwnerOnlyDescriptor descriptor(true);
    if (!descriptor.Attributes())
        return false;
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (::CreateDirectoryW(path->c_str(), descriptor.Attributes()))
            continue;
        // Another process made it meanwhile: it is theirs to set up.
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(path->c_str());
        if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return Fail(error);
    }
    return true;
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data, part, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The account a security identifier names ("DOMAIN\name"), or the
// identifier itself when it names none.
std::string AccountName(PSID sid)
{
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return win32::ToUtf8(domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    return win32::ToUtf8(SidText(sid));
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    unsigned char buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return ::CreateWellKnownSid(type, nullptr, buffer, &size) && ::EqualSid(sid, buffer);
}

// Everything but the right to read a file's attributes and to wait on it.
constexpr ACCESS_MASK kUseRights = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ | GENERIC_WRITE |
                                   GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

// The account other than the owner, this user, SYSTEM and the
// Administrators that the open file's access list lets read or change it;
// empty when there is none. Sets `unknown` when the list cannot be read.
//
// Wine keeps no access list of a file: it makes one from the Unix
// permission bits (SYSTEM and the owner, and Everyone when others may
// read), so there a file others may read is refused, while the group's
// bits and entries for other accounts go unseen.
std::string OtherAccountWithAccess(HANDLE file, bool& unknown)
{
    unknown = false;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        unknown = true;
        return std::string();
    }
    const std::unique_ptr<void, LocalFreeDeleter> freeDescriptor(descriptor);
    if (!list)
        return "Everyone"; // no list at all grants everyone everything
    const std::vector<unsigned char> user = CurrentUserSid();
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if ((header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) ||
            (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        const PSID sid = &allowed->SidStart;
        if ((allowed->Mask & kUseRights) == 0 || (owner && ::EqualSid(sid, owner)) ||
            (!user.empty() && ::EqualSid(sid, const_cast<unsigned char*>(user.data()))) ||
            IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
            IsWellKnown(sid, WinCreatorOwnerRightsSid))
            continue;
        return AccountName(sid);
    }
    return std::string();
}

// Opens `path` with `access` if it is a regular file that only its owner
// (with SYSTEM and the Administrators) may use; else sets `problem` (and
// `missing`) and gives no handle.
Handle OpenOwnerOnly(const std::string& path, DWORD access, std::string& problem, bool& missing)
{
    missing = false;
    const std::wstring wide = LongPath(path);
    if (wide.empty()) {
        problem = Quoted(path) + " is not a valid file name.";
        return Handle();
    }
    // The link itself, not what it points at; others may read and append
    // meanwhile, as on POSIX.
    Handle file(::CreateFileW(wide.c_str(), access | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            missing = true;
            problem = Quoted(path) + " does not exist.";
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            problem = Quoted(path) + " is not a regular file; it is not used.";
        } else {
            ::SetLastError(error);
            problem = Quoted(path) + " cannot be opened: " + LastErrorText() + ".";
        }
        return Handle();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) {
        problem = Quoted(path) + " cannot be examined: " + LastErrorText() + ".";
        return Handle();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        problem = Quoted(path) + " is a link, not the file itself; it is not used.";
        return Handle();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        problem = Quoted(path) + " is not a regular file; it is not used.";
        return Handle();
    }
    bool unknown = false;
    const std::string other = OtherAccountWithAccess(file.get(), unknown);
    if (unknown) {
        problem = Quoted(path) + " is not used: who may use it cannot be told (" + LastErrorText() + ").";
        return Handle();
    }
    if (!other.empty()) {
        problem = Quoted(path) + " may be used by " + other +
                  "; it is not used. Allow its owner only, in the file's Security properties.";
        return Handle();
    }
    return file;
}

} // namespace

std::string UserConfigFolder()
{
    wchar_t* folder = nullptr;
    std::wstring base;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        base = folder;
    ::CoTaskMemFree(folder);
    if (base.empty()) {
        // Without the shell's answer, the variable it sets for programs.
        wchar_t value[MAX_PATH + 1] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", value, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH)
            base = value;
    }
    if (base.empty())
        return std::string();
    if (base.back() != L'\\')
        base += L'\\';
    return win32::ToUtf8(base + L"Vantrel");
}

bool CreatePrivateFile(const std::string& path, const std::string& bytes)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring wide = LongPath(path);
    if (wide.empty() || wide.back() == L'\\')
        return Fail(ERROR_INVALID_NAME);
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Fail(ERROR_FILE_EXISTS);
    const std::wstring folder = FolderOf(wide);
    if (folder.empty() || !MakePrivateFolders(folder))
        return false;

    // Written in full under a temporary name beside it, then renamed to
    // its own, which never replaces: a reader sees the whole file or none.
    OwnerOnlyDescriptor descriptor(false);
    if (!descriptor.Attributes())
        return false;
    const std::wstring name = wide.substr(wide.find_last_of(L'\\') + 1);
    std::wstring temporary;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = folder + (folder.back() == L'\\' ? L"" : L"\\") + L"." + name + L"." +
                    std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(counter++) + L".tmp";
        file.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, descriptor.Attributes(), CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (!file)
        return false;
    if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get()) || !file.Close() ||
        !::MoveFileExW(temporary.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        file.Close();
        ::DeleteFileW(temporary.c_str());
        return Fail(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
    }
    return true;
}

bool ReadPrivateFile(const std::string& path, std::string& bytes, std::string& problem, bool& missing)
{
    const Handle file = OpenOwnerOnly(path, GENERIC_READ, problem, missing);
    if (!file)
        return false;
    std::string read;
    char buffer[1 << 14];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) {
            problem = Quoted(path) + " cannot be read: " + LastErrorText() + ".";
            return false;
        }
        if (count == 0)
            break;
        read.append(buffer, count);
    }
    bytes = std::move(read);
    problem.clear();
    return true;
}

bool AppendPrivateFile(const std::string& path, const std::string& bytes, std::string& problem)
{
    bool missing = false;
    // Only the right to append: every write goes to the file's end, also
    // when another process appends meanwhile.
    const Handle file = OpenOwnerOnly(path, FILE_APPEND_DATA | SYNCHRONIZE, problem, missing);
    if (!file)
        return false;
    if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
        problem = Quoted(path) + " cannot be written: " + LastErrorText() + ".";
        return false;
    }
    problem.clear();
    return true;
}

} // namespace platform
