// vantrel-cli end to end: the built program, run as a user would run it, on
// a copy of pydicom's real three-patient file set.
#include "fixtures/FixtureBuilder.h"
#include "fixtures/PydicomFileSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::TempDir;

namespace {

struct CliResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with `args` and the test's environment plus `env`
// ("NAME=value" each); its standard streams go to files, so that it sees no
// terminal, as in a script.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    std::vector<char*> argv;
    std::string program = VANTREL_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = env;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.push_back(*variable); // the first of a name wins
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    CliResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<std::string> ExpectedNames(bool dated = false)
{
    std::vector<std::string> names;
    for (const auto& image : fixtures::kPydicomImages)
        names.push_back(dated ? image.dated : image.name);
    return names;
}

std::string IdToPath(const std::string& fileId)
{
    std::string path = fileId;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The folders of the set, as a listing shows them: what stays of the source
// after every image has been moved out.
std::vector<std::string> FolderSkeleton()
{
    std::set<std::string> folders;
    for (const auto& image : fixtures::kPydicomImages) {
        const std::string path = IdToPath(image.fileId);
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders.insert(path.substr(0, slash + 1));
    }
    return std::vector<std::string>(folders.begin(), folders.end());
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> ProgressLines(std::size_t count)
{
    std::vector<std::string> lines = {"Working..."};
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back("Working... (file " + std::to_string(i) + "/" + std::to_string(count) + ")");
    return lines;
}

const std::string kCopyErrorLines =
    "Error copying/moving file(s).\nMake sure the source folder is readable and the\ndestination folder is writeable.\n";

// A work folder with the file set in src, an empty dest, and bystanders that
// no run may touch.
class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixtures::CopyPydicomFileSet(m_work / "src");
        ASSERT_EQ(::mkdir((m_work / "dest").c_str(), 0755), 0);
        fixtures::WriteBytes(m_work / "bystander.txt", "untouched");
        fixtures::WriteBytes(m_work / "other/DICOMDIR", "not ours");
        m_before = ListTree(m_work.Path());
    }

    // Everything outside src and dest is as it was.
    void ExpectOutsideUntouched() const
    {
        auto outside = [](const std::vector<std::string>& entries) {
            std::vector<std::string> kept;
            for (const std::string& entry : entries)
                if (entry.rfind("src/", 0) != 0 && entry.rfind("dest/", 0) != 0)
                    kept.push_back(entry);
            return kept;
        };
        EXPECT_EQ(outside(ListTree(m_work.Path())), outside(m_before));
        EXPECT_EQ(ReadBytes(m_work / "bystander.txt"), "untouched");
        EXPECT_EQ(ReadBytes(m_work / "other/DICOMDIR"), "not ours");
    }

    // Every source image still holds the bytes of pydicom's original.
    void ExpectSourceIntact() const
    {
        EXPECT_EQ(ListTree(m_work / "src"), m_sourceListing);
        EXPECT_EQ(ReadBytes(m_work / "src/DICOMDIR"),
                  ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR"));
        for (const auto& image : fixtures::kPydicomImages) {
            const std::string path = IdToPath(image.fileId);
            EXPECT_EQ(ReadBytes(m_work / ("src/" + path)),
                      ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/" + path));
        }
    }

    std::string Src() const { return m_work / "src"; }
    std::string Dest() const { return m_work / "dest"; }

    TempDir m_work;
    std::vector<std::string> m_before;
    const std::vector<std::string> m_sourceListing =
        Sorted(Concat(Concat(FolderSkeleton(), {"DICOMDIR"}), [] {
            std::vector<std::string> files;
            for (const auto& image : fixtures::kPydicomImages)
                files.push_back(IdToPath(image.fileId));
            return files;
        }()));
};

} // namespace

TEST_F(Cli, CopiesIntoAnotherFolderUnderTheExactNames)
{
    const CliResult result = RunCli({Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Lines(result.err), ProgressLines(31));
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_EQ(ReadBytes(Dest() + "/DOE_PETER.MR.BRAIN-MRA.700.4.IMA"), ReadBytes(Src() + "/98892003/MR700/4467"));
    ExpectSourceIntact();
    ExpectOutsideUntouched();
}

TEST_F(Cli, DateOptionPutsTheSeriesDateIntoTheNames)
{
    const CliResult result = RunCli({"--date", Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames(true)));
    ExpectSourceIntact();
}

TEST_F(Cli, WithoutDestinationRenamesInPlace)
{
    const CliResult result = RunCli({Src()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Src()), Sorted(Concat(Concat(FolderSkeleton(), {"DICOMDIR"}), ExpectedNames())));
    EXPECT_EQ(ReadBytes(Src() + "/DOE_ARCHIBALD.CR.XR C SPINE COMP MIN 4 VIEWS.002.001.IMA"),
              ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/77654033/CR2/6247"));
    EXPECT_TRUE(ListTree(Dest()).empty());
    EXPECT_EQ(ReadBytes(Src() + "/DICOMDIR"), ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR"));
    ExpectOutsideUntouched();
}

TEST_F(Cli, DicomDirWithoutRecordsOnlySaysWorking)
{
    fixtures::WriteBytes(Src() + "/DICOMDIR",
                         ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR-empty.dcm"));
    const CliResult result = RunCli({Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Working...\n");
    EXPECT_TRUE(ListTree(Dest()).empty());
}

// The set's images lie two folders deep: the emptied sub-folders keep the
// top folders from being removed.
TEST_F(Cli, DeleteSourceInPlaceLeavesTheEmptiedFoldersAndExitsThree)
{
    const CliResult result = RunCli({"--delete-source", Src()});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(Lines(result.err), Concat(ProgressLines(31), {"DONE!  Could not remove source files/folders."}));
    EXPECT_EQ(ListTree(Src()), Sorted(Concat(FolderSkeleton(), ExpectedNames())));
    ExpectOutsideUntouched();
}

TEST_F(Cli, DeleteSourceIntoAnotherFolder)
{
    const CliResult result = RunCli({"--delete-source", Src(), Dest()});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_EQ(ListTree(Src()), FolderSkeleton());
    ExpectOutsideUntouched();
}

// Images directly inside one top folder: after the move it is empty and goes.
TEST(CliRemoval, DeleteSourceThatRemovesEverythingExitsZero)
{
    TempDir dir;
    fixtures::ImageHeader second;
    second.instanceNumber = "2";
    fixtures::WriteFileSet(dir / "set", {{"IMAGES\\IM0", {}}, {"IMAGES\\IM1", second}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const CliResult result = RunCli({"--delete-source", dir / "set", dir / "out"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.err), Concat(ProgressLines(2), {"DONE!"}));
    EXPECT_TRUE(ListTree(dir / "set").empty());
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
}

TEST_F(Cli, DryRunPrintsSourceTabDestinationAndChangesNothing)
{
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        std::vector<std::string> args = {"--dry-run", Src(), m_work / "not-yet"};
        if (dated)
            args.insert(args.begin(), "-d");
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> expected;
        for (const auto& image : fixtures::kPydicomImages)
            expected.push_back(Src() + "/" + IdToPath(image.fileId) + "\t" + m_work.Path() + "/not-yet/" +
                               (dated ? image.dated : image.name));
        EXPECT_EQ(Lines(result.out), expected);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ListTree(m_work.Path()), m_before);
    }
    const CliResult inPlace = RunCli({"-n", "-D", Src()});
    EXPECT_EQ(inPlace.exitCode, 0);
    EXPECT_EQ(Lines(inPlace.out).front(), Src() + "/77654033/CR1/6154\t" + Src() + "/" + ExpectedNames().front());
    EXPECT_EQ(ListTree(m_work.Path()), m_before);
}

TEST_F(Cli, ExistingNameStopsTheTransferAndExitsOne)
{
    const std::string third = Dest() + "/" + ExpectedNames()[2];
    fixtures::WriteBytes(third, "already here");
    const CliResult result = RunCli({Src(), Dest()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Working...\nWorking... (file 0/31)\nWorking... (file 1/31)\nWorking... (file 2/31)\n" +
                              kCopyErrorLines);
    EXPECT_EQ(ListTree(Dest()), Sorted({ExpectedNames()[0], ExpectedNames()[1], ExpectedNames()[2]}));
    EXPECT_EQ(ReadBytes(third), "already here");
    ExpectSourceIntact();
    ExpectOutsideUntouched();
}

TEST_F(Cli, MissingDestinationFolderExitsOneAndCreatesNothing)
{
    const CliResult result = RunCli({"--delete-source", Src(), m_work / "nowhere"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(kCopyErrorLines), std::string::npos);
    EXPECT_EQ(ListTree(m_work.Path()), m_before); // and with --delete-source nothing was removed
}

TEST_F(Cli, LowerCasedCopyOfTheSetGivesTheSameNames)
{
    TempDir dir;
    const std::string lower = dir / "cdrom";
    ASSERT_EQ(::mkdir(lower.c_str(), 0755), 0);
    fixtures::WriteBytes(lower + "/dicomdir", ReadBytes(Src() + "/DICOMDIR"));
    for (const auto& image : fixtures::kPydicomImages) {
        std::string path = IdToPath(image.fileId);
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fixtures::WriteBytes(lower + "/" + path, ReadBytes(Src() + "/" + IdToPath(image.fileId)));
    }
    const CliResult result = RunCli({lower, Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));

    // In place with removal: the lower-case DICOMDIR goes, the names are the same.
    const CliResult moved = RunCli({"--delete-source", lower});
    EXPECT_EQ(moved.exitCode, 3) << moved.err; // the emptied sub-folders stay
    std::vector<std::string> skeleton = FolderSkeleton();
    for (std::string& folder : skeleton)
        for (char& c : folder)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ListTree(lower), Sorted(Concat(skeleton, ExpectedNames())));
}

// The program takes its character handling from the environment's locale.
TEST(CliLocale, NamesFollowTheLocale)
{
    struct Case
    {
        const char* locale;
        const char* name;
    };
    for (const Case& c : {Case{"C.UTF-8", "MÜLLER_HANS.MR.HEAD.1.1.IMA"}, Case{"C", "MüLLER_HANS.MR.HEAD.1.1.IMA"}}) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        fixtures::ImageHeader header;
        header.specificCharacterSet = "ISO_IR 100";
        header.patientName = "M\xFCller^Hans";
        fixtures::WriteFileSet(dir / "set", {{"IM1", header}});
        const CliResult result = RunCli({"--dry-run", dir / "set", dir / "out"}, {std::string("LC_ALL=") + c.locale});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, dir / "set/IM1" + "\t" + dir / "out/" + c.name + "\n");
    }
}

struct UsageCase
{
    const char* label;
    std::vector<std::string> args; // "@" stands for the work folder
    std::string errorStart;        // what standard error begins with
};

inline void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliUsage : public Cli, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(CliUsage, ExitsTwoAndTouchesNothing)
{
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg.empty() || arg[0] != '@' ? arg : m_work.Path() + arg.substr(1));
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, GetParam().errorStart.size()), GetParam().errorStart);
    EXPECT_EQ(ListTree(m_work.Path()), m_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"NoDicomDir", {"@/dest"}, "No DICOMDIR file in the source path.\n"},
        UsageCase{"SourceMissing", {"@/missing", "@/dest"}, "No DICOMDIR file in the source path.\n"},
        UsageCase{"SourceIsAFile", {"@/bystander.txt", "@/dest"}, "No DICOMDIR file in the source path.\n"},
        UsageCase{"NoArguments", {}, "vantrel-cli: missing SOURCE folder\nUsage: vantrel-cli"},
        UsageCase{"UnknownLongOption", {"--bogus", "@/src"}, "vantrel-cli: unknown option '--bogus'\nUsage:"},
        UsageCase{"UnknownShortOption", {"-x", "@/src"}, "vantrel-cli: unknown option '-x'\nUsage:"},
        UsageCase{"OptionWithAValue", {"--date=yes", "@/src"}, "vantrel-cli: unknown option"},
        UsageCase{"TooManyFolders", {"@/src", "@/dest", "@/other"}, "vantrel-cli: unexpected argument"},
        UsageCase{"EmptySource", {"", "@/dest"}, "vantrel-cli: a folder name cannot be empty"},
        UsageCase{"EmptyDestination", {"@/src", ""}, "vantrel-cli: a folder name cannot be empty"}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return param.param.label; });

TEST(CliInfo, HelpAndVersionExitZero)
{
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: vantrel-cli [--date] [--delete-source] [--dry-run] SOURCE [DESTINATION]\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    const CliResult version = RunCli({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vantrel-cli 1.0.0.1\n");
}
