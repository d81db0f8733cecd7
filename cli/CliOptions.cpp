// SPDX-License-Identifier: BSD-3-Clause
#include "CliOptions.h"

#include "ExitStatus.h"

#include "engine/RenameService.h"

#include "platform/ConsoleText.h"
#include "platform/PathJoin.h"

#include <algorithm>
#include <vector>

namespace {

// Every option, declared once: the parser and the help are made from this.
struct OptionDeclaration
{
    char shortName; // 0: none
    // Held without the leading dashes, since FindLong compares it with the text after "--" and the
    // help adds the dashes itself.
    const char* longName;
    // Exactly one of flag and value is set in each entry. TakeOption tests value first and
    // otherwise writes through flag, so an entry with neither would dereference a null member
    // pointer.
    bool CliOptions::*flag;         // a switch sets this
    std::string CliOptions::*value; // an option with a value stores it here
    // Must be set wherever value is: CliUsage appends it to a string without a test for null.
    const char* valueName;          // how the help names the value
    // Written without line breaks, which Wrap puts in at spaces, and without a final full stop,
    // because CliUsage may append a "; taken only when ..." clause.
    const char* help;
    // For an option that does harm when given by mistake: what it does, as
    // the reason it is taken only as its whole long name. Its short name and
    // the beginnings of its long name are then refused, naming it, so that
    // no slip of a key or of the letter case (-D for -d) can reach it.
    const char* inFullOnlyBecauseIt = nullptr;
};

// The order here is the order of the help and of the candidates in an "ambiguous" message. A new
// entry can make a shortened name that worked before ambiguous: "--verb" is enough for verbose
// only because verify and version differ from it at the fourth letter. A new entry also shows up
// in the first usage line unless CliUsage excludes it, and is refused with --undo unless
// CheckUndoOptions allows it.
const OptionDeclaration kOptions[] = {
    {'d', "date", &CliOptions::useDate, nullptr, nullptr, "put the series date (YYYY-MM-DD) into each name"},
    {'D', "delete-source", &CliOptions::deleteSource, nullptr, nullptr,
     "move the images, then delete the DICOMDIR and the emptied files and folders they came from (after a scan: "
     "only the folders the images leave empty, never a DICOMDIR)",
     "deletes the source files"},
    {'n', "dry-run", &CliOptions::dryRun, nullptr, nullptr,
     "change nothing; print each source path, a TAB and its destination path, and warn about destinations "
     "that are already taken, names too long for the destination, and a destination folder that is missing, "
     "not a folder, not writable or short of space for the copies; also warn of DICOM files the DICOMDIR does "
     "not list and of records whose SOP Instance UID is not their file's"},
    {0, "source", nullptr, &CliOptions::sourceMode, "MODE",
     "where the images come from: 'dicomdir' (the default) takes those the DICOMDIR lists, and checks it "
     "against the folder as --dry-run does; 'scan' ignores any DICOMDIR and takes every DICOM file in the "
     "folder's tree; 'auto' takes the DICOMDIR's when it is readable and every file it lists is found, and "
     "scans otherwise"},
    {0, "on-collision", nullptr, &CliOptions::onCollision, "POLICY",
     "what a name that two images would share, or that a file in the destination has, does: 'stop' (the "
     "default) keeps the run from starting; 'suffix' skips duplicates as --skip-identical does and gives every "
     "other image of such a name '_' and 6 characters made from its SOP Instance UID before the extension"},
    {0, "name-pattern", nullptr, &CliOptions::namePattern, "PATTERN",
     "name each image, and the folders it goes into inside the destination, by PATTERN (see Name patterns "
     "below); not with --date, since the pattern says whether a date is in the name"},
    {0, "patient-token", nullptr, &CliOptions::patientToken, "KIND",
     "put a token in place of the patient's name, and no name, ID or birth date of a patient into any name, "
     "folder or message: 'hash' is a keyed hash of the Patient ID (10 characters), the same for the same "
     "patient wherever the key is; 'seq' numbers the patients P001, P002, ... and keeps the numbers in "
     "--patient-map. The files' headers still hold the patient's data: this does not anonymise them"},
    {0, "patient-key", nullptr, &CliOptions::patientKey, "FILE",
     "with --patient-token=hash: the key (32 bytes, readable by its owner only) instead of the user's own, "
     "which is made on first use in the user's configuration folder"},
    {0, "patient-map", nullptr, &CliOptions::patientMap, "FILE",
     "with --patient-token=seq (and required there): the file that maps each Patient ID to its number, read "
     "and extended, never overwritten; readable by its owner only, and outside the destination"},
    {0, "manifest", nullptr, &CliOptions::manifest, "FILE",
     "write FILE, a record of the run as JSON Lines (each image's source, destination, size, SHA-256, SOP "
     "Instance UID and what was done; the folders made and removed), and FILE.sha256 for sha256sum -c in the "
     "destination; FILE must not exist, and lies outside the sources and the destination"},
    {'t', "target-directory", nullptr, &CliOptions::targetDirectory, "DEST",
     "put the images of every SOURCE given (folders, disc images, zips) into DEST, in one run"},
    {0, "skip-identical", &CliOptions::skipIdentical, nullptr, nullptr,
     "skip an image whose SOP Instance UID and data (after the file meta header) are already in the "
     "destination, or come earlier in the run, and count it; the same UID with other data stops the run "
     "before it starts"},
    {0, "summary", &CliOptions::summary, nullptr, nullptr,
     "end with a line that counts the images (listed, found by scan, transferred, skipped, missing, not "
     "listed, unreadable) even when standard error is not a terminal"},
    {'u', "undo", nullptr, &CliOptions::undo, "MANIFEST",
     "undo the run that MANIFEST (written by --manifest) records: put its moved images back, delete its copies "
     "whose sources are there unchanged, restore the DICOMDIRs it deleted and remove the folders it made once "
     "they are empty; every file is checked first, and nothing is done when one is missing, changed or in the "
     "way. Takes no folders; with --dry-run, prints the steps instead (see Undo below)",
     "moves and deletes the files a run transferred"},
    {'f', "force", &CliOptions::force, nullptr, nullptr,
     "with --undo: undo the images that still match although others are missing, changed or in the way, and "
     "leave those; a copy whose source is gone or changed is always kept",
     "undoes a run whose files have changed"},
    {'v', "verbose", &CliOptions::verbose, nullptr, nullptr,
     "also show the DICOM toolkit's own messages about the files it reads and, when standard error is not a "
     "terminal, a line per image"},
    {0, "verify", nullptr, &CliOptions::verifyManifest, "MANIFEST",
     "change nothing; reread every file that a run's manifest lists in its destination and compare its size and "
     "SHA-256 with the manifest's; name each file missing or changed, note the destination's files it does not "
     "list, and count them. Takes no folders: the manifest names the destination"},
    {'h', "help", &CliOptions::showHelp, nullptr, nullptr, "show this help and exit"},
    {'V', "version", &CliOptions::showVersion, nullptr, nullptr, "show the version and exit"},
};

// The column where the help texts start. A longer lead pushes only its own first line to the
// right: "      --on-collision=POLICY" is 27 characters, so its text starts after 29, while the
// lines below it still start after 24.
constexpr std::size_t kHelpColumn = 24;
// Counted in bytes, which equals columns only for ASCII text. A single word too long for the width
// is not split and runs past it.
constexpr std::size_t kLineWidth = 78;

// `text` broken into lines of at most kLineWidth columns, the first starting
// after `lead`, the others indented to `indent`.
std::string Wrap(std::string lead, const std::string& text, std::size_t indent)
{
    // Finished lines collect in `out`, and `line` is the one being filled. The last line is added
    // after the loop, so an empty text still gives the lead and a line end.
    std::string out;
    std::string line = std::move(lead);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        // The last word has no space after it. With `end` at the text's size, `start` becomes one
        // more than the size and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // False for a line that is only indentation and for a lead that ends in padding. The next
        // word then follows directly, with no extra space and no line break before it, so even an
        // overlong word cannot leave an empty line behind.
        const bool lineHasWords = line.size() > indent && line.back() != ' ';
        // The 1 is the space before the word. After 70 characters a word of 7 still fits (70 + 1 +
        // 7 = 78), and one of 8 starts the next line.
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

// Matches by exact letter case, so 'd' and 'D' are different options. The first entry wins, so a
// short name used twice in the table would hide the later entry.
const OptionDeclaration* FindShort(char name)
{
    for (const OptionDeclaration& declared : kOptions)
        if (declared.shortName != 0 && declared.shortName == name)
            return &declared;
    return nullptr;
}

// The refusal of `given`, a short name or a beginning of the long name of
// `option`, which is taken only as its whole long name.
std::string NotInFull(const std::string& given, const OptionDeclaration& option)
{
    // Callers check that inFullOnlyBecauseIt is set, since it is appended here as text. `given`
    // comes with its dashes: "-D" gives "option '-D' is not accepted: --delete-source deletes the
    // source files, so it must be spelled out in full".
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
        // A whole name returns at once, before the candidates are judged. That is how an option
        // taken only in full is accepted, and it would also let a name win that is the beginning
        // of a longer one.
        if (name == declared.longName)
            return &declared;
        // An empty name, as in "--=x", would count as the beginning of every option. It is kept
        // out here and so ends as an unknown option rather than an ambiguous one.
        if (!name.empty() && std::string(declared.longName).compare(0, name.size(), name) == 0)
            candidates.push_back(&declared);
    }
    if (candidates.size() == 1 && !candidates.front()->inFullOnlyBecauseIt)
        return candidates.front();
    // The beginning is unique but the option is taken only in full: "--del" can mean nothing but
    // delete-source and is still refused, with the full name in the message.
    if (candidates.size() == 1) {
        error = NotInFull("--" + name, *candidates.front());
    } else if (candidates.empty()) {
        error = "unknown option '--" + name + "'";
    } else {
        // "--ver" lists verbose, verify and version. Options taken only in full are listed too, so
        // "--d" names date, delete-source and dry-run.
        error = "option '--" + name + "' is ambiguous; possibilities:";
        for (const OptionDeclaration* candidate : candidates)
            error += std::string(" '--") + candidate->longName + "'";
    }
    return nullptr;
}

// One argument that starts with "-" (and is more than "-"): a long option,
// or one or more short ones together ("-dn"). An option that takes a value
// takes it after "=" ("--source=scan"), or joined to its short name
// ("-tDEST"), or as the next argument, which `next` then gives (null when
// there is none); `usedNext` tells whether it was.
bool TakeOption(const std::string& argument, const char* next, bool& usedNext, CliOptions& options, std::string& error)
{
    usedNext = false;
    // `joined` is null when no value was attached to the option, which is not the same as an
    // attached but empty one: "--source=" is refused and does not reach for the next argument.
    // `given` only serves the message.
    auto takeValue = [&](const OptionDeclaration& option, const std::string& given, const std::string* joined) {
        std::string& value = options.*(option.value);
        if (joined) {
            // Assigned, not appended: when an option is repeated, the later value replaces the
            // earlier one.
            value = *joined;
        } else if (next) {
            // Taken whatever it looks like, even with a leading "-": "-t -n" makes "-n" the target
            // directory and does not switch on the dry run.
            value = next;
            usedNext = true;
        }
        // No empty value gets past this point, so the later checks can read an empty string as
        // "option not given".
        if (value.empty()) {
            error = "option '" + given + "' needs a value";
            return false;
        }
        return true;
    };
    if (argument.compare(0, 2, "--") == 0) {
        // The first "=" divides name and value, so a value may hold more of them. In
        // "--source=scan" it is at index 8: the name is the 6 characters from index 2, the value
        // all from index 9.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionDeclaration* found = FindLong(name, error);
        if (!found)
            return false;
        if (found->value) {
            // Messages about the value use the whole long name, even when the user typed a
            // shortened one.
            const std::string joined = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
            return takeValue(*found, std::string("--") + found->longName,
                             equals == std::string::npos ? nullptr : &joined);
        }
        // A switch is either given or not. "--dry-run=no" must not pass as a dry run, so a value
        // is an error here.
        if (equals != std::string::npos) {
            error = std::string("option '--") + found->longName + "' takes no value";
            return false;
        }
        // Switches are only ever turned on, so repeating one changes nothing and none can cancel
        // another.
        options.*(found->flag) = true;
        return true;
    }
    // Starts behind the dash. In "-dn" each letter is handled in turn, so switches before a bad
    // letter are already set when the call fails, and the caller gives up on the whole command
    // line.
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const OptionDeclaration* found = FindShort(argument[i]);
        if (!found) {
            error = std::string("unknown option '-") + argument[i] + "'";
            return false;
        }
        // Checked for each letter, so an option taken only in full cannot hide in a group: "-nD"
        // is refused just as "-D" is.
        if (found->inFullOnlyBecauseIt) {
            error = NotInFull(std::string("-") + argument[i], *found);
            return false;
        }
        // An option with a value ends the group. "-ntOUT" is a dry run into "OUT", while "-tn"
        // means a target named "n". An "=" is not cut off here: "-t=OUT" names the folder "=OUT".
        if (found->value) {
            // The rest of the argument, if any, is the value.
            const std::string joined = argument.substr(i + 1);
            // With nothing left behind the letter, null is passed so that the value comes from the
            // next argument.
            return takeValue(*found, std::string("-") + argument[i], joined.empty() ? nullptr : &joined);
        }
        options.*(found->flag) = true;
    }
    return true;
}

