// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli in-process: its options and exit statuses, called as a
// library with its output caught in files, on real file sets.
#include "ByteSize.h"
#include "CliOptions.h"
#include "CliProgram.h"
#include "ExitStatus.h"

#include "engine/Messages.h"
#include "fixtures/FixtureBuilder.h"
#include "platform/PathJoin.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using fixtures::ListTree;
using fixtures::TempDir;

namespace {

// argv of the arguments, with the program's name first and a null pointer
// after the last, as a C program gets it.
class Argv
{
public:
    // Copies the program's name and the arguments into strings of its own, then builds the pointer
    // array over them. The characters are writable, as a C argv's are, and stay apart from the
    // caller's vector.
    explicit Argv(const std::vector<std::string>& args, const std::string& program = "vantrel-cli") : m_strings{program}
    {
        m_strings.insert(m_strings.end(), args.begin(), args.end());
        // The pointers are taken only after the last string is in place. Growing m_strings moves
        // its elements, and a short string keeps its characters inside the object itself, so a
        // pointer taken earlier could be left dangling.
        for (std::string& text : m_strings)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
    }
    // The closing null pointer is not counted: for {"-n", "in"} this gives 3, the program's name
    // included, while m_pointers holds 4 entries.
    int Count() const { return static_cast<int>(m_strings.size()); }
    // The array and the text it points to belong to this object, so it has to outlive each use of
    // the result.
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    // Points into m_strings, which must therefore not change after construction. A copied Argv
    // would still point at the strings of the first one, so pass it by its Count() and Values()
    // instead.
    std::vector<char*> m_pointers;
};

// What one call of RunProgram left behind. The status is -1 until the program's own return value
// replaces it.
struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

// Takes over the stream: it is closed here and must not be used afterwards. The stream has to be
// open for reading as well as writing.
std::string ReadBack(std::FILE* stream)
{
    // A stream just written to must be flushed or repositioned before it is read; rewinding then
    // makes the reading start at the first byte instead of at the end of the output.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    // Reads in pieces until fread gives 0: an output of 5000 bytes arrives as 4096, then 904. The
    // length is passed to append, so a zero byte in the output does not cut the text short.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, n);
    std::fclose(stream);
    return text;
}

// Runs the program inside the test process, with two files standing in for standard output and
// standard error. The files lie in a temporary folder of their own, apart from the folders under
// test, so they never show up when a test lists its tree.
Result RunProgram(const std::vector<std::string>& args, const std::string& program = "vantrel-cli")
{
    const TempDir capture;
    // Opened for writing and reading, because ReadBack reads through the same stream. Binary mode
    // keeps Windows from turning "\n" into "\r\n", which would break the exact comparisons of the
    // texts.
    std::FILE* out = std::fopen((capture / "out").c_str(), "w+b");
    std::FILE* err = std::fopen((capture / "err").c_str(), "w+b");
    // Throwing ends the calling test as failed, with the folder in the message, before
    // RunCliProgram is handed a null stream.
    if (!out || !err)
        throw std::runtime_error("cannot open the capture files in " + capture.Path());
    Argv argv(args, program);
    Result result;
    result.status = RunCliProgram(argv.Count(), argv.Values(), out, err);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
    return result;
}

// Counts line ends, not pieces of text: "a\nb" gives 1, and an empty text gives 0. Output that
// lacks its last newline therefore counts one line fewer, and the comparison with the expected
// number shows it.
std::size_t LineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

// Sets the two numbers that tell the test images apart; the rest of the header keeps the defaults
// of ImageHeader, so two images of one set differ in nothing else here.
fixtures::ImageHeader Img(const char* series, const char* instance)
{
    fixtures::ImageHeader header;
    header.seriesNumber = std::string(series);
    header.instanceNumber = std::string(instance);
    return header;
}

} // namespace

// The options a command line should give: the switches by their letters
// (d date, D delete-source, n dry-run, v verbose, h help, V version, s
// skip-identical, S summary), then the folders and the source mode.
CliOptions Expected(const std::string& switches, std::string source, std::string destination,
                    std::vector<std::string> moreSources = {}, std::string sourceMode = {},
                    std::string onCollision = {})
{
    // Fields without a parameter or a switch letter, such as verifyManifest, keep their defaults.
    CliOptions options;
    // The search heeds letter case, which keeps 'd' apart from 'D', 'v' from 'V' and 's' from 'S'.
    // The order of the letters does not matter, and a letter not asked for below is ignored
    // without a word, so a typing slip in a case shows only as a failed comparison.
    const auto has = [&](char letter) { return switches.find(letter) != std::string::npos; };
    options.useDate = has('d');
    options.deleteSource = has('D');
    options.dryRun = has('n');
    options.verbose = has('v');
    options.showHelp = has('h');
    options.showVersion = has('V');
    options.skipIdentical = has('s');
    options.summary = has('S');
    options.source = std::move(source);
    options.destination = std::move(destination);
    options.moreSources = std::move(moreSources);
    options.sourceMode = std::move(sourceMode);
    options.onCollision = std::move(onCollision);
    return options;
}

// A command line that must parse, and the options it must give. The label becomes the last part of
// the test's name, so it has to be unique within the suite and made of letters and digits.
struct OptionsCase
{
    const char* label;
    std::vector<std::string> args;
    CliOptions expected;
};

// GoogleTest finds this overload through the namespace of the argument's type, so it must stay
// beside OptionsCase. Without it, a failure would show the parameter as raw bytes instead of its
// label.
inline void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliOptionsParsing : public ::testing::TestWithParam<OptionsCase>
{};

