// SPDX-License-Identifier: BSD-3-Clause
// On Windows a copy is flushed (FlushFileBuffers on its hidden temporary)
// before it is renamed to its name with MOVEFILE_WRITE_THROUGH, and a move
// is a rename written through: each is durable when it returns, so nothing
// waits for a group. Flushing a whole volume at once would need
// administrator rights.
#include "platform/DurableTransfers.h"
#include "win32/CopyAndMove.h"

namespace platform {

struct DurableTransfers::State
{};

DurableTransfers::DurableTransfers(const std::string&) : m_state(std::make_unique<State>())
{
}

DurableTransfers::~DurableTransfers() = default;

bool DurableTransfers::Copy(const std::string& from, const std::string& to, std::size_t)
{
    return CopyFileTo(from, to, true);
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
    return true;
}

std::size_t DurableTransfers::FailedItem() const
{
    return 0;
}

bool DurableTransfers::Flush()
{
    return true;
}

} // namespace platform
