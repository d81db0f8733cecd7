// SPDX-License-Identifier: BSD-3-Clause
#include "Verify.h"

#include "header/NamingHeader.h"
#include "transfer/EarlierRun.h"

#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Hashing recurses nowhere: a small stack is enough.
constexpr std::size_t kDigestStackBytes = std::size_t(1) << 20;
constexpr std::size_t kReadBlock = std::size_t(1) << 20;

// A file the manifest says the run left in the destination.
struct ListedFile
{
    std::string path; // as the system writes paths
    const ManifestImage* image = nullptr;
};

// What stands under a listed file's name now.
struct FileFinding
{
    bool missing = false;
    std::optional<ChangedFile> changed;
};

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

FileFinding CheckFile(const ListedFile& listed, std::vector<char>& block)
{
    FileFinding finding;
    ChangedFile changed;
    changed.path = listed.path;
    changed.listedSize = listed.image->size;
    // The run writes regular files only: a link in the place of one is a change.
    switch (platform::GetFileKind(listed.path)) {
    case platform::FileKind::Missing: finding.missing = true; return finding;
    case platform::FileKind::Regular: break;
    default:
        changed.change = FileChange::NotAFile;
        finding.changed = std::move(changed);
        return finding;
    }
    platform::ReadOnlyFile file;
    if (!file.Open(listed.path)) {
        changed.change = FileChange::Unreadable;
        changed.reason = platform::LastErrorText();
        finding.changed = std::move(changed);
        return finding;
    }
    changed.size = file.Size();
    if (changed.size != listed.image->size) {
        changed.change = FileChange::Size;
        finding.changed = std::move(changed);
        return finding;
    }
    platform::Sha256 digest;
    std::uint64_t offset = 0;
    while (true) {
        const std::ptrdiff_t count = file.ReadAt(offset, block.data(), block.size());
        if (count < 0) {
            changed.change = FileChange::Unreadable;
            changed.reason = platform::LastErrorText();
            finding.changed = std::move(changed);
            return finding;
        }
        if (count == 0)
            break;
        digest.Update(block.data(), static_cast<std::size_t>(count));
        offset += static_cast<std::uint64_t>(count);
    }
    // Written to while it was read.
    if (offset != listed.image->size) {
        changed.size = offset;
        changed.change = FileChange::Size;
        finding.changed = std::move(changed);
    } else if (platform::Sha256::Hex(digest.Finish()) != LowerCase(listed.image->sha256)) {
        changed.change = FileChange::Content;
        finding.changed = std::move(changed);
    }
    return finding;
}

std::string BaseName(const std::string& path)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ParentFolder(const std::string& path)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// The files a run writes beside its images: the manifest, its FILE.sha256
// and the DICOMDIR copies it kept, by name, for those that exist.
std::unordered_multimap<std::string, std::string> OwnFiles(const Manifest& manifest, const std::string& manifestPath)
{
    std::vector<std::string> paths = {manifestPath, manifestPath + ".sha256"};
    const std::string folder = ParentFolder(manifestPath);
    for (const ManifestDicomDir& dicomDir : manifest.dicomDirs)
        if (std::optional<std::string> kept = ResolveManifestPath(folder, dicomDir.kept))
            paths.push_back(std::move(*kept));
    std::unordered_multimap<std::string, std::string> byName;
    for (std::string& path : paths)
        if (platform::GetFileKind(path) == platform::FileKind::Regular)
            byName.emplace(BaseName(path), std::move(path));
    return byName;
}

// The regular, not hidden files of the destination's tree whose names
// (DestinationNames::Key of the path inside it) are not in `listed`, sorted.
std::vector<std::string> NotListed(const DestinationNames& destination, const std::unordered_set<std::string>& listed,
                                   const std::unordered_multimap<std::string, std::string>& ownFiles)
{
    std::vector<std::string> found;
    for (std::string& path : destination.Files()) {
        if (listed.count(destination.Key(NameInFolder(destination.Folder(), path))) != 0)
            continue;
        const auto [first, last] = ownFiles.equal_range(BaseName(path));
        if (std::none_of(first, last, [&](const auto& own) { return platform::IsSameFile(own.second, path); }))
            found.push_back(std::move(path));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

VerifyReport VerifyManifest(const Manifest& manifest, const std::string& manifestPath)
{
    VerifyReport report;
    const std::string& destination = manifest.header.destination;
    if (destination.empty()) {
        report.error = "it names no destination folder";
        return report;
    }
    // Names compared as the destination's file system compares them.
    const DestinationNames names(destination, true);
    std::vector<ListedFile> files;
    std::unordered_set<std::string> listed;
    std::unordered_set<std::string> seen;
    for (const ManifestImage& image : manifest.images) {
        // A manifest may come from anyone: nothing outside the destination is read.
        std::optional<std::string> path = ResolveManifestPath(destination, image.to);
        if (!path) {
            report.error = "it names a file outside its destination: " + image.to;
            return report;
        }
        std::string name = image.to;
        std::replace(name.begin(), name.end(), '/', platform::kPathSeparator);
        listed.insert(names.Key(name));
        // A duplicate's "to" is the file it was found to match, which another
        // line or another run wrote, and which may hold another file meta
        // group. A file that two lines name is read once, for the first.
        if (image.done == ManifestDone::Duplicate || !seen.insert(*path).second)
            continue;
        files.push_back(ListedFile{std::move(*path), &image});
    }

    // As with headers, the reads wait for the medium, and the waits overlap.
    std::vector<FileFinding> findings(files.size());
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(files.size()), kDigestStackBytes, [&](std::size_t) {
        std::vector<char> block(kReadBlock);
        for (std::size_t index = next++; index < files.size(); index = next++)
            findings[index] = CheckFile(files[index], block);
    });
    for (std::size_t index = 0; index < files.size(); ++index) {
        FileFinding& finding = findings[index];
        if (finding.missing)
            report.missing.push_back(files[index].path);
        else if (finding.changed)
            report.changed.push_back(std::move(*finding.changed));
        else
            ++report.verified;
    }
    report.notListed = NotListed(names, listed, OwnFiles(manifest, manifestPath));
    return report;
}

VerifyReport VerifyManifestFile(const std::string& path)
{
    VerifyReport report;
    std::string error;
    if (const std::optional<Manifest> manifest = ReadManifest(path, error))
        report = VerifyManifest(*manifest, path);
    else
        report.error = error;
    if (!report.error.empty())
        report.error = "manifest '" + path + "': " + report.error;
    return report;
}

} // namespace engine