// Calls the parser directly, without running the program, so the folders named in the cases need
// not exist. The options are compared field by field, so that a failure names the one that is
// wrong; a new field of CliOptions needs a line here to be covered.
TEST_P(CliOptionsParsing, TakesOptionsAnywhereAmongTheFolders)
{
    Argv argv(GetParam().args);
    CliOptions options;
    std::string error;
    // A refused command line ends the test here, with the parser's message, instead of adding a
    // row of failed comparisons that say nothing more.
    ASSERT_TRUE(ParseCliOptions(argv.Count(), argv.Values(), options, error)) << error;
    const CliOptions& expected = GetParam().expected;
    EXPECT_EQ(options.useDate, expected.useDate);
    EXPECT_EQ(options.deleteSource, expected.deleteSource);
    EXPECT_EQ(options.dryRun, expected.dryRun);
    EXPECT_EQ(options.verbose, expected.verbose);
    EXPECT_EQ(options.showHelp, expected.showHelp);
    EXPECT_EQ(options.showVersion, expected.showVersion);
    EXPECT_EQ(options.skipIdentical, expected.skipIdentical);
    EXPECT_EQ(options.summary, expected.summary);
    EXPECT_EQ(options.sourceMode, expected.sourceMode);
    EXPECT_EQ(options.onCollision, expected.onCollision);
    // The first folder is the source and further ones go to moreSources: "-t out a b c" gives
    // source "a", moreSources {"b", "c"} and destination "out".
    EXPECT_EQ(options.source, expected.source);
    EXPECT_EQ(options.moreSources, expected.moreSources);
    EXPECT_EQ(options.destination, expected.destination);
}

// Folders and options may mix freely. A single folder serves as both source and destination. A
// long name may be cut to a beginning that fits no other, as "--da" for "--date". After "--"
// nothing is an option any more, so "-in" and "--date" become folders there, and a lone "-" is a
// folder anywhere. With two targets, "-tout" and then "--target-directory=dest", the later one
// counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOptionsParsing,
    ::testing::Values(
        OptionsCase{"FoldersOnly", {"in", "out"}, Expected("", "in", "out")},
        OptionsCase{"DestinationDefaultsToSource", {"in"}, Expected("", "in", "in")},
        OptionsCase{
            "OptionsBeforeBetweenAndAfter", {"--date", "in", "-n", "out", "--verbose"}, Expected("dnv", "in", "out")},
        OptionsCase{"ShortOptionsTogether", {"-dnv", "in"}, Expected("dnv", "in", "in")},
        OptionsCase{"UniqueBeginningOfALongName", {"--da", "--dry", "--verb", "in"}, Expected("dnv", "in", "in")},
        OptionsCase{"DeleteSourceSpelledOutInFull", {"-n", "--delete-source", "in"}, Expected("Dn", "in", "in")},
        OptionsCase{"DoubleDashEndsTheOptions", {"-n", "--", "-in", "--date"}, Expected("n", "-in", "--date")},
        OptionsCase{"LoneDashIsAFolder", {"-", "out"}, Expected("", "-", "out")},
        OptionsCase{"HelpNeedsNoFolder", {"--help"}, Expected("h", "", "")},
        OptionsCase{"VersionNeedsNoFolder", {"-V"}, Expected("V", "", "")},
        OptionsCase{"SeveralSourcesIntoATarget", {"-t", "out", "a", "b", "c"}, Expected("", "a", "out", {"b", "c"})},
        OptionsCase{"TargetJoinedAndAsLongOption",
                    {"a", "-tout", "--target-directory=dest", "b"},
                    Expected("", "a", "dest", {"b"})},
        OptionsCase{"SourceModeSkipAndSummary",
                    {"--source=scan", "--skip-identical", "--summary", "in", "out"},
                    Expected("sS", "in", "out", {}, "scan")},
        OptionsCase{"SourceModeAsNextArgument", {"--source", "auto", "in"}, Expected("", "in", "in", {}, "auto")},
        OptionsCase{"CollisionPolicy", {"--on-collision=suffix", "in"}, Expected("", "in", "in", {}, "", "suffix")}),
    [](const ::testing::TestParamInfo<OptionsCase>& param) { return param.param.label; });

// A command line that must be refused. The error is the parser's bare message; the program's name
// before it and the usage after it are added by the test.
struct OptionErrorCase
{
    const char* label;
    std::vector<std::string> args;
    std::string error;
};

