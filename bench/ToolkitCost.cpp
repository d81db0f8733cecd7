// SPDX-License-Identifier: BSD-3-Clause
// vantrel-bench-toolkit: what DCMTK alone costs for a file set, timed in the
// same way a run calls it, so that a run's time can be split into the
// toolkit's part and everything else.
//
//   vantrel-bench-toolkit SOURCE
//
// Prints one line: images, seconds to read the DICOMDIR into its record tree
// (DcmDicomDir, as a run opens it, and freeing it again), seconds for
// loadFile of every image (the arguments a run uses: maximum read length
// 4096, transfer syntax detected), and seconds to read the DICOMDIR flat
// (DcmFileFormat, no tree).
#include "engine/header/DicomDictionary.h"
#include "engine/source/DicomDirTree.h"
#include "platform/PathJoin.h"
#include "engine/source/PathResolve.h"
#include "engine/source/ReferencedFileId.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel-bench-toolkit SOURCE\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    ConfigureDicomLogging(ToolkitMessages::Errors);
    const std::string source = argv[1];
    const std::string dicomDirPath = fileset::FindDicomDir(source);
    if (dicomDirPath.empty() || !IsDicomDictionaryLoaded()) {
        std::fprintf(stderr, "vantrel-bench-toolkit: no DICOMDIR in %s, or no data dictionary\n", argv[1]);
        return 1;
    }

    // The DICOMDIR read flat, as one sequence of items with no tree built:
    // what a check of its structure before the real reading costs.
    auto start = std::chrono::steady_clock::now();
    {
        DcmFileFormat flat;
        flat.loadFile(OFFilename(dicomDirPath.c_str()));
    }
    const double flatSeconds = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    auto dicomDir = std::make_unique<DcmDicomDir>(OFFilename(dicomDirPath.c_str()));
    double dicomDirSeconds = SecondsSince(start);

    std::vector<std::string> paths;
    for (const std::optional<std::string>& id : FourthLevelFileIdsInTree(dicomDir->getRootRecord()))
        if (id)
            paths.push_back(platform::JoinPath(source, fileset::ReferencedFileIdToPath(*id)));
    start = std::chrono::steady_clock::now();
    dicomDir.reset();
    dicomDirSeconds += SecondsSince(start);

    start = std::chrono::steady_clock::now();
    long found = 0;
    for (const std::string& path : paths) {
        DcmFileFormat file;
        file.loadFile(OFFilename(path.c_str()), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
        Sint32 number = 0;
        if (file.getDataset()->findAndGetSint32(DCM_InstanceNumber, number).good())
            ++found;
    }
    const double loadSeconds = SecondsSince(start);
    std::printf("%zu %.6f %.6f %.6f\n", paths.size(), dicomDirSeconds, loadSeconds, flatSeconds);
    return found == static_cast<long>(paths.size()) ? 0 : 1;
}
