// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "platform/Sha256.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

// Where a DICOM file's data set starts: after the file meta group (group
// 0002), which exports of one study often write differently; 0 for a file
// without one. `fileStart` holds the file's first bytes.
std::uint64_t DataSetOffset(const std::string& fileStart);

// Whether the files at `a` and `b` hold the same data set, byte for byte,
// whatever their file meta groups.
bool SameDataSet(const std::string& a, const std::string& b);

// What tells two images' bytes apart where they cannot be compared side by
// side (one lies in an archive): the SHA-256 of the whole file, and of its
// data set alone (after the file meta group, see DataSetOffset).
struct ContentDigests
{
    platform::Sha256::Digest file{};
    platform::Sha256::Digest dataSet{};
};

// The digests of images read from archives, by source path.
using DigestsByPath = std::unordered_map<std::string, ContentDigests>;

// Enough of a file's start to hold any file meta group seen in practice.
inline constexpr std::size_t kFileMetaBytes = std::size_t(64) << 10;

// The digests of a whole file held in `bytes`.
ContentDigests DigestBytes(const std::string& bytes);

// The digests of the file at `path`, read once; none when it cannot be read.
std::optional<ContentDigests> DigestFile(const std::string& path);

// A file's SHA-256 and size, as a manifest lists them.
struct FileDigest
{
    std::string sha256; // lower-case hex
    std::uint64_t size = 0;
};

// The SHA-256 of the whole file at `path`, read once; none when it cannot
// be read.
std::optional<FileDigest> DigestWholeFile(const std::string& path);

} // namespace engine
