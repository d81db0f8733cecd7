#include "CliOptions.h"

#include <getopt.h>

bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error)
{
    enum { kHelp = 'h', kVersion = 'V', kDate = 'd', kDelete = 'D', kDryRun = 'n', kVerbose = 'v' };
    static const option longOptions[] = {
        {"date", no_argument, nullptr, kDate},
        {"delete-source", no_argument, nullptr, kDelete},
        {"dry-run", no_argument, nullptr, kDryRun},
        {"verbose", no_argument, nullptr, kVerbose},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };

    options = CliOptions{};
    opterr = 0; // the caller words the error
    optind = 1;
    int option = 0;
    while ((option = getopt_long(argc, argv, "+hVdDnv", longOptions, nullptr)) != -1) {
        switch (option) {
        case kDate: options.useDate = true; break;
        case kDelete: options.deleteSource = true; break;
        case kDryRun: options.dryRun = true; break;
        case kVerbose: options.verbose = true; break;
        case kHelp: options.showHelp = true; break;
        case kVersion: options.showVersion = true; break;
        default:
            if (optopt != 0)
                error = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
            else
                error = std::string("unknown option '") + argv[optind - 1] + "'";
            return false;
        }
    }
    if (options.showHelp || options.showVersion)
        return true;

    const int operands = argc - optind;
    if (operands < 1) {
        error = "missing SOURCE folder";
        return false;
    }
    if (operands > 2) {
        error = std::string("unexpected argument '") + argv[optind + 2] + "'";
        return false;
    }
    options.source = argv[optind];
    options.destination = operands == 2 ? argv[optind + 1] : options.source;
    if (options.source.empty() || options.destination.empty()) {
        error = "a folder name cannot be empty";
        return false;
    }
    return true;
}

std::string CliUsage(const char* program, bool full)
{
    std::string usage = std::string("Usage: ") + program +
                        " [--date] [--delete-source] [--dry-run] SOURCE [DESTINATION]\n";
    if (!full)
        return usage + "Try '" + program + " --help' for more information.\n";
    usage +=
        "Copy or move every image of a DICOM file set into one folder under a flat,\n"
        "self-describing name: PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n"
        "\n"
        "SOURCE must hold the file set's DICOMDIR. DESTINATION defaults to SOURCE, in\n"
        "which case the images are renamed in place (moved).\n"
        "\n"
        "  -d, --date            put the series date (YYYY-MM-DD) into each name\n"
        "  -D, --delete-source   move the images, then delete the DICOMDIR and the\n"
        "                        emptied files and folders they came from\n"
        "  -n, --dry-run         change nothing; print each source path, a TAB and\n"
        "                        its destination path, and warn about destinations\n"
        "                        that are already taken\n"
        "  -v, --verbose         also show the DICOM toolkit's warnings and, when\n"
        "                        standard error is not a terminal, a line per image\n"
        "  -h, --help            show this help and exit\n"
        "  -V, --version         show the version and exit\n"
        "\n"
        "Existing files are never overwritten.\n"
        "\n"
        "Exit status:\n"
        "  0  the run completed (with --delete-source: and every source was removed)\n"
        "  1  the transfer stopped at a file that could not be copied or moved\n"
        "  2  usage error, no DICOMDIR, or no DICOM data dictionary\n"
        "  3  the transfer completed but some sources could not be removed\n"
        "  4  the DICOMDIR names no image (or cannot be read): nothing was changed\n"
        "  5  --dry-run only: some destinations are taken, the run would stop there\n";
    return usage;
}
