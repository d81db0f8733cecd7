// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ArchiveReader.h"
#include "ImageRecord.h"
#include "ImageSource.h"

#include "engine/RunSettings.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// The images of a disc image or a zip file (the source "folder" of the
// settings), read as the archive streams past: its DICOMDIR's, or a scan's,
// as the source mode asks, named as the same set in a folder would be.
// Each image's source path is the archive's path, a separator and the
// entry's path. An archive that cannot be read whole, or an entry whose name
// leads outside it, refuses the source (WalkResult::refused).
class ArchiveSource final : public ImageSource
{
public:
    WalkResult Walk(const RunSettings& settings) const override;
};

// Whether `path` names an archive to read images from, rather than a folder:
// a regular file (or a link to one).
bool IsArchiveSource(const std::string& path);

// Whether the file at `path` opens as a disc image or a zip, or is named
// like one.
bool LooksLikeArchive(const std::string& path);

// The path of the entry, inside the archive at `archive`, of an image whose
// source path ArchiveSource made.
std::string EntryPathOf(const std::string& archive, const std::string& sourcePath);

// The digests of the images of `images` that come from the archive at
// `archive`, read in one more pass over it.
DigestsByPath DigestArchiveImages(const std::string& archive, const std::vector<const CImageRecord*>& images,
                                  std::string& error);

// One more pass over the archive at `archive`: `take` is called for each
// entry whose path is a key of `wanted`, with the key's value, the reader
// (to read the entry's data) and the entry, in the archive's order; it
// returns false to stop. False, with `error`, when the archive cannot be
// read to its end or `take` stopped.
bool ReadArchiveEntries(const std::string& archive, const std::unordered_map<std::string, std::size_t>& wanted,
                        const std::function<bool(std::size_t, ArchiveReader&, const ArchiveEntry&)>& take,
                        std::string& error);

} // namespace engine
