// SPDX-License-Identifier: BSD-3-Clause
#include "PathResolve.h"

#include "platform/FileServices.h"
#include "platform/PathJoin.h"

#include <algorithm>

namespace engine {

namespace fileset {
namespace {

bool IsReadableFile(const std::string& path)
{
    return platform::GetFileKind(path, true) == platform::FileKind::Regular && platform::OpensForReading(path);
}

} // namespace

std::string MatchKey(const std::string& name)
{
    std::string key = name;
    const std::size_t semicolon = key.rfind(';');
    if (semicolon != std::string::npos && semicolon + 1 < key.size() &&
        std::all_of(key.begin() + static_cast<std::ptrdiff_t>(semicolon) + 1, key.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        key.erase(semicolon);
    if (key.size() > 1 && key.back() == '.')
        key.pop_back();
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

const PathResolver::Listing& PathResolver::ListFolder(const std::string& folder)
{
    // Listing under the lock keeps two threads from listing one folder; a
    // run lists few folders, and only when names do not read back.
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_listings.find(folder);
    if (found != m_listings.end())
        return found->second;
    Listing listing;
    for (const std::string& name : platform::ListFolder(folder))
        listing.emplace(MatchKey(name), name); // keeps the first in byte order
    return m_listings.emplace(folder, std::move(listing)).first->second;
}

bool PathResolver::Resolve(const std::string& folder, const std::vector<std::string>& components,
                           std::vector<std::string>& resolved, bool& isPlainFile)
{
    // The look that finds the file also tells what it is, so that the
    // caller needs no second look per image.
    platform::FileKind kind = platform::FileKind::Missing;
    const auto examine = [&kind](const std::string& path) {
        kind = platform::GetFileKind(path);
        return kind != platform::FileKind::Missing;
    };
    isPlainFile = false;

    std::string written = folder;
    for (const std::string& component : components)
        written = platform::JoinPath(written, component);
    if (examine(written)) {
        isPlainFile = kind == platform::FileKind::Regular;
        return false;
    }

    resolved.clear();
    std::string current = folder;
    bool changed = false;
    bool found = false;
    for (const std::string& component : components) {
        std::string next = platform::JoinPath(current, component);
        found = examine(next);
        if (found) {
            resolved.push_back(component);
        } else {
            const Listing& listing = ListFolder(current);
            const auto match = listing.find(MatchKey(component));
            if (match == listing.end())
                return false;
            resolved.push_back(match->second);
            next = platform::JoinPath(current, match->second);
            changed = true;
        }
        current = std::move(next);
    }
    if (changed && (found || examine(current)))
        isPlainFile = kind == platform::FileKind::Regular;
    return changed;
}

bool PathResolver::PassesThroughLink(const std::string& folder, const std::vector<std::string>& components)
{
    std::string current = folder;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        current = platform::JoinPath(current, components[i]);
        if (IsLinkedFolder(current))
            return true;
    }
    return false;
}

bool PathResolver::IsLinkedFolder(const std::string& path)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_linkedFolders.find(path);
        if (found != m_linkedFolders.end())
            return found->second;
    }
    // Looked at outside the lock: two threads may both look at a new
    // folder, and find the same.
    const bool linked = platform::GetFileKind(path) == platform::FileKind::Link;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_linkedFolders.emplace(path, linked);
    return linked;
}

std::string FindDicomDir(const std::string& folder)
{
    // An empty folder text names no folder; joined to the name it would be
    // the root of the file system (or of the current drive).
    if (folder.empty())
        return std::string();
    std::string written = platform::JoinPath(folder, "DICOMDIR");
    if (IsReadableFile(written))
        return written;
    for (const std::string& name : platform::ListFolder(folder)) {
        if (MatchKey(name) != "DICOMDIR")
            continue;
        std::string path = platform::JoinPath(folder, name);
        if (IsReadableFile(path))
            return path;
    }
    return std::string();
}

} // namespace fileset

} // namespace engine
