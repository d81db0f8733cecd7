// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Manifest.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Writes a run's manifest as the run goes, so that it never lists a name
// that a power cut could still take away: each line waits until the file
// system flush after the one that made its name has happened, then goes to
// the manifest, which is flushed too. At most the lines of the names given
// since the last flush are missing after a crash.
class ManifestWriter
{
public:
    // Makes the manifest at `path` with its header line; false, with
    // `error`, when it cannot (anything already at `path` included: a
    // manifest is never overwritten).
    bool Open(const std::string& path, const ManifestHeader& header, std::string& error);
    bool IsOpen() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    // A line whose name became visible when `flushes` file system flushes
    // had happened.
    void Add(std::string line, std::uint64_t flushes);
    // An image's line; its digest also goes into FILE.sha256 at the end.
    void AddImage(const ManifestImage& image, std::uint64_t flushes);

    // `flushes` flushes have happened: the lines of names made before the
    // last of them are durable now, and are written. False when the
    // manifest cannot be written (the error is LastError()).
    bool Advance(std::uint64_t flushes);

    // Everything is durable: writes the remaining lines, the end line (how
    // the run ended) and FILE.sha256 beside the manifest.
    bool Finish(const std::string& how);

    const std::string& LastError() const { return m_error; }

private:
    bool Append(const std::string& text);

    std::string m_path;
    std::vector<std::pair<std::uint64_t, std::string>> m_waiting; // lines, by the flush count they wait past
    std::string m_sums;                                           // FILE.sha256's lines
    std::string m_error;
};

} // namespace engine
