// SPDX-License-Identifier: BSD-3-Clause
// Undoing a run from its manifest: check every file first, then move back,
// restore, delete copies and remove the folders the run made, in that order.
#include "Undo.h"
#include "header/NamingHeader.h"
#include "source/ArchiveSource.h"

#include "platform/DurableTransfers.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

// Hashing calls nothing that recurses: a small stack will do.
constexpr std::size_t kHashStackBytes = std::size_t(1) << 20;
constexpr std::size_t kHashBlock = std::size_t(1) << 20;

// What stands at a path, measured against what the manifest lists.
enum class Found : unsigned char
{
    Nothing, // no entry of that name
    Other,   // another file, a folder, a link, or one that cannot be read
    Same,    // a regular file of the listed size and SHA-256
};

// One file to check: on disk, or an entry of an archive.
struct FileCheck
{
    std::string path; // the file; for an entry, the entry's path in the archive
    std::uint64_t size = 0;
    std::string sha256;
    Found found = Found::Nothing;
};

Found HashedAs(const FileCheck& check, std::uint64_t size, platform::Sha256& hash)
{
    return size == check.size && platform::Sha256::Hex(hash.Finish()) == check.sha256 ? Found::Same : Found::Other;
}

// The regular file at check.path (a final link is not followed) against
// its listed size and SHA-256.
Found CheckFile(const FileCheck& check)
{
    const platform::FileKind kind = platform::GetFileKind(check.path);
    if (kind == platform::FileKind::Missing)
        return Found::Nothing;
    platform::ReadOnlyFile file;
    if (kind != platform::FileKind::Regular || !file.Open(check.path) || file.Size() != check.size)
        return Found::Other;
    std::vector<char> block(kHashBlock);
    platform::Sha256 hash;
    std::uint64_t offset = 0;
    while (true) {
        const std::ptrdiff_t count = file.ReadAt(offset, block.data(), block.size());
        if (count < 0)
            return Found::Other;
        if (count == 0)
            break;
        hash.Update(block.data(), static_cast<std::size_t>(count));
        offset += static_cast<std::uint64_t>(count);
    }
    return HashedAs(check, offset, hash);
}

