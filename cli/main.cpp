// vantrel-cli: the run engine without a window, for scripts and servers.
#include "CliOptions.h"
#include "TerminalFeedback.h"

#include "engine/DicomDictionary.h"
#include "engine/RenameJob.h"
#include "engine/StatusTexts.h"
#include "platform/PathResolve.h"
#include "res/VersionInfo.h"

#include <clocale>
#include <cstdio>
#include <string>

namespace {

enum ExitStatus
{
    kExitOk = 0,
    kExitTransferStopped = 1,
    kExitUsage = 2,
    kExitNotRemoved = 3,
};

const char* ProgramName(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "vantrel-cli";
    const std::size_t slash = path.find_last_of('/');
    return argv0 && slash != std::string::npos ? argv0 + slash + 1 : "vantrel-cli";
}

void PrintPlan(const CRenameJob& job)
{
    for (const auto& image : job.Images())
        std::printf("%s\t%s\n", image->m_sourcePath.c_str(), image->m_destPath.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    const char* program = ProgramName(argc > 0 ? argv[0] : nullptr);

    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), CliUsage(program, false).c_str());
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(CliUsage(program, true).c_str(), stdout);
        return kExitOk;
    }
    if (options.showVersion) {
        std::printf("%s %s\n", program, VersionInfo::kProductVersion);
        return kExitOk;
    }

    ConfigureDicomLogging(options.verbose);
    if (!IsDicomDictionaryLoaded()) {
        std::fprintf(stderr,
                     "%s: the DICOM data dictionary is not loaded, so image headers cannot be read\n"
                     "correctly. Install DCMTK's dictionary (Debian package libdcmtk17) or point\n"
                     "DCMDICTPATH at dicom.dic.\n",
                     program);
        return kExitUsage;
    }

    const std::string dicomDir = platform::FindDicomDir(options.source);
    if (dicomDir.empty()) {
        std::fprintf(stderr, "No DICOMDIR file in the source path.\n");
        return kExitUsage;
    }

    RunSettings settings;
    settings.m_sourceFolder = options.source;
    settings.m_destFolder = options.destination;
    settings.m_dicomDirPath = dicomDir;
    settings.m_useDate = options.useDate;
    settings.m_deleteSource = options.deleteSource;

    CRenameJob job;
    if (options.dryRun) {
        job.Plan(settings);
        PrintPlan(job);
        return kExitOk;
    }

    TerminalFeedback feedback(stderr);
    feedback.ShowStatus(StatusTexts::kWorking);
    job.Run(settings, feedback);
    feedback.Finish();

    if (job.LastTransferOutcome() == TransferOutcome::Stopped)
        return kExitTransferStopped;
    if (job.LastRemovalFailed())
        return kExitNotRemoved;
    return kExitOk;
}
