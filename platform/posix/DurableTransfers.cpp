// SPDX-License-Identifier: BSD-3-Clause
// Group commit on POSIX: copies wait in unnamed (O_TMPFILE) or hidden
// temporaries until one syncfs of the destination's file system has made
// them durable, and are named only then.
#include "platform/DurableTransfers.h"
#include "posix/CopySteps.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using posix::Fail;
using posix::KeepErrno;

// How many copies one flush covers at most, and how many bytes. A flush
// costs a journal commit and a disk cache flush whatever it carries, so a
// group is as large as it can be without holding too much unwritten data
// or too many open files.
constexpr std::size_t kGroupFiles = 64;
constexpr std::uint64_t kGroupBytes = std::uint64_t(64) << 20;

// Unnamed temporaries stay open until they are named: a group never takes
// more than a quarter of the descriptors the process may open.
std::size_t GroupFilesAllowed()
{
    struct rlimit limit
    {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kGroupFiles;
    return std::max<std::size_t>(1, std::min<std::size_t>(kGroupFiles, static_cast<std::size_t>(limit.rlim_cur / 4)));
}

struct WaitingCopy
{
    std::size_t item = 0;
    std::string to;
    std::string source; // the source, for a move: removed once the name is durable
    posix::TemporaryCopy copy;
};

// The source of a move is removed only while it is still the file that was
// copied: not one put in its place, nor one changed since.
bool StillTheCopiedFile(const std::string& path, const struct stat& copied)
{
    struct stat now
    {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == copied.st_dev && now.st_ino == copied.st_ino &&
           now.st_size == copied.st_size && now.st_mtim.tv_sec == copied.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == copied.st_mtim.tv_nsec;
}

} // namespace

struct DurableTransfers::State
{
    posix::Fd folder; // the destination folder: its file system is flushed through it
    std::size_t groupFiles = kGroupFiles;
    // Devices whose files could not be renamed into the folder (EXDEV):
    // moves from there are copies, which may join the waiting ones.
    std::vector<dev_t> copyDevices;

    std::vector<WaitingCopy> waiting;
    std::unordered_set<std::string> waitingNames;
    std::uint64_t waitingBytes = 0;

    // Moved sources whose copies have their names, to be removed after the
    // next flush has made those names durable.
    std::vector<std::pair<std::string, struct stat>> sourcesToRemove;
    bool unflushed = false;    // names given or renames made since the last flush
    int flushError = 0;        // the error of a flush that failed: every later one fails too
    std::uint64_t flushes = 0; // flushes done
    std::size_t failedItem = 0;

    bool FlushNow();
    bool Add(const std::string& from, const std::string& to, std::size_t item, bool move);
    // Joins a copy that `make` puts into a new temporary to the group.
    bool AddMade(const std::function<bool(posix::TemporaryCopy&)>& make, const std::string& to, std::size_t item,
                 const std::string& source);
    void DropWaiting(std::size_t first);
};

bool DurableTransfers::State::FlushNow()
{
    if (flushError != 0)
        return Fail(flushError);
    if (!folder) {
        ::sync();
    } else if (::syncfs(folder.get()) != 0) {
        flushError = errno;
        return false;
    }
    unflushed = false;
    ++flushes;
    for (const auto& [path, copied] : sourcesToRemove)
        if (StillTheCopiedFile(path, copied))
            ::unlink(path.c_str()); // a source that stays leaves a copy, as a move that could not remove it
    sourcesToRemove.clear();
    return true;
}

bool DurableTransfers::State::Add(const std::string& from, const std::string& to, std::size_t item, bool move)
{
    return AddMade([&](posix::TemporaryCopy& copy) { return posix::MakeTemporaryCopy(from, to, true, false, copy); },
                   to, item, move ? from : std::string());
}

bool DurableTransfers::State::AddMade(const std::function<bool(posix::TemporaryCopy&)>& make, const std::string& to,
                                      std::size_t item, const std::string& source)
{
    if (waitingNames.count(to) != 0)
        return Fail(EEXIST);
    WaitingCopy entry;
    if (!make(entry.copy))
        return false;
    entry.item = item;
    entry.to = to;
    entry.source = source;
    waitingBytes += static_cast<std::uint64_t>(entry.copy.size);
    waitingNames.insert(to);
    waiting.push_back(std::move(entry));
    return true;
}

void DurableTransfers::State::DropWaiting(std::size_t first)
{
    for (std::size_t k = first; k < waiting.size(); ++k)
        posix::DiscardTemporaryCopy(waiting[k].copy);
    waiting.clear();
    waitingNames.clear();
    waitingBytes = 0;
}

DurableTransfers::DurableTransfers(const std::string& folder) : m_state(std::make_unique<State>())
{
    // syncfs reports the write errors since this descriptor was opened, and
    // earlier ones only if nobody has been told of them yet.
    m_state->folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    m_state->groupFiles = GroupFilesAllowed();
}

DurableTransfers::~DurableTransfers()
{
    const KeepErrno keep;
    m_state->DropWaiting(0);
}

bool DurableTransfers::Copy(const std::string& from, const std::string& to, std::size_t item, Sha256* digest)
{
    return m_state->AddMade(
        [&](posix::TemporaryCopy& copy) {
            copy.digest = digest;
            return posix::MakeTemporaryCopy(from, to, true, false, copy);
        },
        to, item, std::string());
}

bool DurableTransfers::CopyStream(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read,
                                  std::int64_t modified, const std::string& to, std::size_t item)
{
    return m_state->AddMade(
        [&](posix::TemporaryCopy& copy) {
            return posix::MakeTemporaryStreamCopy(read, modified, to, true, false, copy);
        },
        to, item, std::string());
}

bool DurableTransfers::Move(const std::string& from, const std::string& to, std::size_t item)
{
    if (posix::RenameWithoutReplacing(from, to)) {
        m_state->unflushed = true;
        return true;
    }
    if (errno != EXDEV)
        return false;
    // Another file system: a copy in the group; the source goes once the
    // copy is durable under its name.
    struct stat st
    {};
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    if (std::find(m_state->copyDevices.begin(), m_state->copyDevices.end(), st.st_dev) == m_state->copyDevices.end())
        m_state->copyDevices.push_back(st.st_dev);
    if (!S_ISREG(st.st_mode))
        return Fail(EXDEV);
    return m_state->Add(from, to, item, true);
}

bool DurableTransfers::MustCommitBeforeMove(const std::string& from) const
{
    if (m_state->waiting.empty())
        return false;
    // Only a file from where renames have failed before is surely not renamed.
    struct stat st
    {};
    if (::lstat(from.c_str(), &st) != 0)
        return true;
    return std::find(m_state->copyDevices.begin(), m_state->copyDevices.end(), st.st_dev) == m_state->copyDevices.end();
}

bool DurableTransfers::GroupFull() const
{
    return m_state->waiting.size() >= m_state->groupFiles || m_state->waitingBytes >= kGroupBytes;
}

bool DurableTransfers::Commit()
{
    State& state = *m_state;
    if (state.waiting.empty())
        return true;
    if (!state.FlushNow()) {
        state.failedItem = state.waiting.front().item;
        state.DropWaiting(0);
        return false;
    }
    for (std::size_t k = 0; k < state.waiting.size(); ++k) {
        WaitingCopy& entry = state.waiting[k];
        if (!posix::NameTemporaryCopy(entry.copy, entry.to, true)) {
            state.failedItem = entry.item;
            state.DropWaiting(k + 1);
            return false;
        }
        state.unflushed = true;
        if (!entry.source.empty())
            state.sourcesToRemove.emplace_back(std::move(entry.source), entry.copy.source);
    }
    state.DropWaiting(state.waiting.size());
    return true;
}

std::size_t DurableTransfers::FailedItem() const
{
    return m_state->failedItem;
}

std::uint64_t DurableTransfers::Flushes() const
{
    return m_state->flushes;
}

bool DurableTransfers::Flush()
{
    if (!m_state->unflushed && m_state->sourcesToRemove.empty())
        return m_state->flushError == 0 || Fail(m_state->flushError);
    return m_state->FlushNow();
}

} // namespace platform
