// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Small helpers shared by the engine suites.

#include "engine/RenameJob.h"
#include "fixtures/FileChecks.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/RecordingFeedback.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
// Windows' mkdir takes no mode; the tests' paths are UTF-8.
inline int mkdir(const char* path, int)
{
    return ::_wmkdir(std::filesystem::u8path(path).c_str());
}
#endif

namespace enginetest {

inline RunSettings Settings(const std::string& source, const std::string& dest, bool useDate = false,
                            bool deleteSource = false)
{
    RunSettings settings;
    settings.m_sourceFolder = source;
    settings.m_destFolder = dest;
    settings.m_dicomDirPath = source + "/DICOMDIR";
    settings.m_useDate = useDate;
    settings.m_deleteSource = deleteSource;
    return settings;
}

// `name` as it stands on disk: on POSIX a leading "." (an empty patient
// name) becomes "_", so that the file is not hidden; Windows shows such
// names and keeps them.
inline std::string Shown(std::string name)
{
#ifndef _WIN32
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
#endif
    return name;
}

inline std::string BaseName(const std::string& path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output name of every record, in record order ("" for a record never named).
inline std::vector<std::string> DestNames(const CRenameJob& job)
{
    std::vector<std::string> names;
    for (const auto& image : job.Images())
        names.push_back(image.m_destPath.empty() ? std::string() : BaseName(image.m_destPath));
    return names;
}

// The output name of every transfer a plan holds, in order.
inline std::vector<std::string> DestNames(const engine::RunPlan& plan)
{
    std::vector<std::string> names;
    for (const engine::PlannedTransfer& transfer : plan.transfers)
        names.push_back(transfer.destPath.empty() ? std::string() : BaseName(transfer.destPath));
    return names;
}

inline std::vector<std::string> Entries(const CRenameJob& job)
{
    std::vector<std::string> entries;
    for (const auto& entry : job.SourceEntries())
        entries.push_back(entry);
    return entries;
}

using fixtures::Exists;
#ifndef _WIN32
using fixtures::Mode;
#endif

// Switches LC_ALL for the lifetime of the object.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
#ifdef _WIN32
        // Windows' C runtime (msvcrt) has no UTF-8 locale. Names never depend
        // on the locale, so there the C locale stands in for C.UTF-8.
        if (std::string(name) == "C.UTF-8")
            name = "C";
#endif
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const
    {
        return m_ok;
    }

private:
    std::string m_previous;
    bool m_ok = false;
};

inline fixtures::ImageHeader Img(const char* series, const char* instance)
{
    fixtures::ImageHeader header;
    header.seriesNumber = series ? std::optional<std::string>(series) : std::nullopt;
    header.instanceNumber = instance ? std::optional<std::string>(instance) : std::nullopt;
    return header;
}

} // namespace enginetest
