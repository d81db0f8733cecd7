// SPDX-License-Identifier: BSD-3-Clause
// vantrel-bench-memory: how much heap a run keeps per image record, apart
// from the toolkit's record tree of the DICOMDIR.
//
//   vantrel-bench-memory SOURCE
//
// Heap in use (mallinfo2) is read around the steps of a plan of the file set:
// the DICOMDIR tree alone, then the walk and naming of every image. The plan
// frees the tree before it returns, so what stays afterwards is what the run
// keeps: records, names and indices.
// Prints one line: images, tree bytes per image, kept bytes per image, peak
// resident set in KiB.
#include "engine/header/DicomDictionary.h"
#include "engine/RenameJob.h"
#include "engine/source/PathResolve.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>

#include <clocale>
#include <cstdio>

#include <malloc.h>
#include <sys/resource.h>

using namespace engine;

namespace {

long HeapInUse()
{
    return static_cast<long>(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel-bench-memory SOURCE\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    ConfigureDicomLogging(ToolkitMessages::Errors);
    RunSettings settings;
    settings.m_sourceFolder = argv[1];
    settings.m_destFolder = settings.m_sourceFolder + "/renamed";
    settings.m_dicomDirPath = fileset::FindDicomDir(settings.m_sourceFolder);
    if (settings.m_dicomDirPath.empty()) {
        std::fprintf(stderr, "vantrel-bench-memory: no DICOMDIR in %s\n", argv[1]);
        return 1;
    }

    // The toolkit's record tree of the DICOMDIR, as it stands once read.
    const long beforeTree = HeapInUse();
    long treeBytes = 0;
    {
        DcmDicomDir dicomDir(OFFilename(settings.m_dicomDirPath.c_str()));
        treeBytes = HeapInUse() - beforeTree;
    }

    CRenameJob job;
    const long beforePlan = HeapInUse();
    job.Plan(settings);
    const long keptBytes = HeapInUse() - beforePlan;
    const std::size_t images = job.Images().size();

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double perImage = images > 0 ? static_cast<double>(images) : 1.0;
    std::printf("%zu %.0f %.0f %ld\n", images, static_cast<double>(treeBytes) / perImage,
                static_cast<double>(keptBytes) / perImage, usage.ru_maxrss);
    return 0;
}
