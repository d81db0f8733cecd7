// SPDX-License-Identifier: BSD-3-Clause
#pragma once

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

} // namespace platform
