// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// What both harnesses share: a private scratch folder, quiet toolkit
// diagnostics, and the checks that turn a broken guarantee into a crash that
// libFuzzer records.

#include "engine/RenameJob.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A fresh folder under $TMPDIR (or /tmp), created once per process.
const std::string& ScratchFolder();

// Writes `size` bytes to `path`, replacing what was there.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Aborts when a planned record could read or write outside its folders:
// a source path that leaves `source` or a destination name that is not one
// entry of `dest`.
void CheckPlan(const CRenameJob& job, const std::string& source, const std::string& dest);

} // namespace fuzz