// An undo takes its folders from the manifest, and of the other options
// only those that change nothing of what it does.
bool CheckUndoOptions(const CliOptions& options, const std::vector<std::string>& folders, std::string& error)
{
    // Only the first folder is named in the message. A target given with -t is not in this list
    // and is refused by the loop below instead.
    if (!folders.empty()) {
        error = "unexpected argument '" + folders.front() + "' (--undo takes its folders from the manifest)";
        return false;
    }
    for (const OptionDeclaration& declared : kOptions) {
        // Reads every option through the table, by the same rule as the parser: a switch is given
        // when true, a value when not empty.
        const bool given = declared.flag ? options.*(declared.flag) : !(options.*(declared.value)).empty();
        // A list of what is allowed, not of what is forbidden, so an option added to the table is
        // refused with --undo until it is named here. Help and version need no place in it,
        // because ParseCliOptions returns before this call when either is set.
        const bool applies = declared.value == &CliOptions::undo || declared.flag == &CliOptions::force ||
                             declared.flag == &CliOptions::dryRun || declared.flag == &CliOptions::verbose ||
                             declared.flag == &CliOptions::summary;
        // Reports the first offender in table order, which need not be the first on the command
        // line.
        if (given && !applies) {
            error = std::string("option '--") + declared.longName + "' does not go with --undo";
            return false;
        }
    }
    return true;
}

} // namespace