inline void PrintTo(const OptionErrorCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliOptionErrors : public ::testing::TestWithParam<OptionErrorCase>
{};

// Every usage error is the message, then the short usage, and exit status 2.
TEST_P(CliOptionErrors, AreUsageErrors)
{
    Argv argv(GetParam().args);
    CliOptions options;
    std::string error;
    // A failure here does not end the test, so the program run below is still checked and shows
    // whether the parser or the program around it is at fault.
    EXPECT_FALSE(ParseCliOptions(argv.Count(), argv.Values(), options, error));
    EXPECT_EQ(error, GetParam().error);

    // The same arguments once more through the whole program, which shows that the parser's
    // message reaches the user unchanged and sets the exit status.
    const Result result = RunProgram(GetParam().args);
    EXPECT_EQ(result.status, kExitUsage);
    // Standard output stays empty on misuse, so a script that reads the plan from it never takes
    // the usage text for a plan.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vantrel-cli: " + GetParam().error + "\n" + CliUsage("vantrel-cli", false));
}

// The messages are compared whole, so a new wording in the parser needs the same change here.
// "--d" fits three long names and is reported as ambiguous with the three listed; "--del" fits
// only --delete-source and is still refused, with its own message. In a group such as "-dxn" the
// message names the one letter at fault, '-x'. An empty value, as in "--source=", is treated like
// a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOptionErrors,
    ::testing::Values(
        OptionErrorCase{"NoFolder", {}, "missing SOURCE folder"},
        OptionErrorCase{"OnlyOptions", {"-n", "--date"}, "missing SOURCE folder"},
        OptionErrorCase{"UnknownLong", {"in", "--bogus"}, "unknown option '--bogus'"},
        OptionErrorCase{"UnknownShort", {"-x", "in"}, "unknown option '-x'"},
        OptionErrorCase{"UnknownShortAmongOthers", {"-dxn", "in"}, "unknown option '-x'"},
        OptionErrorCase{"ValueGiven", {"--dry-run=yes", "in"}, "option '--dry-run' takes no value"},
        OptionErrorCase{"Ambiguous",
                        {"--d", "in"},
                        "option '--d' is ambiguous; possibilities: '--date' '--delete-source' "
                        "'--dry-run'"},
        // The option that deletes the sources is taken only in full:
        // neither its short name, one key from -d, nor any shortening.
        OptionErrorCase{"DeleteSourceByShortName",
                        {"-D", "in"},
                        "option '-D' is not accepted: --delete-source deletes the source files, so it "
                        "must be spelled out in full"},
        OptionErrorCase{"DeleteSourceAmongShortOptions",
                        {"-nD", "in"},
                        "option '-D' is not accepted: --delete-source deletes the source files, so it "
                        "must be spelled out in full"},
        OptionErrorCase{"DeleteSourceShortened",
                        {"in", "--del"},
                        "option '--del' is not accepted: --delete-source deletes the source files, so "
                        "it must be spelled out in full"},
        OptionErrorCase{"DeleteSourceShortOfItsLastLetter",
                        {"--delete-sourc", "in"},
                        "option '--delete-sourc' is not accepted: --delete-source deletes the source "
                        "files, so it must be spelled out in full"},
        // So are the undo and its force, which move and delete files.
        OptionErrorCase{"UndoByShortName",
                        {"-u", "run.jsonl"},
                        "option '-u' is not accepted: --undo moves and deletes the files a run transferred, so it "
                        "must be spelled out in full"},
        OptionErrorCase{"UndoShortened",
                        {"--und=run.jsonl"},
                        "option '--und' is not accepted: --undo moves and deletes the files a run transferred, so "
                        "it must be spelled out in full"},
        OptionErrorCase{"ForceByShortName",
                        {"--undo=run.jsonl", "-nf"},
                        "option '-f' is not accepted: --force undoes a run whose files have changed, so it must be "
                        "spelled out in full"},
        OptionErrorCase{"ForceShortened",
                        {"--forc", "--undo=run.jsonl"},
                        "option '--forc' is not accepted: --force undoes a run whose files have changed, so it "
                        "must be spelled out in full"},
        OptionErrorCase{"UndoWithoutManifest", {"--undo"}, "option '--undo' needs a value"},
        OptionErrorCase{"UndoWithAFolder",
                        {"--undo=run.jsonl", "in"},
                        "unexpected argument 'in' (--undo takes its folders from the manifest)"},
        OptionErrorCase{
            "UndoWithARunOption", {"--undo=run.jsonl", "--date"}, "option '--date' does not go with --undo"},
        OptionErrorCase{"ForceWithoutUndo", {"--force", "in"}, "--force goes with --undo"},
        // Names keep their letter case.
        OptionErrorCase{"ShortNameInAnotherCase", {"-N", "in"}, "unknown option '-N'"},
        OptionErrorCase{"LongNameInAnotherCase", {"--Delete-Source", "in"}, "unknown option '--Delete-Source'"},
        OptionErrorCase{
            "ThreeFolders", {"in", "out", "more"}, "unexpected argument 'more' (several sources go with -t DEST)"},
        OptionErrorCase{"UnknownSourceMode",
                        {"--source=guess", "in"},
                        "invalid --source 'guess': use 'dicomdir', 'scan' or 'auto'"},
        OptionErrorCase{"TargetWithoutValue", {"in", "-t"}, "option '-t' needs a value"},
        OptionErrorCase{"UnknownCollisionPolicy",
                        {"--on-collision=rename", "in"},
                        "invalid --on-collision 'rename': use 'stop' or 'suffix'"},
        OptionErrorCase{"EmptySourceMode", {"--source=", "in"}, "option '--source' needs a value"},
        OptionErrorCase{"EmptySource", {"", "out"}, "a folder name cannot be empty"},
        OptionErrorCase{"EmptyFolder", {"in", ""}, "a folder name cannot be empty"},
        OptionErrorCase{"VerifyWithAFolder",
                        {"--verify=run.jsonl", "dest"},
                        "--verify takes no folders: the manifest names the destination"},
        OptionErrorCase{"VerifyWithATarget",
                        {"-t", "dest", "--verify=run.jsonl"},
                        "--verify takes no folders: the manifest names the destination"},
        OptionErrorCase{"VerifyWithoutManifest", {"--verify"}, "option '--verify' needs a value"}),
    [](const ::testing::TestParamInfo<OptionErrorCase>& param) { return param.param.label; });

