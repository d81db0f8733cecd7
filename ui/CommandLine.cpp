// SPDX-License-Identifier: BSD-3-Clause
#include "CommandLine.h"

#include "dialog/MessageBox.h"
#include "dialog/WinApp.h"
#include "dialog/WinTypes.h"
#include "platform/ConsoleText.h"
#include "res/VersionInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// As vantrel-cli's usage errors.
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "Usage: vantrel [--help] [--version]";

constexpr const char* kAbout = "Open the Vantrel dialog, which copies or moves every image of a DICOM file\n"
                               "set into one folder under a flat, self-describing name:\n"
                               "PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n";

bool IsHelp(const std::string& argument)
{
    // Empty where the system has no such switch; without the check below, an empty argument would
    // equal it and show the help.
    const std::string helpSwitch = platform::SystemHelpSwitch();
    return argument == "--help" || argument == "-h" || (!helpSwitch.empty() && argument == helpSwitch);
}

// The problem is worded without a capital or a full stop, since RefuseCommandLine adds both for
// the error box.
CommandLineRequest Refusal(std::string problem)
{
    return CommandLineRequest{CommandLineRequest::Refused, std::move(problem)};
}

} // namespace

// The first argument that settles the matter ends the reading: "--help --bogus" shows the help,
// "--bogus --help" is refused. The dialog opens only when nothing but toolkit options and "--" was
// given.
CommandLineRequest ReadCommandLine(int argc, char** argv)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded) {
            // Whatever follows is no longer an option, so "-- --help" is refused as an unexpected
            // argument, while "--" alone still opens the dialog.
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (IsHelp(argument))
                return CommandLineRequest{CommandLineRequest::ShowHelp, std::string()};
            if (argument == "--version" || argument == "-V")
                return CommandLineRequest{CommandLineRequest::ShowVersion, std::string()};
            // Negative means a missing value, 0 that the option is not the toolkit's, and a
            // positive count includes the option itself.
            const int taken = ToolkitOptionArguments(argc, argv, i);
            if (taken < 0)
                return Refusal("option '" + argument + "' needs a value");
            if (taken > 0) {
                // The loop adds the last step: with 2 taken at i = 1, i becomes 2 here and reading
                // goes on at 3.
                i += taken - 1;
                continue;
            }
            // A lone "-" is not an option and falls through to the refusal below.
            if (argument.size() > 1 && argument[0] == '-')
                return Refusal("unknown option '" + argument + "'");
        }
        // The dialog takes no folder or file: it asks for them itself.
        return Refusal("unexpected argument '" + argument + "'");
    }
    return CommandLineRequest{};
}

std::string HelpText()
{
    std::string text = std::string(kUsage) + "\n" + kAbout + "\n  -h, --help     show this help and exit\n";
    // Padding to 15 characters lines the text up with the other rows: "/?" gets 13 spaces.
    if (const std::string helpSwitch = platform::SystemHelpSwitch(); !helpSwitch.empty())
        text += "  " + helpSwitch + std::string(15 - helpSwitch.size(), ' ') + "the same as --help\n";
    text += "  -V, --version  show the version and exit\n\n";
    text += ToolkitOptionsHelp();
    return text + "vantrel-cli renames file sets without a window.\n";
}

int RefuseCommandLine(const std::string& problem, bool toStandardError)
{
    if (toStandardError) {
        platform::WriteText(stderr,
                            "vantrel: " + problem + "\n" + kUsage + "\nTry 'vantrel --help' for more information.\n");
        std::fflush(stderr);
        return kExitUsage;
    }
    // Started from the desktop, where nobody reads standard error.
    std::string sentence = problem + ".";
    // The full stop added above means there is a first character even for an empty problem. The
    // cast is needed because toupper is undefined for negative char values.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    AfxMessageBox(sentence, win::MB_OK | win::MB_ICONERROR, nullptr, kUsage);
    return kExitUsage;
}

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    const CommandLineRequest request = ReadCommandLine(argc, argv);
    if (request.kind == CommandLineRequest::OpenDialog)
        return std::nullopt;
    // Reached only when there is something to say, and done before standard error is asked about
    // or any text is written.
    platform::UseParentConsole();
    if (request.kind == CommandLineRequest::Refused)
        return RefuseCommandLine(request.problem, platform::HasStandardError());
    const std::string text = request.kind == CommandLineRequest::ShowHelp
                                 ? HelpText()
                                 : std::string("vantrel ") + VersionInfo::kProductVersion + "\n";
    platform::WriteText(stdout, text);
    // Output is buffered, so a failed write may show only at the flush; the exit status then
    // reports it.
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
