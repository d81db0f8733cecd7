// SPDX-License-Identifier: BSD-3-Clause
#include "source/ArchiveNames.h"
#include "naming/Utf8.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace engine::archivenames {
namespace {

// Code page 437's characters for the bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool IsValidUtf8(const std::string& bytes)
{
    char32_t codePoint = 0;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t length = utf8::Decode(bytes, offset, codePoint);
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The parts of `name` between separators ('/' and '\'), empty ones too.
std::vector<std::string> SplitAtSeparators(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (const char c : name) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool NamesDrive(const std::string& name)
{
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool IsAbsolute(const std::string& name)
{
    return (!name.empty() && IsSeparator(name[0])) || NamesDrive(name);
}

} // namespace

std::string TextOfUnknownBytes(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    std::string text;
    for (const char c : bytes)
        utf8::Append(text, static_cast<unsigned char>(c));
    return text;
}

std::string Cp437ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            text += c;
        else
            utf8::Append(text, kCp437High[byte - 0x80]);
    }
    return text;
}

namespace {

std::string ZipNameWithNul(const ZipName& name)
{
    // The extra field names the entry only while it was written for this
    // very name: a tool that renamed the entry and kept the field left an
    // outdated one behind.
    if (name.hasUnicodePath && IsValidUtf8(name.unicodePath) &&
        crc32(0L, reinterpret_cast<const Bytef*>(name.bytes.data()), static_cast<uInt>(name.bytes.size())) ==
            name.unicodePathCrc)
        return name.unicodePath;
    // A name flagged as UTF-8 that is not falls back to the default, which
    // gives every byte a character.
    if (name.utf8Flag && IsValidUtf8(name.bytes))
        return name.bytes;
    return Cp437ToUtf8(name.bytes);
}

} // namespace

std::string ZipNameText(const ZipName& name)
{
    // A name ends at a NUL, as for libarchive and every system call: the
    // bytes after it would name another file than the one shown.
    std::string text = ZipNameWithNul(name);
    text.erase(std::min(text.find('\0'), text.size()));
    return text;
}

std::string WithoutIsoVersion(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t semicolon = name.find_last_of(';');
    if (semicolon == std::string::npos || semicolon < start || semicolon + 1 == name.size() ||
        name.find_first_not_of("0123456789", semicolon + 1) != std::string::npos)
        return name;
    std::size_t end = semicolon;
    if (end > start + 1 && name[end - 1] == '.')
        --end;
    return name.substr(0, end);
}

std::string EntryPath(const std::string& name, bool& climbsOut)
{
    climbsOut = IsAbsolute(name);
    for (const std::string& part : SplitAtSeparators(name))
        if (part == "..")
            climbsOut = true;
    std::string path;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!path.empty())
                path += '/';
            path += part;
        }
        start = end + 1;
    }
    return path;
}

bool LinkClimbsOut(const std::string& path, const std::string& target)
{
    if (target.empty() || IsAbsolute(target))
        return !target.empty();
    // How deep below the root the link's folder lies, then each part of
    // the target walked from there.
    std::ptrdiff_t depth = 0;
    for (const char c : path)
        if (c == '/')
            ++depth;
    for (const std::string& part : SplitAtSeparators(target)) {
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return false;
}

} // namespace engine::archivenames
