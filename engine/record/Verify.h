// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/VerifyReport.h"
#include "record/Manifest.h"

#include <string>

namespace engine {

// Rereads every file of the destination that `manifest` lists as the run's
// work (copied, moved, renamed, or transferred by an earlier run) and
// compares its size and SHA-256 with the manifest's, several files at once;
// lists the destination's other files. `manifestPath` is where the manifest
// was read: it, its FILE.sha256 and the DICOMDIR copies kept beside it are
// the run's own files, not others'. A manifest path that leads outside the
// destination sets `error` and nothing is read.
VerifyReport VerifyManifest(const Manifest& manifest, const std::string& manifestPath);

// The manifest at `path`, read and verified; `error` names the file and
// says what is wrong with it.
VerifyReport VerifyManifestFile(const std::string& path);

} // namespace engine
