// SPDX-License-Identifier: BSD-3-Clause
#include "CliOptions.h"

#include "ExitStatus.h"

#include <getopt.h>

#include <algorithm>
#include <vector>

namespace {

// Every option, declared once: the parser and the help are made from this.
struct OptionDeclaration
{
    char shortName;
    const char* longName;
    bool CliOptions::*flag;
    bool inSynopsis; // shown in the usage line
    const char* help;
};

const OptionDeclaration kOptions[] = {
    {'d', "date", &CliOptions::useDate, true, "put the series date (YYYY-MM-DD) into each name"},
    {'D', "delete-source", &CliOptions::deleteSource, true,
     "move the images, then delete the DICOMDIR and the emptied files and folders they came from"},
    {'n', "dry-run", &CliOptions::dryRun, true,
     "change nothing; print each source path, a TAB and its destination path, and warn about destinations "
     "that are already taken"},
    {'v', "verbose", &CliOptions::verbose, false,
     "also show the DICOM toolkit's warnings and, when standard error is not a terminal, a line per image"},
    {'h', "help", &CliOptions::showHelp, false, "show this help and exit"},
    {'V', "version", &CliOptions::showVersion, false, "show the version and exit"},
};

constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kLineWidth = 78;

// `text` broken into lines of at most kLineWidth columns, the first starting
// after `lead`, the others indented to `indent`.
std::string Wrap(std::string lead, const std::string& text, std::size_t indent)
{
    std::string out;
    std::string line = std::move(lead);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const bool lineHasWords = line.size() > indent && line.back() != ' ';
        if (lineHasWords && line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
        } else if (lineHasWords) {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    return out + line + "\n";
}

} // namespace

bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error)
{
    std::vector<option> longOptions;
    std::string shortOptions = "+"; // stop at the first folder
    for (const OptionDeclaration& declared : kOptions) {
        longOptions.push_back({declared.longName, no_argument, nullptr, declared.shortName});
        shortOptions += declared.shortName;
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    options = CliOptions{};
    opterr = 0; // the caller words the error
    optind = 1;
    int option = 0;
    while ((option = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
        const OptionDeclaration* found = nullptr;
        for (const OptionDeclaration& declared : kOptions)
            if (option == declared.shortName)
                found = &declared;
        if (!found) {
            if (optopt != 0)
                error = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
            else
                error = std::string("unknown option '") + argv[optind - 1] + "'";
            return false;
        }
        options.*(found->flag) = true;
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
    std::string usage = std::string("Usage: ") + program;
    for (const OptionDeclaration& declared : kOptions)
        if (declared.inSynopsis)
            usage += std::string(" [--") + declared.longName + "]";
    usage += " SOURCE [DESTINATION]\n";
    if (!full)
        return usage + "Try '" + program + " --help' for more information.\n";

    usage += "Copy or move every image of a DICOM file set into one folder under a flat,\n"
             "self-describing name: PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n"
             "\n"
             "SOURCE must hold the file set's DICOMDIR. DESTINATION defaults to SOURCE, in\n"
             "which case the images are renamed in place (moved).\n"
             "\n";
    for (const OptionDeclaration& declared : kOptions) {
        std::string lead = std::string("  -") + declared.shortName + ", --" + declared.longName;
        lead.resize(std::max(kHelpColumn, lead.size() + 2), ' ');
        usage += Wrap(lead, declared.help, kHelpColumn);
    }
    usage += "\n"
             "Existing files are never overwritten.\n"
             "\n"
             "Exit status:\n";
    for (const ExitStatusHelp& status : kExitStatusHelp)
        usage += Wrap("  " + std::to_string(static_cast<int>(status.status)) + "  ", status.meaning, 5);
    return usage;
}
