// SPDX-License-Identifier: BSD-3-Clause
#include "CommandLine.h"

#include "platform/ConsoleText.h"
#include "res/VersionInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kHelp = "Usage: vantrel [--help] [--version]\n"
                              "Open the Vantrel dialog, which copies or moves every image of a DICOM file\n"
                              "set into one folder under a flat, self-describing name:\n"
                              "PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n"
                              "\n"
                              "  -h, --help     show this help and exit\n"
                              "  -V, --version  show the version and exit\n"
                              "\n"
                              "The toolkit's own options (such as -platform and -style on Linux) are passed\n"
                              "on. vantrel-cli renames file sets without a window.\n";

bool IsHelp(const std::string& argument)
{
    const std::string helpSwitch = platform::SystemHelpSwitch();
    return argument == "--help" || argument == "-h" || (!helpSwitch.empty() && argument == helpSwitch);
}

} // namespace

std::optional<int> AnswerInformationOption(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        const bool help = IsHelp(argument);
        if (!help && argument != "--version" && argument != "-V")
            continue;
        platform::UseParentConsole();
        const std::string text =
            help ? std::string(kHelp) : std::string("vantrel ") + VersionInfo::kProductVersion + "\n";
        platform::WriteText(stdout, text);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    return std::nullopt;
}
