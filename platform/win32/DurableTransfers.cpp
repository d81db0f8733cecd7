// SPDX-License-Identifier: BSD-3-Clause
// On Windows a copy is flushed (FlushFileBuffers on its hidden temporary)
// before it is renamed to its name with MOVEFILE_WRITE_THROUGH, and a move
// is a rename written through: each is durable when it returns, so nothing
// waits for a group. Flushing a whole volume at once would need
// administrator rights.
#include "platform/DurableTransfers.h"
#include "platform/Sha256.h"
#include "platform/ReadOnlyFile.h"
#include "win32/CopyAndMove.h"

#include <memory>

namespace platform {

struct DurableTransfers::State
{
    // Every name is durable when the call that gave it returns: each Commit
    // and Flush stands for a flush.
    std::uint64_t flushes = 0;
};

DurableTransfers::DurableTransfers(const std::string&) : m_state(std::make_unique<State>())
{
}

DurableTransfers::~DurableTransfers() = default;

bool DurableTransfers::Copy(const std::string& from, const std::string& to, std::size_t, Sha256* digest)
{
    if (!CopyFileTo(from, to, true))
        return false;
    // The system copies without handing the bytes over: the copy, just
    // written and still in memory, is read back for its digest.
    if (!digest)
        return true;
    // One that cannot be read back fails the copy, which stands named: the
    // same run again finds it done.
    ReadOnlyFile copy;
    if (!copy.Open(to))
        return false;
    static constexpr std::size_t kBlock = std::size_t(1) << 17;
    const auto buffer = std::make_unique<char[]>(kBlock);
    for (std::uint64_t offset = 0;;) {
        const std::ptrdiff_t n = copy.ReadAt(offset, buffer.get(), kBlock);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        digest->Update(buffer.get(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool DurableTransfers::CopyStream(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read,
                                  std::int64_t modified, const std::string& to, std::size_t)
{
    return CopyStreamTo(read, modified, to);
}

bool DurableTransfers::Move(const std::string& from, const std::string& to, std::size_t)
{
    return MoveFileTo(from, to);
}

bool DurableTransfers::MustCommitBeforeMove(const std::string&) const
{
    return false;
}

bool DurableTransfers::GroupFull() const
{
    return false;
}

bool DurableTransfers::Commit()
{
    ++m_state->flushes;
    return true;
}

std::size_t DurableTransfers::FailedItem() const
{
    return 0;
}

bool DurableTransfers::Flush()
{
    ++m_state->flushes;
    return true;
}

std::uint64_t DurableTransfers::Flushes() const
{
    return m_state->flushes;
}

} // namespace platform
