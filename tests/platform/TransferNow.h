// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// One copy or move as the run makes it for one image: through the durable
// transfers of the destination folder, named and flushed before it returns.
#include "platform/DurableTransfers.h"

#include <string>

namespace transfertest {

inline std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// False, with the system's reason of the failure kept, when the file did not
// arrive under `to`.
inline bool CopyNow(const std::string& from, const std::string& to)
{
    platform::DurableTransfers transfers(FolderOf(to));
    if (!transfers.Copy(from, to, 0) || !transfers.Commit())
        return false;
    return transfers.Flush();
}

inline bool MoveNow(const std::string& from, const std::string& to)
{
    platform::DurableTransfers transfers(FolderOf(to));
    if (!transfers.Move(from, to, 0) || !transfers.Commit())
        return false;
    return transfers.Flush();
}

} // namespace transfertest
