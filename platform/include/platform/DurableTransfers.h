// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Sha256;

// The copies and moves of a run into one destination folder, made so that a
// power cut never leaves a name without its data: each copy is made into a
// temporary that no one sees and kept; a group of them is made durable with
// one flush of the file system, and only then are they given their names, in
// the order they were made. A name never replaces anything. A move across
// file systems is such a copy whose source is removed once its name, too,
// is on disk.
//
// Each copy and move carries the caller's number for it (`item`), by which
// a failed commit tells which one was not done.
//
// On Windows each copy is flushed (FlushFileBuffers) and named at once, and
// each rename is written through: nothing waits, and Commit has nothing to do.
class DurableTransfers
{
public:
    // `folder` is the destination folder, opened now: a flush then also
    // reports a write error of the time since, which another program may
    // have been told of first.
    explicit DurableTransfers(const std::string& folder);
    // Copies still waiting for their names are dropped, and leave nothing.
    ~DurableTransfers();
    DurableTransfers(const DurableTransfers&) = delete;
    DurableTransfers& operator=(const DurableTransfers&) = delete;

    // Copies `from` (a regular file; a final symbolic link is not followed),
    // its data, permission bits and modification time, to wait for the name
    // `to` in the group. False, with the reason for LastErrorText(), when it
    // cannot: something stands at `to`, or another copy of the group waits
    // for that name; nothing is left behind.
    // With `digest`, the bytes are hashed into it as they are copied.
    bool Copy(const std::string& from, const std::string& to, std::size_t item, Sha256* digest = nullptr);

    // Like Copy, for data that is not a file of its own (an archive's
    // entry): a new file of the bytes `read` gives, called until it gives
    // 0, with the modification time `modified` (seconds since 1970) and the
    // permission bits of any new file. `read` fills up to `size` bytes of
    // `buffer` and returns the count; a negative count is a read error,
    // whose reason `read` has set first (SetLastErrorText): the copy fails
    // with it, and nothing is left behind.
    bool CopyStream(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read, std::int64_t modified,
                    const std::string& to, std::size_t item);

    // Moves `from` to `to`: renamed at once when both lie on one file
    // system, else copied like Copy, the source then being removed by the
    // first Commit or Flush after its copy got its name. False when it
    // cannot (nothing changed). A rename must not overtake the copies still
    // waiting: see MustCommitBeforeMove.
    bool Move(const std::string& from, const std::string& to, std::size_t item);

    // True when copies wait and a Move of `from` would rename it at once:
    // they are to be committed first, so that names come in order.
    bool MustCommitBeforeMove(const std::string& from) const;

    // True when the group is as large as one flush should cover.
    bool GroupFull() const;

    // Makes the waiting copies durable with one flush, then names each in
    // the order made. False when one of them cannot be done: FailedItem()
    // says which, LastErrorText() why; those before it have their names,
    // it and those after it are dropped and leave nothing. When the flush
    // itself fails, that is the first of the group, and no name is given.
    bool Commit();
    std::size_t FailedItem() const;

    // Makes every name given and every rename made so far durable, and then
    // removes the sources of moves whose copies were named. False when the
    // file system cannot confirm it, also for a flush that failed before.
    bool Flush();

    // How many flushes have made everything before them durable: a name
    // given, or a rename made, while the count was n is durable once it is
    // above n. A record of the names (a run's manifest) waits for that.
    std::uint64_t Flushes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
