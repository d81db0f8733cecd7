// SPDX-License-Identifier: BSD-3-Clause
// libFuzzer harness: arbitrary bytes as a file set's DICOMDIR, through the
// whole walk, the reading of the files it names and the naming (Plan). Where
// the engine reads the DICOMDIR's records straight from its bytes, the list
// must be the one the toolkit's own record tree gives.
#include "FuzzSupport.h"

#include "engine/source/DicomDirRecords.h"
#include "engine/source/DicomDirTree.h"
#include "engine/RenameJob.h"
#include "engine/RunSettings.h"
#include "fixtures/FixtureBuilder.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace engine;

namespace {

// pydicom's file set, when installed, so that DICOMDIRs grown from its
// DICOMDIR name files that exist and are read.
const std::string& FileSet()
{
    static const std::string folder = [] {
        const std::string set = fuzz::ScratchFolder() + "/set";
        if (::access(fixtures::kPydicomDicomDirTests, R_OK) == 0)
            fixtures::CopyTree(fixtures::kPydicomDicomDirTests, set);
        else
            ::mkdir(set.c_str(), 0700);
        return set;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = FileSet();
    RunSettings settings;
    settings.m_sourceFolder = folder;
    settings.m_destFolder = folder + "/out";
    settings.m_dicomDirPath = folder + "/DICOMDIR";
    settings.m_useDate = size % 2 == 1;
    fuzz::WriteFile(settings.m_dicomDirPath, data, size);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto direct = FourthLevelFileIdsInBytes(bytes, kMaxDicomDirNesting))
        if (*direct != FourthLevelFileIdsInTree(*ReadDicomDirTree(settings.m_dicomDirPath)))
            std::abort();

    CRenameJob job;
    job.Plan(settings);
    fuzz::CheckPlan(job, settings.m_sourceFolder, settings.m_destFolder);
    return 0;
}