// Works in two stages: the loop sorts the arguments into options and folders, then the checks
// below judge them together, which is why options may follow the folders they apply to. On false,
// `error` has the reason and `options` may be partly filled. The order of the checks matters: help
// and version come first, then undo, then the values and combinations, then verify, and the
// folders last.
bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error)
{
    // Options may stand anywhere among the folders, as with GNU tools; "--"
    // ends them, so that a folder may begin with "-". Nothing depends on the
    // environment (POSIXLY_CORRECT) or on the C library's getopt.
    options = CliOptions{};
    std::vector<std::string> folders;
    bool optionsEnded = false;
    // May be empty, where the platform has no help switch of its own. The test for that below
    // keeps an empty argument from being taken for a request for help.
    const std::string helpSwitch = platform::SystemHelpSwitch();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        // A lone "-" and an empty argument count as folders. The empty one is kept so that it can
        // be refused by name further down instead of silently shifting the folders after it.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // Compared before the argument is stored as a folder, since this switch need not start
            // with "-". After "--" it is an ordinary folder name.
            if (!optionsEnded && !helpSwitch.empty() && argument == helpSwitch) {
                options.showHelp = true;
                continue;
            }
            folders.push_back(argument);
        } else if (argument == "--") {
            // Only the first "--" ends the options. A second one is a folder of that name.
            optionsEnded = true;
        } else {
            bool usedNext = false;
            if (!TakeOption(argument, i + 1 < argc ? argv[i + 1] : nullptr, usedNext, options, error))
                return false;
            // Keeps the options as typed, in their order, without the folders and the "--". A
            // value that was a separate argument follows its option as an entry of its own.
            options.given.push_back(argument);
            // The increment steps over the value, which the loop would otherwise read again as a
            // folder or an option.
            if (usedNext)
                options.given.emplace_back(argv[++i]);
        }
    }
    // Help and version win over wrong combinations and missing folders. They do not win over an
    // option that cannot be parsed: the loop has already failed on it, wherever it stood.
    if (options.showHelp || options.showVersion)
        return true;
    // Comes before the checks of the values, so "--undo=M --source=foo" is told that --source does
    // not go with --undo, not that its mode is invalid.
    if (!options.undo.empty())
        return CheckUndoOptions(options, folders, error);
    if (options.force) {
        error = "--force goes with --undo";
        return false;
    }

    // An empty mode means that the option was not given, and it stays empty here. The names are
    // compared whole and by letter case, so "Scan" is refused.
    if (!options.sourceMode.empty() && options.sourceMode != "dicomdir" && options.sourceMode != "scan" &&
        options.sourceMode != "auto") {
        error = "invalid --source '" + options.sourceMode + "': use 'dicomdir', 'scan' or 'auto'";
        return false;
    }
    if (!options.onCollision.empty() && options.onCollision != "stop" && options.onCollision != "suffix") {
        error = "invalid --on-collision '" + options.onCollision + "': use 'stop' or 'suffix'";
        return false;
    }
    if (!options.patientToken.empty() && options.patientToken != "hash" && options.patientToken != "seq") {
        error = "invalid --patient-token '" + options.patientToken + "': use 'hash' or 'seq'";
        return false;
    }
    // Also refuses a key when no token was asked for at all, so a user who forgot --patient-token
    // does not get a run with patients' names in it.
    if (!options.patientKey.empty() && options.patientToken != "hash") {
        error = "--patient-key goes with --patient-token=hash";
        return false;
    }
    if (options.patientToken == "seq" && options.patientMap.empty()) {
        error = "--patient-token=seq needs --patient-map=FILE, which keeps each patient's number";
        return false;
    }
    // Together with the check above, this makes a map and the 'seq' kind come only as a pair.
    if (!options.patientMap.empty() && options.patientToken != "seq") {
        error = "--patient-map goes with --patient-token=seq";
        return false;
    }
    if (!options.namePattern.empty() && options.useDate) {
        error = "--date is refused with --name-pattern: the pattern says whether a date is in the name";
        return false;
    }
    // A verification is settled before the check for a missing SOURCE, which would otherwise
    // refuse it. Source and destination are not set on this way out.
    if (!options.verifyManifest.empty()) {
        // -t is tested separately because its folder is stored as an option's value and not among
        // `folders`.
        if (!folders.empty() || !options.targetDirectory.empty()) {
            error = "--verify takes no folders: the manifest names the destination";
            return false;
        }
        return true;
    }
    if (folders.empty()) {
        error = "missing SOURCE folder";
        return false;
    }
    const bool targetGiven = !options.targetDirectory.empty();
    // Without -t the second folder is the destination, so a third has no meaning: "a b c" is
    // refused naming "c". With -t any number of sources is taken.
    if (!targetGiven && folders.size() > 2) {
        error = "unexpected argument '" + folders[2] + "' (several sources go with -t DEST)";
        return false;
    }
    options.source = folders[0];
    // "-t OUT a b c" gives source a, further sources b and c, and destination OUT.
    if (targetGiven) {
        options.moreSources.assign(folders.begin() + 1, folders.end());
        options.destination = options.targetDirectory;
    } else {
        // A single folder is source and destination at once, which is the renaming in place that
        // the help describes.
        options.destination = folders.size() == 2 ? folders[1] : options.source;
    }
    // Catches an argument that is there but empty, as a shell passes for a quoted variable that is
    // not set. It differs from a missing SOURCE, where no folder was given at all.
    const bool anyEmpty = std::any_of(folders.begin(), folders.end(), [](const std::string& f) { return f.empty(); });
    if (anyEmpty || options.destination.empty()) {
        error = "a folder name cannot be empty";
        return false;
    }
    return true;
}

