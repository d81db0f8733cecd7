/*
 * Finds the file that a list of path components names when its spelling on disk differs in letter
 * case, a ";" with digits at the end, or a final dot. Resolve tries the path as written, then
 * walks it one component at a time and turns to a folder's listing only where a name is missing.
 * Listings and the link checks of PassesThroughLink are kept in members once made, so a later
 * change on disk is not seen there. FindDicomDir compares by the same MatchKey but reads its
 * folder afresh.
 */
#include "PathResolve.h"

#include "PathJoin.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

bool IsRegularFile(const std::string& path)
{
    // stat follows links, so a link to a regular file counts as one here, unlike in Resolve.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entries of a folder, sorted bytewise; empty when it cannot be read.
std::vector<std::string> SortedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The suffix must go before the dot, which only then stands last: "im1.;1" becomes "im1.", then
// "im1", then "IM1". A ";" without digits after it stays, and so do bytes outside ASCII.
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
    auto found = m_listings.find(folder);
    if (found != m_listings.end())
        return found->second;
    Listing listing;
    for (const std::string& name : SortedEntries(folder))
        listing.emplace(MatchKey(name), name); // keeps the first in byte order
    return m_listings.emplace(folder, std::move(listing)).first->second;
}

// True only when a listed name had to stand in for a component; `resolved` then holds the whole
// path as spelled on disk. False means either that the path exists as written or that nothing
// matches, and in the second case `resolved` may hold the components found before the gap.
bool PathResolver::Resolve(const std::string& folder, const std::vector<std::string>& components,
                           std::vector<std::string>& resolved, bool& isPlainFile)
{
    // The lstat that finds the file also tells what it is, so that the
    // caller needs no second look per image.
    struct stat st{};
    const auto examine = [&st](const std::string& path) { return ::lstat(path.c_str(), &st) == 0; };
    isPlainFile = false;

    std::string written = folder;
    for (const std::string& component : components)
        written = JoinPath(written, component);
    if (examine(written)) {
        isPlainFile = S_ISREG(st.st_mode);
        return false;
    }

    resolved.clear();
    std::string current = folder;
    bool changed = false;
    bool found = false;
    for (const std::string& component : components) {
        std::string next = JoinPath(current, component);
        found = examine(next);
        if (found) {
            resolved.push_back(component);
        } else {
            const Listing& listing = ListFolder(current);
            const auto match = listing.find(MatchKey(component));
            if (match == listing.end())
                return false;
            resolved.push_back(match->second);
            next = JoinPath(current, match->second);
            changed = true;
        }
        current = std::move(next);
    }
    // When the last component was found as written, `st` still describes it. Otherwise the last
    // lstat failed, and the listed name must be examined first.
    if (changed && (found || examine(current)))
        isPlainFile = S_ISREG(st.st_mode);
    return changed;
}

bool PathResolver::PassesThroughLink(const std::string& folder, const std::vector<std::string>& components)
{
    std::string current = folder;
    // Stops before the last component: only the folders on the way are checked, not the file or
    // `folder` itself.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        current = JoinPath(current, components[i]);
        auto found = m_linkedFolders.find(current);
        if (found == m_linkedFolders.end()) {
            struct stat st{};
            const bool isLink = ::lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            found = m_linkedFolders.emplace(current, isLink).first;
        }
        if (found->second)
            return true;
    }
    return false;
}

std::string FindDicomDir(const std::string& folder)
{
    const std::string written = JoinPath(folder, "DICOMDIR");
    if (IsRegularFile(written))
        return written;
    for (const std::string& name : SortedEntries(folder)) {
        if (MatchKey(name) != "DICOMDIR")
            continue;
        const std::string path = JoinPath(folder, name);
        if (IsRegularFile(path))
            return path;
    }
    return std::string();
}

} // namespace platform
