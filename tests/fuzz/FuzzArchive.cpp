// SPDX-License-Identifier: BSD-3-Clause
// libFuzzer harness: arbitrary bytes as an archive (an ISO 9660 image or a
// zip file) through the archive reader, every entry's data read. The reader
// must never crash, and must give only names of the form it promises: a
// name that is not flagged as climbing out stays inside the archive's root.
#include "engine/source/ArchiveReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {

bool PathInside(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return path.size() < 2 || path[1] != ':' || !letter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ArchiveReader reader;
    std::string error;
    if (!reader.OpenMemory(data, size, error)) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // A small archive may still hold many entries, or inflate to much data:
    // both are bounded, so that a run stays quick.
    constexpr std::size_t kMaxEntries = 10000;
    constexpr std::size_t kMaxBytes = std::size_t(16) << 20;
    ArchiveEntry entry;
    for (std::size_t count = 0; count < kMaxEntries && reader.Next(entry); ++count) {
        if (entry.path.empty() || (!entry.climbsOut && !PathInside(entry.path)))
            std::abort();
        std::string head;
        if (!reader.Read(132, head)) {
            if (reader.Error().empty())
                std::abort();
            continue;
        }
        if (head.size() > 132)
            std::abort();
        std::size_t total = head.size();
        const bool read = reader.ReadRest([&](const char*, std::size_t bytes) {
            total += bytes;
            return total < kMaxBytes;
        });
        if (!read && total < kMaxBytes && reader.Error().empty())
            std::abort(); // a failure that is not the sink's says why
    }
    return 0;
}