// Without `full`, the result is the usage lines and a hint to --help, which suits an error
// message. With it, the descriptions, name patterns, undo steps and exit statuses follow. The
// option lists come from kOptions, so they agree with what the parser accepts.
std::string CliUsage(const char* program, bool full)
{
    std::string usage = std::string("Usage: ") + program;
    std::string options;
    // -t, the verification and the undo have usage lines of their own.
    for (const OptionDeclaration& declared : kOptions)
        if (declared.shortName != 't' && declared.value != &CliOptions::verifyManifest &&
            declared.value != &CliOptions::undo && declared.flag != &CliOptions::force)
            options += std::string(" [--") + declared.longName +
                       (declared.value ? std::string("=") + declared.valueName : "") + "]";
    // The options stand in one long line that is not passed through Wrap, so it runs past
    // kLineWidth.
    usage += options + " SOURCE [DESTINATION]\n";
    usage += std::string("  or:  ") + program + " [OPTION]... -t DEST SOURCE...\n";
    usage += std::string("  or:  ") + program + " --verify=MANIFEST\n";
    usage += std::string("  or:  ") + program + " --undo=MANIFEST [--force] [--dry-run]\n";
    if (!full)
        return usage + "Try '" + program + " --help' for more information.\n";

    // These lines are broken by hand and do not pass through Wrap, so an edit has to keep them
    // within the width itself.
    usage += "Copy or move every image of a DICOM file set into one folder under a flat,\n"
             "self-describing name: PATIENT.MODALITY.STUDY.SERIES.INSTANCE[.DATE].IMA\n"
             "\n"
             "SOURCE must hold the file set's DICOMDIR (unless --source=scan or auto).\n"
             "DESTINATION defaults to SOURCE, in which case the images are renamed in place\n"
             "(moved). SOURCE may also be a disc image (.iso) or a zip file, read as it\n"
             "streams; its images are only copied, so it needs a DESTINATION. With -t, the\n"
             "images of every SOURCE go into DEST in one run, numbered and checked for\n"
             "clashes together; DEST is then none of them. Options may stand anywhere among\n"
             "the folders; '--' ends them.\n"
             "\n";
    for (const OptionDeclaration& declared : kOptions) {
        // An option taken only in full shows no short name, and says so.
        std::string lead = declared.inFullOnlyBecauseIt || declared.shortName == 0
                               ? std::string("      --") + declared.longName
                               : std::string("  -") + declared.shortName + ", --" + declared.longName;
        if (declared.value)
            lead += std::string("=") + declared.valueName;
        // Pads to the help column but leaves at least two spaces behind a long lead. "
        // --source=MODE" is 19 characters and grows to 24. The padding also tells Wrap that the
        // first word needs no space of its own.
        lead.resize(std::max(kHelpColumn, lead.size() + 2), ' ');
        std::string help = declared.help;
        // Every entry with a reason must also have a short name, as delete-source, undo and force
        // do, because the name is written into this sentence.
        if (declared.inFullOnlyBecauseIt)
            help +=
                std::string("; taken only when spelled out in full, never as -") + declared.shortName + " or shortened";
        usage += Wrap(lead, help, kHelpColumn);
    }
    // Two spaces, the switch and the padding add up to kHelpColumn: a switch of 2 characters gets
    // 20 spaces. The subtraction is unsigned, so a switch longer than 22 characters would wrap it
    // round to a huge count.
    if (const std::string helpSwitch = platform::SystemHelpSwitch(); !helpSwitch.empty())
        usage += Wrap(("  " + helpSwitch).append(kHelpColumn - 2 - helpSwitch.size(), ' '), "the same as --help",
                      kHelpColumn);
    // Also broken by hand. The default patterns are asked of RenameService instead of being
    // written out, so the help follows a change made there. The remark on the backslash appears
    // only where it is the path separator.
    usage += "\n"
             "Name patterns:\n"
             "  {Key}           an attribute's value: a DICOM keyword (PatientName,\n"
             "                  SeriesDescription, EchoNumbers, ...) or a tag gggg,eeee;\n"
             "                  cleaned as the default name's parts are\n"
             "  {Key:N}         a number zero-filled to N digits\n"
             "  {SeriesNumber:auto}, {InstanceNumber:auto}\n"
             "                  zero-filled as in the default name: to the run's largest\n"
             "                  series number, to the series' largest instance number\n"
             "  {Key:.N}        the first N characters\n"
             "  {Key:upper}     upper-cased\n"
             "  {Key:date}      a date written YYYY-MM-DD\n"
             "  {A|B|\"text\"}    the first that is not empty ('text' stands for \"text\")\n"
             "  {PatientToken}  the patient's token (with --patient-token)\n"
             "  /               starts a folder" +
             std::string(platform::kPathSeparator == '\\' ? " (so does \\)" : "") +
             "; {{ and }} write a brace;\n"
             "                  anything else is written as it stands\n"
             "Modifiers combine, in the order written: {StudyDescription:upper:.16}.\n"
             "The default name is the pattern\n"
             "  " +
             engine::RenameService::DefaultNamePattern(false) +
             "\n"
             "and, with --date,\n"
             "  " +
             engine::RenameService::DefaultNamePattern(true) +
             "\n"
             "Examples:\n"
             "  --name-pattern='{PatientID}/{StudyDate}-{StudyDescription|\"STUDY\"}/"
             "{SeriesNumber:3}-{SeriesDescription|\"SERIES\"}/{InstanceNumber:4}.dcm'\n"
             "  --on-collision=suffix --name-pattern='{Modality}_{SeriesNumber:auto}_"
             "{InstanceNumber:auto}.dcm'\n"
             "  --patient-token=hash --name-pattern='{PatientToken}/{StudyDate:date}/"
             "{SeriesNumber:3}_{InstanceNumber:4}.dcm'\n"
             "\n"
             "Existing files are never overwritten.\n"
             "\n"
             "Undo:\n"
             "  --undo=MANIFEST reads the sizes and SHA-256 digests the manifest lists of\n"
             "  every file first. An image back at its source already counts as undone, so\n"
             "  an undo that stopped is finished by the same command. Problems go to\n"
             "  standard error, one line each, then a line that counts the images. With\n"
             "  --dry-run each step goes to standard output, fields separated by a TAB:\n"
             "    make-folder FOLDER       a source folder made again\n"
             "    move FILE SOURCE         an image moved back from the destination\n"
             "    restore KEPT DICOMDIR    a DICOMDIR copied back from the run's copy\n"
             "    delete FILE              a copy deleted (its source is unchanged)\n"
             "    remove-folder FOLDER     a folder the run made, left empty\n"
             "\n"
             "Exit status:\n";
    // Each meaning is indented to the width of its own lead, so continuation lines stand under the
    // text: 5 columns for a status of one digit, 6 for one of two.
    for (const ExitStatusHelp& status : kExitStatusHelp) {
        const std::string lead = "  " + std::to_string(static_cast<int>(status.status)) + "  ";
        usage += Wrap(lead, status.meaning, lead.size());
    }
    return usage;
}
