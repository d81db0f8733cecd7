// SPDX-License-Identifier: BSD-3-Clause
// libFuzzer harness: arbitrary bytes as the one image file of a real file
// set, through attribute reading, cleaning and naming (Plan). The name must
// be the one the toolkit's parse of the whole file gives: the same with the
// fast header reader turned off.
#include "FuzzSupport.h"

#include "engine/header/FastReaders.h"
#include "engine/RenameJob.h"
#include "engine/RunSettings.h"
#include "fixtures/FixtureBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {

const std::string& FileSet()
{
    static const std::string folder = [] {
        const std::string& scratch = fuzz::ScratchFolder();
        fixtures::WriteSimpleDicomDir(scratch + "/DICOMDIR", {"IMAGES\\IM0"});
        return scratch;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = FileSet();
    fuzz::WriteFile(folder + "/IMAGES/IM0", data, size);

    RunSettings settings;
    settings.m_sourceFolder = folder;
    settings.m_destFolder = folder + "/out";
    settings.m_dicomDirPath = folder + "/DICOMDIR";
    settings.m_useDate = true;

    CRenameJob job;
    job.Plan(settings);
    if (job.Images().size() != 1)
        std::abort(); // the one record must always be there, whatever the file holds
    fuzz::CheckPlan(job, settings.m_sourceFolder, settings.m_destFolder);

    fastreaders::SetEnabled(false);
    CRenameJob whole;
    whole.Plan(settings);
    fastreaders::SetEnabled(true);
    if (whole.Images().size() != 1 || whole.Images()[0].m_destPath != job.Images()[0].m_destPath)
        std::abort();
    return 0;
}
