// SPDX-License-Identifier: BSD-3-Clause
#include "CliOptions.h"

#include "ExitStatus.h"

#include "platform/ConsoleText.h"

#include <algorithm>
#include <vector>

namespace {

// Every option, declared once: the parser and the help are made from this.
struct OptionDeclaration
{
    char shortName;
    const char* longName;
    bool CliOptions::*flag;
    const char* help;
    // For an option that does harm when given by mistake: what it does, as
    // the reason it is taken only as its whole long name. Its short name and
    // the beginnings of its long name are then refused, naming it, so that
    // no slip of a key or of the letter case (-D for -d) can reach it.
    const char* inFullOnlyBecauseIt = nullptr;
};

const OptionDeclaration kOptions[] = {
    {'d', "date", &CliOptions::useDate, "put the series date (YYYY-MM-DD) into each name"},
    {'D', "delete-source", &CliOptions::deleteSource,
     "move the images, then delete the DICOMDIR and the emptied files and folders they came from",
     "deletes the source files"},
    {'n', "dry-run", &CliOptions::dryRun,
     "change nothing; print each source path, a TAB and its destination path, and warn about destinations "
     "that are already taken, names too long for the destination, and a destination folder that is missing, "
     "not a folder, not writable or short of space for the copies"},
    {'v', "verbose", &CliOptions::verbose,
     "also show the DICOM toolkit's own messages about the files it reads and, when standard error is not a "
     "terminal, a line per image"},
    {'h', "help", &CliOptions::showHelp, "show this help and exit"},
    {'V', "version", &CliOptions::showVersion, "show the version and exit"},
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

namespace {

const OptionDeclaration* FindShort(char name)
{
    for (const OptionDeclaration& declared : kOptions)
        if (declared.shortName == name)
            return &declared;
    return nullptr;
}

// The refusal of `given`, a short name or a beginning of the long name of
// `option`, which is taken only as its whole long name.
std::string NotInFull(const std::string& given, const OptionDeclaration& option)
{
    return "option '" + given + "' is not accepted: --" + option.longName + " " + option.inFullOnlyBecauseIt +
           ", so it must be spelled out in full";
}

// The option that `name` (the text after "--", without any "=value") names:
// its whole long name, or a beginning that only one long name has. Sets
// `error` when there is none, or more than one, or when the one it begins
// is taken only in full.
const OptionDeclaration* FindLong(const std::string& name, std::string& error)
{
    std::vector<const OptionDeclaration*> candidates;
    for (const OptionDeclaration& declared : kOptions) {
        if (name == declared.longName)
            return &declared;
        if (!name.empty() && std::string(declared.longName).compare(0, name.size(), name) == 0)
            candidates.push_back(&declared);
    }
    if (candidates.size() == 1 && !candidates.front()->inFullOnlyBecauseIt)
        return candidates.front();
    if (candidates.size() == 1) {
        error = NotInFull("--" + name, *candidates.front());
    } else if (candidates.empty()) {
        error = "unknown option '--" + name + "'";
    } else {
        error = "option '--" + name + "' is ambiguous; possibilities:";
        for (const OptionDeclaration* candidate : candidates)
            error += std::string(" '--") + candidate->longName + "'";
    }
    return nullptr;
}

// One argument that starts with "-" (and is more than "-"): a long option,
// or one or more short ones together ("-dn").
bool TakeOption(const std::string& argument, CliOptions& options, std::string& error)
{
    if (argument.compare(0, 2, "--") == 0) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionDeclaration* found = FindLong(name, error);
        if (!found)
            return false;
        if (equals != std::string::npos) {
            error = std::string("option '--") + found->longName + "' takes no value";
            return false;
        }
        options.*(found->flag) = true;
        return true;
    }
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const OptionDeclaration* found = FindShort(argument[i]);
        if (!found) {
            error = std::string("unknown option '-") + argument[i] + "'";
            return false;
        }
        if (found->inFullOnlyBecauseIt) {
            error = NotInFull(std::string("-") + argument[i], *found);
            return false;
        }
        options.*(found->flag) = true;
    }
    return true;
}

} // namespace

bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error)
{
    // Options may stand anywhere among the folders, as with GNU tools; "--"
    // ends them, so that a folder may begin with "-". Nothing depends on the
    // environment (POSIXLY_CORRECT) or on the C library's getopt.
    options = CliOptions{};
    std::vector<std::string> folders;
    bool optionsEnded = false;
    const std::string helpSwitch = platform::SystemHelpSwitch();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (!optionsEnded && !helpSwitch.empty() && argument == helpSwitch) {
                options.showHelp = true;
                continue;
            }
            folders.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (!TakeOption(argument, options, error)) {
            return false;
        }
    }
    if (options.showHelp || options.showVersion)
        return true;

    if (folders.empty()) {
        error = "missing SOURCE folder";
        return false;
    }
    if (folders.size() > 2) {
        error = "unexpected argument '" + folders[2] + "'";
        return false;
    }
    options.source = folders[0];
    options.destination = folders.size() == 2 ? folders[1] : options.source;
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
        usage += std::string(" [--") + declared.longName + "]";
    usage += " SOURCE [DESTINATION]\n";
    if (!full)
        return usage + "Try '" + program + " --help' for more information.\n";

    usage += "Copy or move every image of a DICOM file set into one folder under a flat,\n"
             "self-describing name: PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n"
             "\n"
             "SOURCE must hold the file set's DICOMDIR. DESTINATION defaults to SOURCE, in\n"
             "which case the images are renamed in place (moved). Options may stand anywhere\n"
             "among the folders; '--' ends them.\n"
             "\n";
    for (const OptionDeclaration& declared : kOptions) {
        // An option taken only in full shows no short name, and says so.
        std::string lead = declared.inFullOnlyBecauseIt
                               ? std::string("      --") + declared.longName
                               : std::string("  -") + declared.shortName + ", --" + declared.longName;
        lead.resize(std::max(kHelpColumn, lead.size() + 2), ' ');
        std::string help = declared.help;
        if (declared.inFullOnlyBecauseIt)
            help +=
                std::string("; taken only when spelled out in full, never as -") + declared.shortName + " or shortened";
        usage += Wrap(lead, help, kHelpColumn);
    }
    if (const std::string helpSwitch = platform::SystemHelpSwitch(); !helpSwitch.empty())
        usage += Wrap(("  " + helpSwitch).append(kHelpColumn - 2 - helpSwitch.size(), ' '), "the same as --help",
                      kHelpColumn);
    usage += "\n"
             "Existing files are never overwritten.\n"
             "\n"
             "Exit status:\n";
    for (const ExitStatusHelp& status : kExitStatusHelp) {
        const std::string lead = "  " + std::to_string(static_cast<int>(status.status)) + "  ";
        usage += Wrap(lead, status.meaning, lead.size());
    }
    return usage;
}
