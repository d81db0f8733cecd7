// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// How a file the manifest lists differs from what the run wrote.
enum class FileChange
{
    Size,       // another size (`size`; the manifest's in `listedSize`)
    Content,    // the listed size, other bytes
    NotAFile,   // a folder, a link or a device stands under its name
    Unreadable, // it cannot be read (`reason` says why)
};

struct ChangedFile
{
    std::string path; // as the system writes paths
    FileChange change = FileChange::Content;
    std::uint64_t size = 0;
    std::uint64_t listedSize = 0;
    std::string reason; // for Unreadable: the system's reason
};

// What a verification of a run's copies found.
struct VerifyReport
{
    // Not empty when the manifest cannot be read, or names a file outside its
    // destination: then nothing was verified.
    std::string error;
    std::size_t verified = 0;         // listed files that are as the run wrote them
    std::vector<std::string> missing; // listed files that are gone, in the manifest's order
    std::vector<ChangedFile> changed; // in the manifest's order
    // Regular, not hidden files of the destination's tree the manifest does
    // not name, sorted by path: another run's, or the user's; no fault.
    std::vector<std::string> notListed;

    bool Passes() const { return error.empty() && missing.empty() && changed.empty(); }
};

} // namespace engine
