// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The copy and the move of one file on Windows, which the durable transfers
// make for the run: each is on disk when it returns, so nothing waits for a
// group there.
namespace platform {

// Renames and never replaces an existing target, written through. Across
// volumes the file is copied, flushed, and only then removed.
bool MoveFileTo(const std::string& from, const std::string& to);

// Copies the data, the modification time and the read-only attribute. The
// copy is built under a hidden temporary name, flushed, and given the name
// `to` only when complete; with failIfExists an existing `to` is never
// touched.
bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists);

// Writes a new file `to` from what `read` gives (see
// DurableTransfers::CopyStream), built like a copy and never replacing
// anything; its modification time is `modified` (seconds since 1970).
bool CopyStreamTo(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read, std::int64_t modified,
                  const std::string& to);

} // namespace platform