// Asking for help or the version is a success, so the text goes to standard output, where it can
// be piped, and standard error stays empty. The "-h" follows a folder here, which shows that help
// is given even when the command line holds something else. Help prints the full usage (true),
// while misuse prints the short one (false).
TEST(CliProgram, HelpAndVersionGoToStandardOutput)
{
    const Result fullHelp = RunProgram({"out", "-h"});
    EXPECT_EQ(fullHelp.status, kExitOk);
    EXPECT_EQ(fullHelp.out, CliUsage("vantrel-cli", true));
    EXPECT_EQ(fullHelp.err, "");
    const Result version = RunProgram({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    // The version is written out here, so it has to change together with the numbers in
    // VersionInfo.h.
    EXPECT_EQ(version.out, "vantrel-cli 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
}

// The messages name the program as its users type it, however it was
// started: through a folder, a Windows path with either separator, or the
// bare name a shell found on PATH.
TEST(CliProgram, NamesItselfWhateverPathStartedIt)
{
    // The Windows paths are tried on each system the test runs on, so cutting the name out must
    // not depend on the separator of the platform: both '\' and '/' count, and ".exe" is dropped.
    for (const char* program : {"/usr/local/bin/vantrel-cli", "./vantrel-cli", "vantrel-cli",
                                "C:\\Program Files\\Vantrel\\bin\\vantrel-cli.exe", "C:/Vantrel/bin/vantrel-cli.exe"}) {
        const Result version = RunProgram({"--version"}, program);
        EXPECT_EQ(version.out, "vantrel-cli 1.0.0.1\n") << program;
        const Result misuse = RunProgram({"--colour"}, program);
        // rfind with position 0 looks at the very beginning only, which makes it a prefix test: it
        // gives 0 when the text starts with the name and npos otherwise. The rest of the message
        // is left to CliOptionErrors.
        EXPECT_EQ(misuse.err.rfind("vantrel-cli: ", 0), 0u) << program << ": " << misuse.err;
    }
}

// Each exit status of a plan or a run, on a real file set.
struct StatusCase
{
    const char* label;
    // Placed before the two folders, which the test adds itself.
    std::vector<std::string> options;
    bool emptySet;       // a DICOMDIR without records
    bool nestedSet;      // images two folders down, so that the emptied folders stay
    bool firstNameTaken; // the destination holds the first image's name already
    int status;
    // A plan prints one line for each image on standard output, hence 2 for a set of two; a run
    // prints nothing there and reports on standard error.
    std::size_t outLines;
    std::string errEnd; // what standard error ends with; "@" stands for the work folder
};

inline void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliExitStatus : public ::testing::TestWithParam<StatusCase>
{};

// Builds the file set the case asks for, runs the program from "src" to "out" and compares the
// status, the number of output lines and the end of standard error.
TEST_P(CliExitStatus, SaysHowThePlanOrRunEnded)
{
    const StatusCase& c = GetParam();
    TempDir dir;
    // emptySet is looked at first, so nestedSet has no effect when both are set. Both sets with
    // images hold two, which the expected line counts and "file 1/2" rely on.
    if (c.emptySet)
        fixtures::WriteDicomDir(dir / "src/DICOMDIR", {});
    else if (c.nestedSet)
        fixtures::WriteFileSet(dir / "src", {{"DICOM\\SE0\\IM0", Img("1", "1")}, {"DICOM\\SE1\\IM0", Img("2", "1")}});
    else
        fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    // The folder names are UTF-8. u8path says so explicitly; a path built straight from a
    // std::string would be read in the system's code page on Windows.
    std::filesystem::create_directory(std::filesystem::u8path(dir / "out"));
    // This is the name that the first image, Img("1", "1"), is to get in the destination, so the
    // file stands in its way.
    if (c.firstNameTaken)
        fixtures::WriteBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA", "keep me");

    std::vector<std::string> args = c.options;
    args.push_back(dir / "src");
    args.push_back(dir / "out");
    const Result result = RunProgram(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(LineCount(result.out), c.outLines) << result.out;
    std::string errEnd = c.errEnd;
    // Replaces one "@", which is enough because no case holds more. A case with a second one would
    // need a loop, as in CliUndo.
    if (const std::size_t at = errEnd.find('@'); at != std::string::npos)
        errEnd.replace(at, 1, dir.Path());
    // The subtraction below is unsigned: with an error text shorter than the expected end it would
    // wrap round to a huge position and substr would throw. Only the end is compared, because
    // progress lines and file names come before it; an empty errEnd, as in PlanOk, thus matches
    // whatever was printed.
    ASSERT_GE(result.err.size(), errEnd.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - errEnd.size()), errEnd) << result.err;
}

// The same clash ends differently in a plan and in a run: the plan still prints its 2 lines and
// exits with kExitPlanCollides, while the run exits with kExitTransferStopped and prints none. A
// set without images gives kExitNothingToTransfer in both, even with --delete-source. In RunOk the
// last progress line reads 1/2 although two images are transferred.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitStatus,
    ::testing::Values(StatusCase{"PlanOk", {"--dry-run"}, false, false, false, kExitOk, 2, ""},
                      StatusCase{"PlanTaken",
                                 {"-n"},
                                 false,
                                 false,
                                 true,
                                 kExitPlanCollides,
                                 2,
                                 "). A file of this name is already in the destination folder.\n"},
                      StatusCase{"PlanOfNothing",
                                 {"--dry-run"},
                                 true,
                                 false,
                                 false,
                                 kExitNothingToTransfer,
                                 0,
                                 "vantrel-cli: no images found: the DICOMDIR file '@/src/DICOMDIR' lists no image "
                                 "files, or it cannot be read.\nNothing was copied, moved or removed.\n"},
                      StatusCase{"RunOk", {}, false, false, false, kExitOk, 0, "Working... (file 1/2)\n"},
                      StatusCase{"RunThatWouldClash",
                                 {},
                                 false,
                                 false,
                                 true,
                                 kExitTransferStopped,
                                 0,
                                 "). A file of this name is already in the destination folder.\n"},
                      StatusCase{"RunOfNothing",
                                 {"--delete-source"},
                                 true,
                                 false,
                                 false,
                                 kExitNothingToTransfer,
                                 0,
                                 "Working...\nvantrel-cli: no images found: the DICOMDIR file '@/src/DICOMDIR' lists "
                                 "no image files, or it cannot be read.\nNothing was copied, moved or removed.\n"},
                      StatusCase{"SourcesLeft",
                                 {"--delete-source"},
                                 false,
                                 true,
                                 false,
                                 kExitNotRemoved,
                                 0,
                                 "DONE!  Could not remove source files/folders.\n"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return param.param.label; });

// A missing DICOMDIR means that the wrong folder was named, so it counts as misuse; a DICOMDIR
// that is there but lists no images gives kExitNothingToTransfer instead, as CliExitStatus shows.
TEST(CliProgram, SourceWithoutDicomDirIsAUsageError)
{
    TempDir dir;
    const Result result = RunProgram({"--dry-run", dir.Path()});
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vantrel-cli: '" + dir.Path() + "': " + engine::messages::kNoDicomDir + "\n");
    // The refusal must come before anything is written. With a single folder given, the source is
    // also the destination, so a leftover of the program would show in this listing.
    EXPECT_TRUE(ListTree(dir.Path()).empty());

    // A folder of that name is no DICOMDIR, not one that cannot be read.
    std::filesystem::create_directory(std::filesystem::u8path(dir / "DICOMDIR"));
    const Result folder = RunProgram({"--dry-run", dir.Path()});
    EXPECT_EQ(folder.status, kExitUsage);
    EXPECT_EQ(folder.err, "vantrel-cli: '" + dir.Path() + "': " + engine::messages::kNoDicomDir + "\n");
}

// The option that deletes the sources, given by its short name or
// shortened, is refused before anything is read: the set stays whole.
TEST(CliProgram, DeleteSourceNotSpelledOutRemovesNothing)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    const std::vector<std::string> before = ListTree(dir.Path());
    // Each is refused for its own reason: the short name, a beginning of the long name, and the
    // short name behind a valid "-d", where the first letter alone would be accepted.
    for (const char* option : {"-D", "--delete", "-dD"}) {
        const Result result = RunProgram({option, dir / "src"});
        EXPECT_EQ(result.status, kExitUsage) << option;
        // Checked after each option, so a failure names the spelling that let the deletion
        // through.
        EXPECT_EQ(ListTree(dir.Path()), before) << option;
    }
}

// A byte count and the text it must give when rounded in one direction. Rounding::Up suits an
// amount that is needed and Rounding::Down an amount that is free, so neither looks better than it
// is.
struct ByteSizeCase
{
    std::uint64_t bytes;
    Rounding rounding;
    const char* text;
};

// The cases have no label, so the number and the direction identify them: "1001 up".
inline void PrintTo(const ByteSizeCase& c, std::ostream* os)
{
    *os << c.bytes << (c.rounding == Rounding::Up ? " up" : " down");
}

class CliByteSize : public ::testing::TestWithParam<ByteSizeCase>
{};

TEST_P(CliByteSize, ShowsOneDecimalOfADecimalUnit)
{
    EXPECT_EQ(ByteSizeText(GetParam().bytes, GetParam().rounding), GetParam().text);
}

// Units go in steps of 1000, and below 1000 the bytes are shown whole, with "byte" for exactly 1.
// 1001 rounded up is 1.1 kB, and 1099 rounded down is 1.0 kB. 999'950'001 is 999.950001 MB, which
// rounds up to 1000.0 MB and so is shown as 1.0 GB. The largest 64-bit number, about 18.447 EB, is
// tried both ways: adding to it before dividing would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliByteSize,
    ::testing::Values(
        ByteSizeCase{0, Rounding::Down, "0 bytes"}, ByteSizeCase{1, Rounding::Up, "1 byte"},
        ByteSizeCase{999, Rounding::Up, "999 bytes"}, ByteSizeCase{1000, Rounding::Down, "1.0 kB"},
        // A need just above a round size is not shown as that size,
        // nor free space just below it.
        ByteSizeCase{1'200'000'001, Rounding::Up, "1.3 GB"}, ByteSizeCase{1'200'000'000, Rounding::Down, "1.2 GB"},
        ByteSizeCase{1001, Rounding::Up, "1.1 kB"}, ByteSizeCase{1099, Rounding::Down, "1.0 kB"},
        ByteSizeCase{350'000'000, Rounding::Down, "350.0 MB"}, ByteSizeCase{350'000'000, Rounding::Up, "350.0 MB"},
        ByteSizeCase{1'234'567'890, Rounding::Up, "1.3 GB"}, ByteSizeCase{1'234'567'890, Rounding::Down, "1.2 GB"},
        // Rounded up to 1000.0 of a unit, it is shown in the next.
        ByteSizeCase{999'950'001, Rounding::Up, "1.0 GB"}, ByteSizeCase{999'999'999, Rounding::Down, "999.9 MB"},
        ByteSizeCase{999'999, Rounding::Up, "1.0 MB"}, ByteSizeCase{4'000'000'000'000, Rounding::Down, "4.0 TB"},
        ByteSizeCase{18'446'744'073'709'551'615u, Rounding::Up, "18.5 EB"},
        ByteSizeCase{18'446'744'073'709'551'615u, Rounding::Down, "18.4 EB"}),
    [](const ::testing::TestParamInfo<ByteSizeCase>& param) {
        // The direction has to be part of the name: 350'000'000 and others appear once for each,
        // and GoogleTest refuses two tests of the same name.
        return std::to_string(param.param.bytes) + (param.param.rounding == Rounding::Up ? "Up" : "Down");
    });

namespace {

// Puts a text in quotes as a JSON string, which the paths of the test folders need on Windows:
// C:\T becomes "C:\\T". Quotes and backslashes are the characters it escapes, so the text must
// hold no control characters.
std::string JsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The digest as the manifest lists it, taken over the whole content at once.
std::string Sha256Of(const std::string& bytes)
{
    platform::Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return platform::Sha256::Hex(digest.Finish());
}

// A run's destination and its manifest beside it: two images, one in a
// folder, and a file of 12 bytes.
class VerifiedRun
{
public:
    // Writes the files first and the manifest last, as the sizes and digests in it are read from
    // the finished files. The manifest is one JSON object per line: a header, a line for each file
    // and an end line.
    VerifiedRun()
    {
        fixtures::WriteImage(In("A.IMA"));
        fixtures::WriteImage(In("S1/B.IMA"), Img("1", "2"));
        // The length matters: MissingAndChanged cuts this file to 10 bytes and expects "size 10,
        // listed 12".
        fixtures::WriteBytes(In("C.txt"), "0123456789ab");
        // The destination goes in as a full path, since the manifest is the one place --verify
        // learns it from.
        std::string text = "{\"manifest\":\"vantrel\",\"format\":1,\"version\":\"1.0.0.1\",\"time\":"
                           "\"2026-12-18T10:30:00Z\",\"sources\":[\"/media/cdrom\"],\"destination\":" +
                           JsonText(m_dir / "dest") +
                           ",\"options\":[],\"naming\":\"{Modality}/{InstanceNumber}\",\"action\":\"copy\"}\n";
        // Names in the manifest use '/' on each system. The expected reports list missing and
        // changed files in this order, so changing it here changes them too.
        for (const char* to : {"A.IMA", "S1/B.IMA", "C.txt"}) {
            const std::string bytes = fixtures::ReadBytes(In(to));
            text += std::string("{\"image\":{\"source\":0,\"from\":\"DICOM/IM0\",\"to\":\"") + to +
                    "\",\"size\":" + std::to_string(bytes.size()) + ",\"sha256\":\"" + Sha256Of(bytes) +
                    "\",\"uid\":\"1.2.3\",\"done\":\"copied\"}}\n";
        }
        // The manifest lies beside the destination, not in it; inside, it would itself be reported
        // as a file that is not listed.
        fixtures::WriteBytes(Manifest(), text + "{\"end\":\"completed\"}\n");
    }

    // `relative` inside the destination.
    std::string In(const std::string& relative) const { return m_dir / ("dest/" + relative); }
    std::string Manifest() const { return m_dir / "run.jsonl"; }
    const std::string& Folder() const { return m_dir.Path(); }
    // "@/" stands for the destination's path, as the system writes it, "#"
    // for the manifest's.
    std::string Expand(std::string text) const
    {
        // A path runs from "@/" to the next space or newline, or to the end of the text. In
        // "@/S1/B.IMA (its content" the part "S1/B.IMA" is cut out, given the system's separator
        // and joined to the destination. Each round searches from the beginning again, so the path
        // put in must not contain "@/" itself.
        for (std::size_t at; (at = text.find("@/")) != std::string::npos;) {
            const std::size_t end = text.find_first_of(" \n", at);
            std::string relative = text.substr(at + 2, end - at - 2);
            std::replace(relative.begin(), relative.end(), '/', platform::kPathSeparator);
            text.replace(at, end - at, platform::JoinPath(m_dir / "dest", relative));
        }
        for (std::size_t at; (at = text.find('#')) != std::string::npos;)
            text.replace(at, 1, Manifest());
        return text;
    }

private:
    // Holds the destination and the manifest; the paths given out by In() and Manifest() lead into
    // it, so they are of use only while this object lives.
    TempDir m_dir;
};

struct VerifyCase
{
    const char* label;
    // Alters the finished run before it is verified. It is a plain function pointer, so the cases
    // use lambdas without captures, turned into pointers by the leading '+'.
    void (*change)(const VerifiedRun& run);
    int status;
    std::string err; // all of standard error, with "@/" and "#" as VerifiedRun::Expand takes them
    bool errStart;   // `err` is only its beginning: the system words the rest
};

inline void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliVerify : public ::testing::TestWithParam<VerifyCase>
{};

} // namespace

// Each case gets a fresh run, alters it and verifies it. The report, faults and counts alike,
// belongs on standard error, and standard output stays empty.
TEST_P(CliVerify, NamesEachFaultAndCountsWithItsExitStatus)
{
    const VerifyCase& c = GetParam();
    const VerifiedRun run;
    c.change(run);
    // Listed after the change, so that the comparison at the end covers the verification alone: it
    // may read the files but must not add or remove one.
    const std::vector<std::string> before = ListTree(run.Folder());
    const Result result = RunProgram({"--verify=" + run.Manifest()});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string err = run.Expand(c.err);
    // When a file cannot be opened, the message ends with the system's own words, which differ
    // between systems, so only the part before them is compared.
    if (c.errStart)
        EXPECT_EQ(result.err.substr(0, err.size()), err);
    else
        EXPECT_EQ(result.err, err);
    EXPECT_EQ(ListTree(run.Folder()), before);
}

// Files the manifest does not list are noted and counted but leave the status at kExitOk; a
// missing or changed file makes it kExitFilesChanged. A manifest that cannot be read, is of
// another kind or names a path outside the destination gives kExitUsage, without a line of counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliVerify,
    ::testing::Values(
        VerifyCase{"AllAsWritten", +[](const VerifiedRun&) {}, kExitOk,
                   "vantrel-cli: 3 verified, 0 missing, 0 changed, 0 not listed.\n", false},
        VerifyCase{"OtherFilesAreANote",
                   +[](const VerifiedRun& run) {
                       fixtures::WriteBytes(run.In("notes.txt"), "mine");
                       fixtures::WriteImage(run.In("S1/D.IMA"));
                   },
                   kExitOk,
                   "vantrel-cli: note: not listed in the manifest: @/S1/D.IMA\n"
                   "vantrel-cli: note: not listed in the manifest: @/notes.txt\n"
                   "vantrel-cli: 3 verified, 0 missing, 0 changed, 2 not listed.\n",
                   false},
        VerifyCase{"MissingAndChanged",
                   +[](const VerifiedRun& run) {
                       std::filesystem::remove(std::filesystem::u8path(run.In("A.IMA")));
                       std::string bytes = fixtures::ReadBytes(run.In("S1/B.IMA"));
                       // Flips one bit of the last byte, so the content surely differs while the
                       // size stays the same. Only the digest can reveal it, which is why this
                       // message speaks of the content and the one for C.txt of the size.
                       bytes.back() ^= 0x20;
                       fixtures::WriteBytes(run.In("S1/B.IMA"), bytes);
                       fixtures::WriteBytes(run.In("C.txt"), "0123456789");
                       fixtures::WriteBytes(run.In("stray.IMA"), "x");
                   },
                   kExitFilesChanged,
                   "vantrel-cli: missing: @/A.IMA\n"
                   "vantrel-cli: changed: @/S1/B.IMA (its content is not the listed one)\n"
                   "vantrel-cli: changed: @/C.txt (size 10, listed 12)\n"
                   "vantrel-cli: note: not listed in the manifest: @/stray.IMA\n"
                   "vantrel-cli: 0 verified, 1 missing, 2 changed, 1 not listed.\n",
                   false},
        VerifyCase{"NotAManifest",
                   +[](const VerifiedRun& run) { fixtures::WriteBytes(run.Manifest(), "{\"A.IMA\":1}\n"); }, kExitUsage,
                   "vantrel-cli: manifest '#': it is not a manifest of Vantrel's\n", false},
        VerifyCase{"PathLeadingOutside",
                   +[](const VerifiedRun& run) {
                       const std::string text = fixtures::ReadBytes(run.Manifest());
                       // Must match the spelling the constructor of VerifiedRun writes. The text
                       // is 12 characters long, the number skipped below when the new path takes
                       // its place. The new path leads to the manifest itself, a file that exists,
                       // so the refusal comes from where the path leads and not from a missing
                       // file.
                       const std::size_t at = text.find("\"to\":\"C.txt\"");
                       fixtures::WriteBytes(run.Manifest(),
                                            text.substr(0, at) + "\"to\":\"../run.jsonl\"" + text.substr(at + 12));
                   },
                   kExitUsage, "vantrel-cli: manifest '#': it names a file outside its destination: ../run.jsonl\n",
                   false},
        VerifyCase{"ManifestMissing",
                   +[](const VerifiedRun& run) { std::filesystem::remove(std::filesystem::u8path(run.Manifest())); },
                   kExitUsage, "vantrel-cli: manifest '#': it cannot be read: ", true}),
    [](const ::testing::TestParamInfo<VerifyCase>& param) { return param.param.label; });

// --verify names no folder: the manifest names the destination.
TEST(CliProgram, VerifyTakesTheManifestAlone)
{
    // Gives the manifest as the next argument; the runs in CliVerify use the form with '='.
    Argv argv({"--summary", "--verify", "run.jsonl"});
    CliOptions options;
    std::string error;
    ASSERT_TRUE(ParseCliOptions(argv.Count(), argv.Values(), options, error)) << error;
    EXPECT_EQ(options.verifyManifest, "run.jsonl");
    // Both stay empty: the rule that a source must be given does not apply here, and no
    // destination is derived from it.
    EXPECT_EQ(options.source, "");
    EXPECT_EQ(options.destination, "");
}

// A run undone from the command line: an image copied and one moved, with
// the manifest such a run writes, on real files.
struct UndoCase
{
    const char* label;
    std::vector<std::string> options; // besides --undo=MANIFEST
    bool copyChanged;                 // the copy was changed since the run
    bool climbsOut;                   // the manifest holds a path outside its folder
    int status;
    std::string out; // "@" stands for the work folder
    std::string err;
    // The files left in "out" and, below, in "src". Together they show whether the copy was
    // deleted and whether the moved image went back.
    std::vector<std::string> destinationAfter;
    std::vector<std::string> sourceAfter;
};

inline void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliUndo : public ::testing::TestWithParam<UndoCase>
{};

// Builds the state after a run by hand: IM0 was copied to A.IMA and is in both folders, IM1 was
// moved to B.IMA and is in "out" alone. Then it undoes the run and compares the status, both
// outputs and both folders.
TEST_P(CliUndo, SaysWhatStoodInTheWayAndExits)
{
    const UndoCase& c = GetParam();
    TempDir dir;
    const auto inWork = [&](std::string text) {
        // Continues the search behind the path just put in, so an "@" within the work folder's own
        // name is not replaced again.
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.Path().size()))
            text.replace(at, 1, dir.Path());
        return text;
    };
    fixtures::WriteImage(dir / "src/IM0", Img("1", "1"));
    fixtures::WriteImage(dir / "src/IM1", Img("1", "2"));
    // Both contents are read before the rename, after which src/IM1 no longer exists. The manifest
    // lines take their sizes and digests from these copies.
    const std::string copied = fixtures::ReadBytes(dir / "src/IM0");
    const std::string moved = fixtures::ReadBytes(dir / "src/IM1");
    fixtures::WriteBytes(dir / "out/A.IMA", copied);
    std::filesystem::rename(dir / "src/IM1", dir / "out/B.IMA");
    // One image line of the manifest. The size and digest come from the bytes passed in, not from
    // the file on disk, so a later change to the file makes it differ from its line.
    const auto line = [&](const std::string& from, const std::string& to, const std::string& bytes, const char* done) {
        platform::Sha256 hash;
        hash.Update(bytes.data(), bytes.size());
        return R"({"image":{"source":0,"from":")" + from + R"(","to":")" + to + R"(","size":)" +
               std::to_string(bytes.size()) + R"(,"sha256":")" + platform::Sha256::Hex(hash.Finish()) +
               R"(","uid":"1.2.3","done":")" + done + "\"}}\n";
    };
    std::string manifest =
        inWork(R"({"manifest":"vantrel","format":1,"version":"1.0.0.1","time":"2026-12-18T10:30:00Z",)"
               R"("sources":["@/src"],"destination":"@/out","options":[],"naming":"","action":"copy"})") +
        "\n" + line("IM0", "A.IMA", copied, "copied") + line("IM1", "B.IMA", moved, "moved");
    // Relative to "out" this path leads to src/IM1. It is added after two sound lines, so the case
    // shows whether those are carried out before the bad one is noticed.
    if (c.climbsOut)
        manifest += line("IM1", "../src/IM1", moved, "moved");
    fixtures::WriteBytes(dir / "run.jsonl", manifest + "{\"end\":\"completed\"}\n");
    // One byte more than the manifest lists, so both the size and the digest no longer match.
    if (c.copyChanged)
        fixtures::WriteBytes(dir / "out/A.IMA", copied + "x");

    std::vector<std::string> args = {"--undo=" + (dir / "run.jsonl")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result result = RunProgram(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, inWork(c.out));
    EXPECT_EQ(result.err, inWork(c.err));
    // Checked in the refused cases too, where the folders must be just as the run left them.
    EXPECT_EQ(ListTree(dir / "out"), c.destinationAfter);
    EXPECT_EQ(ListTree(dir / "src"), c.sourceAfter);
}