// The folder `path` lies in; empty when it names none.
std::string ParentOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The folders from `folder` up to (not including) `root` that do not stand,
// the outermost first.
std::vector<std::string> MissingFolders(const std::string& root, std::string folder)
{
    std::vector<std::string> missing;
    while (folder.size() > root.size() && platform::GetFileKind(folder, true) != platform::FileKind::Directory) {
        missing.push_back(folder);
        folder = ParentOf(folder);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// What becomes of one image of the manifest.
enum class Fate : unsigned char
{
    LeftAlone, // a duplicate, or transferred by an earlier run
    MoveBack,
    DeleteCopy,
    Already,
    Missing,
    Changed,
    Blocked,
    Undone,
    NotReached,
};

struct ImageUndo
{
    const ManifestImage* image = nullptr;
    std::string dest;
    std::string source;  // the file, or for an archive's entry the archive's path and the entry's
    std::string archive; // the archive it was copied from; empty for a file
    std::size_t destCheck = 0;
    std::size_t sourceCheck = 0;
    Fate fate = Fate::LeftAlone;
    Fate action = Fate::LeftAlone; // MoveBack or DeleteCopy, once checked
};

struct DicomDirUndo
{
    std::string root;
    std::string path; // where the run removed it
    std::string kept;
    bool restore = false;
    bool restored = false;
};

class Undo
{
public:
    Undo(const Manifest& manifest, std::string manifestFolder, bool force, bool dryRun, UndoReport& report)
        : m_manifest(manifest),
          m_manifestFolder(std::move(manifestFolder)),
          m_force(force),
          m_dryRun(dryRun),
          m_report(report)
    {
    }

    UndoOutcome Run();

private:
    // Every path of the manifest made whole; false, with the refusal, when
    // one leads outside its folder or names a source the header lacks.
    bool Resolve();
    std::optional<std::string> Under(const std::string& folder, const std::string& relative);
    // Reads every file the undo depends on, several at once, and decides
    // each image's fate. True when nothing stands in the way.
    bool Check();
    void CheckFiles();
    void CheckArchives();
    void Decide(ImageUndo& undo);
    void DecideDicomDir(DicomDirUndo& dicomDir);

    // The changes, in this order. MoveBack is false when the undo stops
    // there: nothing after it is done.
    void MakeRemovedFolders();
    // Makes the missing folders above `path`, below `root`; false, with
    // `problem`, when one cannot be made.
    bool MakeFoldersFor(const std::string& root, const std::string& path, std::string& problem);
    bool MoveBack();
    void StopAfterFailedCommit(std::vector<std::size_t>& pending, const platform::DurableTransfers& transfers);
    void DeleteCopies();
    void RemoveMadeFolders();
    // The steps a dry run would take.
    void ListSteps();

    void Problem(std::string text) { m_report.problems.push_back(std::move(text)); }
    void Block(ImageUndo& undo, std::string text)
    {
        undo.fate = Fate::Blocked;
        Problem(std::move(text));
    }
    void Count();

    const Manifest& m_manifest;
    std::string m_manifestFolder;
    bool m_force;
    bool m_dryRun;
    UndoReport& m_report;

    std::vector<ImageUndo> m_images;
    std::vector<DicomDirUndo> m_dicomDirs;
    // The folders the run removed from a source, with the source's folder.
    std::vector<std::pair<std::string, std::string>> m_removedFolders;
    // The folders the run made in the destination, the deepest first.
    std::vector<std::string> m_madeFolders;
    std::vector<FileCheck> m_files;
    // An archive's entries to check: by archive, the entry's check by its path.
    std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> m_entries;
    std::vector<FileCheck> m_entryChecks;
    std::vector<std::string> m_madeNow; // folders made by this undo, in order
    bool m_stopped = false;
};

std::optional<std::string> Undo::Under(const std::string& folder, const std::string& relative)
{
    std::optional<std::string> path = ResolveManifestPath(folder, relative);
    if (!path && m_report.refusal.empty())
        m_report.refusal = "its path '" + relative + "' leads outside the folder it is relative to";
    return path;
}

bool Undo::Resolve()
{
    const ManifestHeader& header = m_manifest.header;
    if (header.destination.empty()) {
        m_report.refusal = "it names no destination folder";
        return false;
    }
    const auto sourceOf = [&](std::uint32_t source) -> const std::string* {
        if (source < header.sources.size() && !header.sources[source].empty())
            return &header.sources[source];
        m_report.refusal = "it names source " + std::to_string(source) + ", which its header does not list";
        return nullptr;
    };
    for (const ManifestImage& image : m_manifest.images) {
        ImageUndo undo;
        undo.image = &image;
        const std::string* root = sourceOf(image.source);
        if (!root)
            return false;
        const std::optional<std::string> dest = Under(header.destination, image.to);
        const std::optional<std::string> source = Under(*root, image.from);
        if (!dest || !source)
            return false;
        undo.dest = *dest;
        undo.source = *source;
        switch (image.done) {
        case ManifestDone::Duplicate:
        case ManifestDone::Earlier: undo.fate = Fate::LeftAlone; break;
        case ManifestDone::Moved:
        case ManifestDone::Renamed:
        case ManifestDone::Copied:
            // Only copies come out of an archive, read as the run read them.
            if (image.done == ManifestDone::Copied && IsArchiveSource(*root))
                undo.archive = *root;
            undo.destCheck = m_files.size();
            m_files.push_back(FileCheck{undo.dest, image.size, image.sha256, Found::Nothing});
            if (undo.archive.empty()) {
                undo.sourceCheck = m_files.size();
                m_files.push_back(FileCheck{undo.source, image.size, image.sha256, Found::Nothing});
            } else {
                // One check per entry, however many images name it.
                auto& entries = m_entries[undo.archive];
                const auto [at, added] = entries.emplace(image.from, m_entryChecks.size());
                if (added)
                    m_entryChecks.push_back(FileCheck{image.from, image.size, image.sha256, Found::Nothing});
                undo.sourceCheck = at->second;
            }
            undo.fate = Fate::MoveBack; // until Check decides
            break;
        }
        m_images.push_back(std::move(undo));
    }
    for (const ManifestFolder& folder : m_manifest.folders) {
        if (folder.source) {
            const std::string* root = sourceOf(*folder.source);
            if (!root)
                return false;
            const std::optional<std::string> path = Under(*root, folder.path);
            if (!path)
                return false;
            m_removedFolders.emplace_back(*root, *path);
        } else {
            const std::optional<std::string> path = Under(header.destination, folder.path);
            if (!path)
                return false;
            m_madeFolders.push_back(*path);
        }
    }
    // A folder is made before those inside it: backwards, and by depth, the
    // innermost come first.
    std::reverse(m_madeFolders.begin(), m_madeFolders.end());
    const auto depth = [](const std::string& path) {
        return std::count_if(path.begin(), path.end(), [](char c) {
            return std::string(platform::kPathSeparators).find(c) != std::string::npos;
        });
    };
    std::stable_sort(m_madeFolders.begin(), m_madeFolders.end(),
                     [&](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
    for (const ManifestDicomDir& dicomDir : m_manifest.dicomDirs) {
        const std::string* root = sourceOf(dicomDir.source);
        if (!root)
            return false;
        const std::optional<std::string> path = Under(*root, dicomDir.removed);
        const std::optional<std::string> kept = Under(m_manifestFolder, dicomDir.kept);
        if (!path || !kept)
            return false;
        m_dicomDirs.push_back(DicomDirUndo{*root, *path, *kept});
    }
    return true;
}

void Undo::CheckFiles()
{
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(m_files.size()), kHashStackBytes, [&](std::size_t) {
        for (std::size_t index = next++; index < m_files.size(); index = next++)
            m_files[index].found = CheckFile(m_files[index]);
    });
}

void Undo::CheckArchives()
{
    // One pass over each archive; entries it does not hold stay Nothing,
    // and so does every entry of an archive that is gone.
    for (const auto& [archive, entries] : m_entries) {
        std::string error;
        ReadArchiveEntries(
            archive, entries,
            [&](std::size_t index, ArchiveReader& reader, const ArchiveEntry&) {
                FileCheck& check = m_entryChecks[index];
                platform::Sha256 hash;
                std::uint64_t size = 0;
                const bool read = reader.ReadRest([&](const char* data, std::size_t count) {
                    hash.Update(data, count);
                    size += count;
                    return true;
                });
                check.found = read ? HashedAs(check, size, hash) : Found::Other;
                return true;
            },
            error);
    }
}

void Undo::Decide(ImageUndo& undo)
{
    if (undo.fate == Fate::LeftAlone)
        return;
    const ManifestImage& image = *undo.image;
    const Found dest = m_files[undo.destCheck].found;
    const Found source = undo.archive.empty() ? m_files[undo.sourceCheck].found : m_entryChecks[undo.sourceCheck].found;
    // One file under both names (renamed to the name it had): nothing to undo.
    const bool oneFile = undo.archive.empty() && platform::IsSameFile(undo.dest, undo.source);
    if (dest != Found::Same) {
        // Back at its source, and gone from the destination: undone by an
        // undo that stopped. (A copy's source never left.)
        if (dest == Found::Nothing && source == Found::Same) {
            undo.fate = Fate::Already;
        } else if (dest == Found::Nothing) {
            undo.fate = Fate::Missing;
            Problem("missing: " + undo.dest +
                    (image.done == ManifestDone::Copied
                         ? " (not there, and its source " + undo.source + " is gone or changed)"
                         : " (not there, nor back at " + undo.source + ")"));
        } else {
            undo.fate = Fate::Changed;
            Problem("changed: " + undo.dest + " (not the size and SHA-256 the manifest lists)");
        }
        return;
    }
    if (oneFile) {
        undo.fate = Fate::Already;
        return;
    }
    if (image.done == ManifestDone::Copied) {
        if (source == Found::Same)
            undo.fate = Fate::DeleteCopy;
        else
            Block(undo, "kept: " + undo.dest + " (its source " + undo.source +
                            " is gone or changed, so this copy may be the only one)");
        return;
    }
    // Moved or renamed. Both there, alike: a move back across file systems
    // stopped before it removed the destination's file, which goes now.
    if (source == Found::Same) {
        undo.fate = Fate::DeleteCopy;
    } else if (source == Found::Other) {
        Block(undo, "in the way: " + undo.source + " is taken by another file, so " + undo.dest + " stays");
    } else if (platform::GetFileKind(m_manifest.header.sources[image.source], true) != platform::FileKind::Directory) {
        Block(undo, "in the way: the source folder " + m_manifest.header.sources[image.source] + " is not there, so " +
                        undo.dest + " stays");
    } else {
        undo.fate = Fate::MoveBack;
    }
}

void Undo::DecideDicomDir(DicomDirUndo& dicomDir)
{
    const platform::FileKind kept = platform::GetFileKind(dicomDir.kept);
    if (platform::GetFileKind(dicomDir.path) != platform::FileKind::Missing) {
        // Restored already; with its kept copy gone there is nothing to
        // compare with, and nothing to lose.
        if (kept == platform::FileKind::Missing || platform::SameFileContents(dicomDir.kept, dicomDir.path))
            return;
        Problem("in the way: " + dicomDir.path + " is taken by another file, so the DICOMDIR is not restored from " +
                dicomDir.kept);
    } else if (kept != platform::FileKind::Regular) {
        Problem("missing: " + dicomDir.kept + " (the copy of the DICOMDIR " + dicomDir.path + " the run kept)");
    } else if (platform::GetFileKind(dicomDir.root, true) != platform::FileKind::Directory) {
        Problem("in the way: the source folder " + dicomDir.root + " is not there, so the DICOMDIR " + dicomDir.path +
                " is not restored");
    } else {
        dicomDir.restore = true;
    }
}

bool Undo::Check()
{
    CheckFiles();
    CheckArchives();
    for (ImageUndo& undo : m_images) {
        Decide(undo);
        if (undo.fate == Fate::MoveBack || undo.fate == Fate::DeleteCopy)
            undo.action = undo.fate;
    }
    for (DicomDirUndo& dicomDir : m_dicomDirs)
        DecideDicomDir(dicomDir);
    return m_report.problems.empty();
}

bool Undo::MakeFoldersFor(const std::string& root, const std::string& path, std::string& problem)
{
    for (const std::string& folder : MissingFolders(root, ParentOf(path))) {
        if (!platform::CreateFolder(folder)) {
            problem = "cannot make the folder " + folder + ": " + platform::LastErrorText();
            return false;
        }
        m_madeNow.push_back(folder);
    }
    return true;
}

void Undo::MakeRemovedFolders()
{
    // The folders the run removed come back, even those no image goes back
    // into, as long as their source folder is there.
    for (const auto& [root, folder] : m_removedFolders) {
        std::string problem;
        if (platform::GetFileKind(root, true) == platform::FileKind::Directory &&
            !MakeFoldersFor(root, platform::JoinPath(folder, "-"), problem))
            Problem(problem);
    }
}

void Undo::StopAfterFailedCommit(std::vector<std::size_t>& pending, const platform::DurableTransfers& transfers)
{
    // Those before the failed one have their names; it and those after it
    // were dropped, and so is everything not yet begun.
    const std::size_t failed = transfers.FailedItem();
    bool after = false;
    for (std::size_t item : pending) {
        if (item == failed) {
            after = true;
            if (item < m_images.size())
                Block(m_images[item], "not moved back: " + m_images[item].dest + " to " + m_images[item].source + ": " +
                                          platform::LastErrorText());
            else
                Problem("not restored: " + m_dicomDirs[item - m_images.size()].path + ": " + platform::LastErrorText());
        } else if (after && item < m_images.size()) {
            m_images[item].fate = Fate::NotReached;
        } else if (item < m_images.size()) {
            m_images[item].fate = Fate::Undone;
        } else {
            m_dicomDirs[item - m_images.size()].restored = !after;
        }
    }
    pending.clear();
    m_stopped = true;
}

bool Undo::MoveBack()
{
    // One group of transfers per source folder, which its flush covers.
    std::unordered_map<std::string, std::unique_ptr<platform::DurableTransfers>> groups;
    std::unordered_map<std::string, std::vector<std::size_t>> pendingOf;
    std::vector<std::string> order; // the source folders, as first met
    const auto groupOf = [&](const std::string& root) -> platform::DurableTransfers& {
        auto& group = groups[root];
        if (!group) {
            group = std::make_unique<platform::DurableTransfers>(root);
            order.push_back(root);
        }
        return *group;
    };
    const auto commit = [&](const std::string& root) {
        platform::DurableTransfers& transfers = groupOf(root);
        std::vector<std::size_t>& pending = pendingOf[root];
        if (transfers.Commit()) {
            for (std::size_t item : pending) {
                if (item < m_images.size())
                    m_images[item].fate = Fate::Undone;
                else
                    m_dicomDirs[item - m_images.size()].restored = true;
            }
            pending.clear();
            return true;
        }
        StopAfterFailedCommit(pending, transfers);
        return false;
    };

    for (std::size_t index = 0; index < m_images.size() && !m_stopped; ++index) {
        ImageUndo& undo = m_images[index];
        if (undo.fate != Fate::MoveBack)
            continue;
        const std::string& root = m_manifest.header.sources[undo.image->source];
        if (std::string problem; !MakeFoldersFor(root, undo.source, problem)) {
            Block(undo, "not moved back: " + undo.dest + " to " + undo.source + ": " + problem);
            continue;
        }
        platform::DurableTransfers& transfers = groupOf(root);
        if (const auto attributes = platform::GetEntryAttributes(undo.dest); attributes && attributes->readOnly)
            platform::SetReadOnly(undo.dest, false);
        // A rename must not overtake the copies that still wait for their names.
        if (transfers.MustCommitBeforeMove(undo.dest) && !commit(root))
            break;
        if (!transfers.Move(undo.dest, undo.source, index)) {
            Block(undo, "not moved back: " + undo.dest + " to " + undo.source + ": " + platform::LastErrorText());
            continue;
        }
        pendingOf[root].push_back(index);
        if (transfers.GroupFull() && !commit(root))
            break;
    }
    // The DICOMDIRs come back once the images they list are back.
    for (std::size_t index = 0; index < m_dicomDirs.size() && !m_stopped; ++index) {
        DicomDirUndo& dicomDir = m_dicomDirs[index];
        if (!dicomDir.restore)
            continue;
        platform::DurableTransfers& transfers = groupOf(dicomDir.root);
        if (!transfers.Copy(dicomDir.kept, dicomDir.path, m_images.size() + index)) {
            Problem("not restored: " + dicomDir.path + " from " + dicomDir.kept + ": " + platform::LastErrorText());
            continue;
        }
        pendingOf[dicomDir.root].push_back(m_images.size() + index);
    }
    // Each folder's group is named, also after another's failed: what a
    // rename did is done, and waiting copies would be lost.
    for (const std::string& root : order)
        commit(root);
    // Whatever was named reaches the disk before any copy is deleted; the
    // sources of moves across file systems go with the flush.
    bool flushed = true;
    for (const std::string& root : order)
        if (!groups[root]->Flush()) {
            Problem("cannot flush the images moved back into " + root +
                    " to disk, so no copy is deleted: " + platform::LastErrorText());
            flushed = false;
        }
    if (m_stopped || !flushed) {
        std::size_t left = 0;
        for (ImageUndo& undo : m_images)
            if (undo.fate == Fate::MoveBack || undo.fate == Fate::DeleteCopy || undo.fate == Fate::NotReached) {
                undo.fate = Fate::NotReached;
                ++left;
            }
        if (left > 0)
            Problem("stopped with " + std::to_string(left) +
                    " images not undone; the same undo, run again, finishes it");
        return false;
    }
    return true;
}

void Undo::DeleteCopies()
{
    for (ImageUndo& undo : m_images) {
        if (undo.fate != Fate::DeleteCopy)
            continue;
        // The source was checked whole; it must still stand now.
        const std::string& source = undo.archive.empty() ? undo.source : undo.archive;
        if (platform::GetFileKind(source) != platform::FileKind::Regular) {
            Block(undo, "kept: " + undo.dest + " (its source " + undo.source + " went while the undo ran)");
            continue;
        }
        if (const auto attributes = platform::GetEntryAttributes(undo.dest); attributes && attributes->readOnly)
            platform::SetReadOnly(undo.dest, false);
        if (!platform::RemoveFile(undo.dest)) {
            Block(undo, "not deleted: " + undo.dest + ": " + platform::LastErrorText());
            continue;
        }
        undo.fate = Fate::Undone;
    }
}

void Undo::RemoveMadeFolders()
{
    for (const std::string& folder : m_madeFolders) {
        if (platform::GetFileKind(folder) != platform::FileKind::Directory)
            continue; // gone already
        if (!platform::ListFolder(folder).empty()) {
            m_report.notes.push_back("kept the folder " + folder + ": it is not empty");
            continue;
        }
        if (!platform::RemoveFolder(folder)) {
            m_report.notes.push_back("kept the folder " + folder + ": " + platform::LastErrorText());
            continue;
        }
        m_report.steps.push_back(UndoStep{UndoStepKind::RemoveFolder, folder, std::string()});
    }
}

void Undo::ListSteps()
{
    std::vector<UndoStep>& steps = m_report.steps;
    std::set<std::string> made;
    const auto makeFor = [&](const std::string& root, const std::string& path) {
        for (const std::string& folder : MissingFolders(root, ParentOf(path)))
            if (made.insert(folder).second)
                steps.push_back(UndoStep{UndoStepKind::MakeFolder, folder, std::string()});
    };
    for (const auto& [root, folder] : m_removedFolders)
        if (platform::GetFileKind(root, true) == platform::FileKind::Directory)
            makeFor(root, platform::JoinPath(folder, "-"));
    std::unordered_set<std::string> leaving; // the files the undo takes out of the destination
    for (const ImageUndo& undo : m_images)
        if (undo.fate == Fate::MoveBack) {
            makeFor(m_manifest.header.sources[undo.image->source], undo.source);
            steps.push_back(UndoStep{UndoStepKind::MoveBack, undo.source, undo.dest});
            leaving.insert(undo.dest);
        }
    for (const DicomDirUndo& dicomDir : m_dicomDirs)
        if (dicomDir.restore)
            steps.push_back(UndoStep{UndoStepKind::RestoreDicomDir, dicomDir.path, dicomDir.kept});
    for (const ImageUndo& undo : m_images)
        if (undo.fate == Fate::DeleteCopy) {
            steps.push_back(UndoStep{UndoStepKind::DeleteCopy, undo.dest, std::string()});
            leaving.insert(undo.dest);
        }
    // A made folder goes when all it holds leaves with the undo.
    for (const std::string& folder : m_madeFolders) {
        if (platform::GetFileKind(folder) != platform::FileKind::Directory)
            continue;
        const std::vector<std::string> names = platform::ListFolder(folder);
        if (std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return leaving.count(platform::JoinPath(folder, name)) != 0;
            })) {
            steps.push_back(UndoStep{UndoStepKind::RemoveFolder, folder, std::string()});
            leaving.insert(folder);
        } else {
            m_report.notes.push_back("would keep the folder " + folder + ": it would not be empty");
        }
    }
}

void Undo::Count()
{
    UndoCount& count = m_report.count;
    for (const ImageUndo& undo : m_images) {
        switch (undo.fate) {
        case Fate::LeftAlone: ++count.leftAlone; break;
        case Fate::MoveBack:
        case Fate::DeleteCopy:
        case Fate::Undone: ++count.undone; break; // a dry run's: to be undone
        case Fate::Already: ++count.alreadyUndone; break;
        case Fate::Missing: ++count.missing; break;
        case Fate::Changed: ++count.changed; break;
        case Fate::Blocked: ++count.blocked; break;
        case Fate::NotReached: ++count.notReached; break;
        }
    }
}

UndoOutcome Undo::Run()
{
    if (!Resolve())
        return UndoOutcome::Refused;
    const bool clear = Check();
    if (!clear && !m_force) {
        for (ImageUndo& undo : m_images)
            if (undo.fate == Fate::MoveBack || undo.fate == Fate::DeleteCopy)
                undo.fate = Fate::NotReached;
        Count();
        return UndoOutcome::NotStarted;
    }
    if (m_dryRun) {
        ListSteps();
        Count();
        return clear ? UndoOutcome::Completed : UndoOutcome::Incomplete;
    }
    MakeRemovedFolders();
    if (MoveBack()) {
        DeleteCopies();
        RemoveMadeFolders();
    }
    // The steps in the order taken; the folders removed last are listed already.
    std::vector<UndoStep> steps;
    for (const std::string& folder : m_madeNow)
        steps.push_back(UndoStep{UndoStepKind::MakeFolder, folder, std::string()});
    for (const ImageUndo& undo : m_images)
        if (undo.fate == Fate::Undone && undo.action == Fate::MoveBack)
            steps.push_back(UndoStep{UndoStepKind::MoveBack, undo.source, undo.dest});
    for (const DicomDirUndo& dicomDir : m_dicomDirs)
        if (dicomDir.restored)
            steps.push_back(UndoStep{UndoStepKind::RestoreDicomDir, dicomDir.path, dicomDir.kept});
    for (const ImageUndo& undo : m_images)
        if (undo.fate == Fate::Undone && undo.action == Fate::DeleteCopy)
            steps.push_back(UndoStep{UndoStepKind::DeleteCopy, undo.dest, std::string()});
    steps.insert(steps.end(), m_report.steps.begin(), m_report.steps.end());
    m_report.steps = std::move(steps);
    Count();
    return m_report.problems.empty() ? UndoOutcome::Completed : UndoOutcome::Incomplete;
}

} // namespace

UndoOutcome UndoManifest(const Manifest& manifest, const std::string& manifestFolder, bool force, bool dryRun,
                         UndoReport& report)
{
    report = UndoReport{};
    return Undo(manifest, manifestFolder, force, dryRun, report).Run();
}

UndoOutcome UndoRun(const std::string& manifestPath, bool force, bool dryRun, UndoReport& report)
{
    report = UndoReport{};
    std::string error;
    const std::optional<Manifest> manifest = ReadManifest(manifestPath, error);
    if (!manifest) {
        report.refusal = "the manifest " + manifestPath + " is refused: " + error;
        return UndoOutcome::Refused;
    }
    const std::size_t separator = manifestPath.find_last_of(platform::kPathSeparators);
    const std::string folder = separator == std::string::npos ? std::string(".")
                               : separator == 0               ? manifestPath.substr(0, 1)
                                                              : manifestPath.substr(0, separator);
    const UndoOutcome outcome = UndoManifest(*manifest, folder, force, dryRun, report);
    if (outcome == UndoOutcome::Refused)
        report.refusal = "the manifest " + manifestPath + " is refused: " + report.refusal;
    return outcome;
}

} // namespace engine
