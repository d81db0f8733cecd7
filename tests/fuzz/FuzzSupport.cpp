// SPDX-License-Identifier: BSD-3-Clause
#include "FuzzSupport.h"

#include "engine/header/DicomDictionary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

using namespace engine;

namespace fuzz {
namespace {

// An atexit handler takes no arguments, so the path waits here for RemoveScratch.
std::string g_scratch;

// libFuzzer ends a bounded run with exit(): the scratch folder goes then.
void RemoveScratch()
{
    // With an error code a failed removal is ignored; an exception leaving an exit handler would
    // end in std::terminate.
    std::error_code error;
    std::filesystem::remove_all(g_scratch, error);
}

[[noreturn]] void Fail(const char* what, const std::string& path)
{
    // The path is printed as a C string, so one with a NUL byte shows only up to it.
    std::fprintf(stderr, "guarantee broken: %s: %s\n", what, path.c_str());
    std::abort();
}

} // namespace

const std::string& ScratchFolder()
{
    // The initializer runs once, at the first call, and also sets up logging and checks the
    // dictionary, so a harness has to come through here before it parses an input.
    static const std::string folder = [] {
        ConfigureDicomLogging(engine::ToolkitMessages::Errors);
        if (!IsDicomDictionaryLoaded()) {
            std::fprintf(stderr, "the DICOM data dictionary is not loaded\n");
            std::exit(1);
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so from here on the pattern is the real path.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        g_scratch = pattern;
        std::atexit(RemoveScratch);
        return pattern;
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CheckPlan(const CRenameJob& job, const std::string& source, const std::string& dest)
{
    for (const auto& image : job.Images()) {
        const std::string& from = image.m_sourcePath;
        // The slash keeps a sibling out: for source "/t/set" the first 7 characters of "/t/set2/x"
        // are "/t/set2", not "/t/set/".
        if (from.compare(0, source.size() + 1, source + "/") != 0)
            Fail("source path outside the source folder", from);
        if (from.find('\0') != std::string::npos)
            Fail("NUL byte in a source path", from);
        // Every component after the folder must be a plain name.
        std::size_t start = source.size() + 1;
        // For source "/t" and path "/t/A/.." start goes 3, 5, 8: the parts are "A" and "..", and 8
        // is past the size of 7.
        while (start <= from.size()) {
            std::size_t end = from.find('/', start);
            if (end == std::string::npos)
                end = from.size();
            const std::string part = from.substr(start, end - start);
            if (part == "." || part == "..")
                Fail("dot component in a source path", from);
            start = end + 1;
        }
        const std::string& to = image.m_destPath;
        if (to.compare(0, dest.size() + 1, dest + "/") != 0)
            Fail("destination outside the destination folder", to);
        const std::string name = to.substr(dest.size() + 1);
        // The size test comes before the compare, since size() - 4 would wrap round for a shorter
        // name.
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
            name == ".." || name.size() < 4 || name.compare(name.size() - 4, 4, ".IMA") != 0)
            Fail("destination name is not one plain entry", to);
    }
}

} // namespace fuzz