// Undoing deletes the copy and moves the other image back, so "out" ends empty. The dry run lists
// the steps in the reverse of the manifest's order, B.IMA before A.IMA, and changes nothing. One
// changed file stops the whole undo: B.IMA still matches but stays and is counted as still to
// undo. With --force B.IMA goes back and A.IMA is left, yet the status remains
// kExitTransferStopped. A path that leads outside is refused even with --force, before a file is
// touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUndo,
    ::testing::Values(
        UndoCase{"Undone",
                 {},
                 false,
                 false,
                 kExitOk,
                 "",
                 "vantrel-cli: 2 undone, 0 already undone, 0 missing, 0 changed, 0 in the way, 0 left alone.\n",
                 {},
                 {"IM0", "IM1"}},
        UndoCase{"DryRun",
                 {"--dry-run"},
                 false,
                 false,
                 kExitOk,
                 "move\t@/out/B.IMA\t@/src/IM1\ndelete\t@/out/A.IMA\n",
                 "vantrel-cli: 2 to undo, 0 already undone, 0 missing, 0 changed, 0 in the way, 0 left alone.\n",
                 {"A.IMA", "B.IMA"},
                 {"IM0"}},
        UndoCase{"CopyChanged",
                 {},
                 true,
                 false,
                 kExitTransferStopped,
                 "",
                 "vantrel-cli: changed: @/out/A.IMA (not the size and SHA-256 the manifest lists)\n"
                 "vantrel-cli: nothing was changed; --force undoes the images that still match and leaves the "
                 "others.\n"
                 "vantrel-cli: 0 undone, 0 already undone, 0 missing, 1 changed, 0 in the way, 0 left alone, 1 "
                 "still to undo.\n",
                 {"A.IMA", "B.IMA"},
                 {"IM0"}},
        UndoCase{"CopyChangedWithForce",
                 {"--force"},
                 true,
                 false,
                 kExitTransferStopped,
                 "",
                 "vantrel-cli: changed: @/out/A.IMA (not the size and SHA-256 the manifest lists)\n"
                 "vantrel-cli: 1 undone, 0 already undone, 0 missing, 1 changed, 0 in the way, 0 left alone.\n",
                 {"A.IMA"},
                 {"IM0", "IM1"}},
        UndoCase{"ManifestClimbsOut",
                 {"--force"},
                 false,
                 true,
                 kExitUsage,
                 "",
                 "vantrel-cli: the manifest @/run.jsonl is refused: its path '../src/IM1' leads outside the folder "
                 "it is relative to\n",
                 {"A.IMA", "B.IMA"},
                 {"IM0"}}),
    [](const ::testing::TestParamInfo<UndoCase>& param) { return param.param.label; });
