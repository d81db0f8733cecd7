// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli end to end: the built program, run as a user would run it, on
// a copy of pydicom's real three-patient file set.
#include "fixtures/FixtureBuilder.h"
#include "fixtures/PydicomFileSet.h"

#include "engine/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// The program where the user "nobody" can start it. The build may lie in a
// folder closed to others (a clone in root's home: /root is 0700 on Debian),
// so a copy goes into a temporary folder that anyone may enter.
const std::string& ProgramForNobody()
{
    static const TempDir folder;
    static const std::string program = [] {
        const std::string copy = folder / "vantrel-cli";
        fixtures::WriteBytes(copy, ReadBytes(VANTREL_CLI));
        if (::chmod(folder.Path().c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0)
            throw std::runtime_error("cannot open " + copy + " to other users");
        return copy;
    }();
    return program;
}

// Runs the program with `args` and the test's environment plus `env`
// ("NAME=value" each); its standard streams go to files, so that it sees no
// terminal, as in a script. `asNobody` runs it as the unprivileged user
// "nobody" when the test runs as root, so that file permissions apply.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool asNobody = false)
{
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    std::vector<char*> argv;
    const bool dropRoot = asNobody && ::geteuid() == 0;
    std::string program = dropRoot ? ProgramForNobody() : VANTREL_CLI;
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
        constexpr uid_t kNobody = 65534;
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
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

// Every status text of a run, as --verbose writes them off a terminal.
std::vector<std::string> ProgressLines(std::size_t count)
{
    std::vector<std::string> lines = {"Working..."};
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back("Working... (file " + std::to_string(i) + "/" + std::to_string(count) + ")");
    return lines;
}

// Off a terminal, only the first and the last status texts get a line.
std::vector<std::string> FirstAndLast(const std::string& last)
{
    return {"Working...", last};
}

const std::string kCopyErrorLines = "Error copying/moving file(s).\nMake sure the source folder is readable and "
                                    "the\ndestination folder is writeable.\n";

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
    const std::vector<std::string> m_sourceListing = Sorted(Concat(Concat(FolderSkeleton(), {"DICOMDIR"}), [] {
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
    EXPECT_EQ(Lines(result.err), FirstAndLast("Working... (file 30/31)"));
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_EQ(ReadBytes(Dest() + "/DOE_PETER.MR.BRAIN-MRA.700.4.IMA"), ReadBytes(Src() + "/98892003/MR700/4467"));
    ExpectSourceIntact();
    ExpectOutsideUntouched();
}

// A log would get one line per image only when asked for.
TEST_F(Cli, VerboseKeepsALinePerImageOffATerminal)
{
    const CliResult result = RunCli({"--verbose", Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> statusLines;
    for (const std::string& line : Lines(result.err))
        if (line.rfind("Working...", 0) == 0)
            statusLines.push_back(line);
    EXPECT_EQ(statusLines, ProgressLines(31));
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

// A DICOMDIR that names no image, or cannot be read, is not a success: the
// run says so, exits 4 and, even with --delete-source, removes nothing.
TEST_F(Cli, DicomDirWithoutImagesChangesNothingAndExitsFour)
{
    const std::string message = "vantrel-cli: no images found: the DICOMDIR file '" + Src() +
                                "/DICOMDIR' lists no image files, or it cannot be read.\n"
                                "Nothing was copied, moved or removed.\n";
    const std::string empty = ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR-empty.dcm");
    for (const std::string& dicomDir : {empty, std::string("not a DICOMDIR")}) {
        fixtures::WriteBytes(Src() + "/DICOMDIR", dicomDir);
        const std::vector<std::string> sourceBefore = ListTree(Src());
        for (const bool deleteSource : {false, true}) {
            SCOPED_TRACE(deleteSource);
            std::vector<std::string> args = {Src(), Dest()};
            if (deleteSource)
                args.insert(args.begin(), "--delete-source");
            const CliResult result = RunCli(args);
            EXPECT_EQ(result.exitCode, 4);
            // The toolkit may first say what it could not parse.
            EXPECT_EQ(result.err.rfind("Working...\n", 0), 0u) << result.err;
            ASSERT_GE(result.err.size(), message.size());
            EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message);
            EXPECT_TRUE(ListTree(Dest()).empty());
            EXPECT_EQ(ListTree(Src()), sourceBefore);
            EXPECT_EQ(ReadBytes(Src() + "/DICOMDIR"), dicomDir);
        }
        const CliResult plan = RunCli({"--dry-run", Src(), Dest()});
        EXPECT_EQ(plan.exitCode, 4);
        EXPECT_EQ(plan.out, "");
        ASSERT_GE(plan.err.size(), message.size());
        EXPECT_EQ(plan.err.substr(plan.err.size() - message.size()), message);
    }
}

struct UnreadableCase
{
    const char* label;
    // Puts an entry that would be the DICOMDIR into `src`, in place of the
    // set's own; returns its name.
    std::string (*prepare)(const std::string& src);
    std::string reason; // why it cannot be read
    bool asNobody;
};

inline void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliUnreadableDicomDir : public Cli, public ::testing::WithParamInterface<UnreadableCase>
{};

// A DICOMDIR there but not to be read is refused, saying which file and why
// (not that there is none): exit 2, nothing runs, nothing goes.
TEST_P(CliUnreadableDicomDir, IsRefusedSayingWhy)
{
    ASSERT_EQ(::chmod(m_work.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Src().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Dest().c_str(), 0777), 0);
    const std::string name = GetParam().prepare(Src());
    const std::vector<std::string> sourceBefore = ListTree(Src());
    const CliResult result = RunCli({"--delete-source", Src(), Dest()}, {}, GetParam().asNobody);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "vantrel-cli: the DICOMDIR file '" + Src() + "/" + name +
                              "' cannot be read: " + GetParam().reason + ".\n");
    EXPECT_EQ(ListTree(Src()), sourceBefore);
    EXPECT_TRUE(ListTree(Dest()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUnreadableDicomDir,
                         ::testing::Values(
                             // Root reads any file: the run drops to the user "nobody".
                             UnreadableCase{"NoReadPermission",
                                            [](const std::string& src) {
                                                ::chmod((src + "/DICOMDIR").c_str(), 0200);
                                                return std::string("DICOMDIR");
                                            },
                                            "Permission denied", true},
                             UnreadableCase{"LowerCaseWithoutReadPermission",
                                            [](const std::string& src) {
                                                ::rename((src + "/DICOMDIR").c_str(), (src + "/dicomdir").c_str());
                                                ::chmod((src + "/dicomdir").c_str(), 0200);
                                                return std::string("dicomdir");
                                            },
                                            "Permission denied", true},
                             UnreadableCase{"LinkToNothing",
                                            [](const std::string& src) {
                                                ::unlink((src + "/DICOMDIR").c_str());
                                                ::symlink("DICOMDIR.gone", (src + "/DICOMDIR").c_str());
                                                return std::string("DICOMDIR");
                                            },
                                            "No such file or directory", false},
                             // Read, it could hold the run for ever.
                             UnreadableCase{"Pipe",
                                            [](const std::string& src) {
                                                ::unlink((src + "/DICOMDIR").c_str());
                                                ::mkfifo((src + "/DICOMDIR").c_str(), 0644);
                                                return std::string("DICOMDIR");
                                            },
                                            "it is not a regular file", false}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) { return param.param.label; });

// The set's images lie two folders deep: the emptied sub-folders keep the
// top folders from being removed.
TEST_F(Cli, DeleteSourceInPlaceLeavesTheEmptiedFoldersAndExitsThree)
{
    const CliResult result = RunCli({"--delete-source", Src()});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(Lines(result.err), FirstAndLast("DONE!  Could not remove source files/folders."));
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
    EXPECT_EQ(Lines(result.err), FirstAndLast("DONE!"));
    EXPECT_TRUE(ListTree(dir / "set").empty());
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
}

TEST_F(Cli, DryRunPrintsSourceTabDestinationAndChangesNothing)
{
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        std::vector<std::string> args = {"--dry-run", Src(), Dest()};
        if (dated)
            args.insert(args.begin(), "-d");
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> expected;
        for (const auto& image : fixtures::kPydicomImages)
            expected.push_back(Src() + "/" + IdToPath(image.fileId) + "\t" + Dest() + "/" +
                               (dated ? image.dated : image.name));
        EXPECT_EQ(Lines(result.out), expected);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ListTree(m_work.Path()), m_before);
    }
    const CliResult inPlace = RunCli({"-n", "--delete-source", Src()});
    EXPECT_EQ(inPlace.exitCode, 0);
    EXPECT_EQ(Lines(inPlace.out).front(), Src() + "/77654033/CR1/6154\t" + Src() + "/" + ExpectedNames().front());
    EXPECT_EQ(ListTree(m_work.Path()), m_before);
}

// Bytes after the end of the DICOMDIR: the plan and the run use its records,
// and say once that the rest was left out.
TEST_F(Cli, BytesAfterTheDicomDirAreLeftOutWithAWarning)
{
    fixtures::WriteBytes(Src() + "/DICOMDIR",
                         ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR") + "TRAILING JUNK\n");
    const std::string warning = std::string(engine::messages::kDicomDirTrailingBytes);
    const CliResult plan = RunCli({"--dry-run", Src(), Dest()});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(Lines(plan.out).size(), std::size(fixtures::kPydicomImages));
    EXPECT_NE(plan.err.find(warning), std::string::npos) << plan.err;
    EXPECT_EQ(plan.err.find(warning), plan.err.rfind(warning)) << plan.err;

    const CliResult result = RunCli({Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(warning), result.err.rfind(warning)) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
}

// Destinations a real run would stop at: two images with one name, or a name
// that is already taken. The plan is printed whole; stderr names each one.
TEST(CliPlan, CollidingDestinationsAreReportedWithExitFive)
{
    TempDir dir;
    fixtures::ImageHeader prior;
    prior.seriesDate = "20200101";
    fixtures::ImageHeader current;
    current.seriesDate = "20240101";
    fixtures::WriteFileSet(dir / "set", {{"A\\IM1", prior}, {"B\\IM1", current}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const std::string name = "DOE_JOHN.MR.HEAD.1.1.IMA";

    const CliResult same = RunCli({"--dry-run", dir / "set", dir / "out"});
    EXPECT_EQ(same.exitCode, 5);
    EXPECT_EQ(Lines(same.out).size(), 2u);
    EXPECT_NE(same.err.find("destination taken: " + dir / "out/" + name + " (from " + dir / "set/B/IM1" + ")"),
              std::string::npos)
        << same.err;
    EXPECT_EQ(same.err.find("set/A/IM1)"), std::string::npos) << same.err;

    // The date tells them apart, unless a name is already there.
    EXPECT_EQ(RunCli({"--dry-run", "--date", dir / "set", dir / "out"}).exitCode, 0);
    fixtures::WriteBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.2020-01-01.IMA", "here before");
    const CliResult taken = RunCli({"--dry-run", "--date", dir / "set", dir / "out"});
    EXPECT_EQ(taken.exitCode, 5);
    EXPECT_NE(taken.err.find("(from " + dir / "set/A/IM1" + ")"), std::string::npos) << taken.err;
    EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.2020-01-01.IMA"});
}

TEST_F(Cli, ExistingNameKeepsTheRunFromStartingAndExitsOne)
{
    const std::string third = Dest() + "/" + ExpectedNames()[2];
    fixtures::WriteBytes(third, "already here");
    const CliResult result = RunCli({Src(), Dest()});
    EXPECT_EQ(result.exitCode, 1);
    // What the dry run says: which name is taken, by what, and that nothing moved.
    const std::string source = Src() + "/" + IdToPath(fixtures::kPydicomImages[2].fileId);
    EXPECT_EQ(result.err, "Working...\nvantrel-cli: destination taken: " + third + " (from " + source +
                              ")\nvantrel-cli: 1 of 31 destinations are taken, so the run does not start: nothing "
                              "is copied or moved.\nThe first is " +
                              third + " (from " + source +
                              "). A file of this name is already in the destination folder.\n");
    EXPECT_EQ(ListTree(Dest()), std::vector<std::string>{ExpectedNames()[2]});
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

struct LocaleCase
{
    const char* label;
    const char* locale;
    bool generated; // built with localedef into a temporary LOCPATH: no system has it by default
};

inline void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.locale;
}

class CliLocale : public ::testing::TestWithParam<LocaleCase>
{};

namespace {

// Builds the locale `name` ("de_DE.ISO-8859-1") into `folder` for LOCPATH;
// false when this system cannot (no localedef, or no locale sources).
bool GenerateLocale(const std::string& folder, const std::string& name)
{
    if (::mkdir(folder.c_str(), 0755) != 0)
        return false;
    const std::size_t dot = name.find('.');
    const std::string command = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" + folder +
                                "/" + name + "' >/dev/null 2>&1";
    struct stat st
    {};
    return std::system(command.c_str()) != -1 && ::stat((folder + "/" + name + "/LC_CTYPE").c_str(), &st) == 0;
}

} // namespace

// The same file set gets byte for byte the same names wherever it is renamed:
// UTF-8, upper-cased by Unicode's rules, whatever the locale of the process.
TEST_P(CliLocale, NamesDoNotDependOnTheLocale)
{
    TempDir dir;
    std::vector<std::string> env = {std::string("LC_ALL=") + GetParam().locale};
    if (GetParam().generated) {
        if (!GenerateLocale(dir / "locales", GetParam().locale))
            GTEST_SKIP() << "cannot build the locale " << GetParam().locale
                         << " here (needs localedef and Debian's locales package)";
        env.push_back("LOCPATH=" + dir / "locales");
    }

    fixtures::ImageHeader latin1;
    latin1.specificCharacterSet = "ISO_IR 100";
    latin1.patientName = "M\xFCller^Hans";
    latin1.studyDescription = "Kopf";
    fixtures::ImageHeader outsideLatin1 = latin1; // Ÿ has no place in Latin-1
    outsideLatin1.patientName = "Ha\xFF^L\xE9"
                                "a";
    fixtures::ImageHeader turkish;
    turkish.specificCharacterSet = "ISO_IR 192";
    turkish.patientName = "Kılıç^İpek";
    turkish.studyDescription = "istanbul";
    fixtures::WriteImage(dir / "set/IM1", latin1);
    fixtures::WriteImage(dir / "set/IM2", outsideLatin1);
    fixtures::WriteImage(dir / "set/IM3", turkish);
    const std::string charsetFiles = fixtures::kPydicomCharsetFiles;
    fixtures::WriteBytes(dir / "set/IM4", ReadBytes(charsetFiles + "/chrGreek.dcm"));
    fixtures::WriteBytes(dir / "set/IM5", ReadBytes(charsetFiles + "/chrRuss.dcm"));
    fixtures::WriteBytes(dir / "set/IM6", ReadBytes(charsetFiles + "/chrH31.dcm")); // ISO 2022 Japanese
    fixtures::WriteSimpleDicomDir(dir / "set/DICOMDIR", {"IM1", "IM2", "IM3", "IM4", "IM5", "IM6"});

    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const CliResult result = RunCli({"--dry-run", dir / "set", dir / "out"}, env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string expected;
    for (const auto& [file, name] :
         std::vector<std::pair<std::string, std::string>>{{"IM1", "MÜLLER_HANS.MR.KOPF.1.1.IMA"},
                                                          {"IM2", "HAŸ_LÉA.MR.KOPF.1.1.IMA"},
                                                          {"IM3", "KILIÇ_İPEK.MR.ISTANBUL.1.1.IMA"},
                                                          {"IM4", "ΔΙΟΝΥΣΙΟΣ.OT..1.1.IMA"},
                                                          {"IM5", "ЛЮКCEМБYPГ.OT..1.1.IMA"},
                                                          {"IM6", "YAMADA_TAROU=山田_太郎=やまだ_たろう.OT..1.1.IMA"}})
        expected += dir / "set/" + file + "\t" + dir / "out/" + name + "\n";
    EXPECT_EQ(result.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, CliLocale,
                         ::testing::Values(LocaleCase{"C", "C", false}, LocaleCase{"CUtf8", "C.UTF-8", false},
                                           LocaleCase{"GermanLatin1", "de_DE.ISO-8859-1", true}),
                         [](const ::testing::TestParamInfo<LocaleCase>& param) { return param.param.label; });

struct UsageCase
{
    const char* label;
    std::vector<std::string> args; // "@" stands for the work folder
    std::string errorStart;        // what standard error begins with ("@" as well)
};

inline void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliUsage : public Cli, public ::testing::WithParamInterface<UsageCase>
{};

TEST_P(CliUsage, ExitsTwoAndTouchesNothing)
{
    auto inWork = [this](const std::string& text) {
        const std::size_t at = text.find('@');
        return at == std::string::npos ? text : text.substr(0, at) + m_work.Path() + text.substr(at + 1);
    };
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(inWork(arg));
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    const std::string errorStart = inWork(GetParam().errorStart);
    EXPECT_EQ(result.err.substr(0, errorStart.size()), errorStart);
    EXPECT_EQ(ListTree(m_work.Path()), m_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        // Errors before a run name the program and the folder they are about.
        UsageCase{"NoDicomDir", {"@/dest"}, "vantrel-cli: '@/dest': No DICOMDIR file in the source path.\n"},
        UsageCase{"SourceMissing", {"@/missing", "@/dest"}, "vantrel-cli: source folder '@/missing' does not exist.\n"},
        UsageCase{"SourceIsAFile",
                  {"@/bystander.txt", "@/dest"},
                  "vantrel-cli: source folder '@/bystander.txt' is not a folder.\n"},
        // Each option error is in the in-process table (CliProgramTest); the
        // built program refuses one as well, and touches nothing.
        UsageCase{"UnknownOptionAfterTheFolders",
                  {"@/src", "@/dest", "--bogus"},
                  "vantrel-cli: unknown option '--bogus'\nUsage:"},
        // After "--" an option's name is a folder's.
        UsageCase{"OptionNameAfterDoubleDash",
                  {"--", "--dry-run"},
                  "vantrel-cli: source folder '--dry-run' does not exist.\n"},
        // The set is there, and stays whole.
        UsageCase{"DeleteSourceByShortName",
                  {"-D", "@/src", "@/dest"},
                  "vantrel-cli: option '-D' is not accepted: --delete-source deletes the source files, so it must be "
                  "spelled out in full\nUsage:"},
        UsageCase{"DeleteSourceShortened",
                  {"@/src", "--delete"},
                  "vantrel-cli: option '--delete' is not accepted: --delete-source deletes the source files, so it "
                  "must be spelled out in full\nUsage:"},
        UsageCase{"EmptyDestination", {"@/src", ""}, "vantrel-cli: a folder name cannot be empty"}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return param.param.label; });

TEST(CliInfo, HelpAndVersionExitZero)
{
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(
        help.out.rfind("Usage: vantrel-cli [--date] [--delete-source] [--dry-run] [--source=MODE] "
                       "[--on-collision=POLICY] [--name-pattern=PATTERN] [--patient-token=KIND] "
                       "[--patient-key=FILE] [--patient-map=FILE] [--manifest=FILE] [--skip-identical] [--summary] "
                       "[--verbose] "
                       "[--help] [--version] SOURCE [DESTINATION]\n"
                       "  or:  vantrel-cli [OPTION]... -t DEST SOURCE...\n",
                       0),
        0u);
    EXPECT_EQ(help.err, "");
    const CliResult version = RunCli({"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vantrel-cli 1.0.0.1\n");
}

// The usage lines name every option the help describes.
TEST(CliInfo, UsageLineListsEveryOption)
{
    const CliResult help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::vector<std::string> lines = Lines(help.out);
    ASSERT_FALSE(lines.empty());
    // "  -d, --date", or "      --delete-source" for an option without a short name.
    std::vector<std::string> described;
    for (const std::string& line : lines)
        if ((line.rfind("  -", 0) == 0 && line.find(", --") == 4) || line.rfind("      --", 0) == 0)
            described.push_back(line.substr(8, line.find(' ', 8) - 8));
    EXPECT_EQ(described.size(), 19u);
    ASSERT_GE(lines.size(), 4u);
    const CliResult error = RunCli({"--bogus"});
    const std::vector<std::string> errorLines = Lines(error.err);
    ASSERT_GE(errorLines.size(), 5u);
    EXPECT_EQ(errorLines[1], lines[0]); // the same usage lines after an error
    EXPECT_EQ(errorLines[2], lines[1]);
    EXPECT_EQ(errorLines[3], lines[2]);
    EXPECT_EQ(errorLines[4], lines[3]);
    for (const std::string& option : described) {
        if (option == "target-directory=DEST") {
            EXPECT_NE(lines[1].find("-t DEST SOURCE..."), std::string::npos) << lines[1];
        } else if (option == "verify=MANIFEST") {
            // It takes no folders: a usage line of its own.
            EXPECT_EQ(lines[2], "  or:  vantrel-cli --verify=MANIFEST");
        } else if (option == "undo=MANIFEST" || option == "force") {
            EXPECT_NE(lines[3].find(option == "force" ? "[--force]" : "--undo=MANIFEST"), std::string::npos)
                << lines[3];
        } else {
            EXPECT_NE(lines[0].find("[--" + option + "]"), std::string::npos) << option << " in " << lines[0];
        }
    }
}

// As with GNU tools, options may follow the folders; "--" ends them.
TEST_F(Cli, OptionsMayStandAnywhereAmongTheFolders)
{
    const CliResult plan = RunCli({"--delete-source", Src(), "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(Lines(plan.out).size(), 31u);
    EXPECT_EQ(ListTree(m_work.Path()), m_before); // a dry run, nothing moved

    const CliResult ended = RunCli({"--dry-run", "--", Src(), Dest()});
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(ListTree(m_work.Path()), m_before);

    const CliResult dated = RunCli({Src(), Dest(), "--date"});
    EXPECT_EQ(dated.exitCode, 0) << dated.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames(true)));
    ExpectSourceIntact();
}

// The source folder written another way is the source folder: the images
// are renamed in place, not copied beside themselves.
TEST_F(Cli, SourceFolderSpeltAnotherWayRenamesInPlace)
{
    const CliResult result = RunCli({Src(), Src() + "/."});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Src()), Sorted(Concat(Concat(FolderSkeleton(), {"DICOMDIR"}), ExpectedNames())));
    ExpectOutsideUntouched();
}

struct DestinationCase
{
    const char* label;
    // Prepares the work folder; returns the destination to give.
    std::string (*prepare)(const TempDir& work);
    std::string warning; // on stderr; "@" stands for the destination
    bool asNobody;
    const char* details = nullptr; // a regular expression stderr must also match
};

inline void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliDryRunDestination : public Cli, public ::testing::WithParamInterface<DestinationCase>
{};

// A destination the real run would stop at is found by the dry run: it
// warns, names the folder, exits 5 and changes nothing.
TEST_P(CliDryRunDestination, IsWarnedOfWithExitFive)
{
    const std::string dest = GetParam().prepare(m_work);
    m_before = ListTree(m_work.Path());
    const CliResult result = RunCli({"--dry-run", Src(), dest}, {}, GetParam().asNobody);
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_EQ(Lines(result.out).size(), 31u); // the plan is still printed whole
    std::string warning = GetParam().warning;
    warning.replace(warning.find('@'), 1, dest);
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
    if (GetParam().details) {
        EXPECT_TRUE(std::regex_search(result.err, std::regex(GetParam().details))) << result.err;
    }
    EXPECT_EQ(ListTree(m_work.Path()), m_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDryRunDestination,
    ::testing::Values(DestinationCase{"Missing", [](const TempDir& work) { return work / "nowhere"; },
                                      "vantrel-cli: destination folder '@' does not exist.\n", false},
                      DestinationCase{"NotAFolder", [](const TempDir& work) { return work / "bystander.txt"; },
                                      "vantrel-cli: destination folder '@' is not a folder.\n", false},
                      DestinationCase{"NotWritable",
                                      [](const TempDir& work) {
                                          ::chmod(work.Path().c_str(), 0755);
                                          ::chmod((work / "dest").c_str(), 0555);
                                          return work / "dest";
                                      },
                                      "vantrel-cli: destination folder '@' is not writable.\n", true},
                      // One image that holds more (a hole, taking no space itself) than the
                      // destination's file system has free.
                      DestinationCase{"LacksSpace",
                                      [](const TempDir& work) {
                                          struct statvfs space
                                          {};
                                          ::statvfs((work / "dest").c_str(), &space);
                                          const off_t free =
                                              static_cast<off_t>(space.f_bavail) * static_cast<off_t>(space.f_frsize);
                                          ::truncate((work / "src/77654033/CR1/6154").c_str(), free + (off_t(1) << 30));
                                          return work / "dest";
                                      },
                                      "vantrel-cli: destination folder '@' lacks the free space for the copies", false,
                                      // More than a gigabyte, in the unit a file manager would show.
                                      "for the copies: they need [0-9]+\\.[0-9] [GTPE]B, with [0-9]+\\.[0-9] [kMGTPE]B "
                                      "free\\.\n"}),
    [](const ::testing::TestParamInfo<DestinationCase>& param) { return param.param.label; });

// Images that are only renamed need no space: a move within the file system.
TEST_F(Cli, DryRunOfAMoveNeedsNoSpace)
{
    struct statvfs space
    {};
    ASSERT_EQ(::statvfs(Dest().c_str(), &space), 0);
    const off_t free = static_cast<off_t>(space.f_bavail) * static_cast<off_t>(space.f_frsize);
    ASSERT_EQ(::truncate((Src() + "/77654033/CR1/6154").c_str(), free + (off_t(1) << 30)), 0);
    const CliResult result = RunCli({"--dry-run", "--delete-source", Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

// A name whose fixed parts alone exceed the destination's limit cannot be
// shortened to fit; the dry run says so. Longer texts are shortened, and
// the names fit.
TEST(CliPlan, NameTooLongForTheDestinationIsWarnedOf)
{
    TempDir dir;
    fixtures::ImageHeader hostile;
    hostile.modality = std::string(300, 'M');
    fixtures::ImageHeader wordy;
    wordy.instanceNumber = "2";
    wordy.patientName = std::string(200, 'P');
    wordy.studyDescription = std::string(200, 'D');
    fixtures::WriteFileSet(dir / "set", {{"IM1", hostile}, {"IM2", wordy}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    const CliResult result = RunCli({"--dry-run", dir / "set", dir / "out"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    const std::string hostileName = "DOE_JOHN." + std::string(300, 'M') + ".HEAD.1.1.IMA";
    EXPECT_NE(result.err.find("vantrel-cli: name too long for the destination: " + dir / "out/" + hostileName +
                              " (from " + dir / "set/IM1)\n"),
              std::string::npos)
        << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              dir / "set/IM2\t" + dir / "out/" + std::string(200, 'P') + ".MR." + std::string(43, 'D') + ".1.2.IMA");
}

// The toolkit's own lines name no file: without --verbose the run says
// instead, in one line, which image's header could not be read, and goes on.
TEST_F(Cli, UnreadableHeaderIsOneLineNamingTheImage)
{
    const std::string damaged = Src() + "/" + IdToPath(fixtures::kPydicomImages[4].fileId);
    fixtures::WriteBytes(damaged, "plain text, not DICOM");
    auto toolkitLines = [](const std::string& err) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(err))
            if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0)
                found.push_back(line);
        return found;
    };
    auto ourLines = [&](const std::string& err) {
        std::vector<std::string> found;
        for (const std::string& line : Lines(err))
            if (line.rfind("vantrel-cli: Could not read the header of ", 0) == 0)
                found.push_back(line);
        return found;
    };
    const std::string expectedStart = "vantrel-cli: Could not read the header of " + damaged + " (";

    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        const CliResult result = dryRun ? RunCli({"--dry-run", Src(), Dest()}) : RunCli({Src(), Dest()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(toolkitLines(result.err).empty()) << result.err;
        const std::vector<std::string> lines = ourLines(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_EQ(lines[0].rfind(expectedStart, 0), 0u) << lines[0];
    }
    EXPECT_EQ(ListTree(Dest()).size(), 31u); // the run went on

    // --verbose shows the toolkit's own lines as well.
    const CliResult verbose = RunCli({"--verbose", "--dry-run", Src(), m_work / "dest"});
    EXPECT_FALSE(toolkitLines(verbose.err).empty()) << verbose.err;
    EXPECT_EQ(ourLines(verbose.err).size(), 1u) << verbose.err;
}

// Ctrl+C during a transfer: the program stops between two images, says at
// which one and exits 130. It is stopped after its first progress line,
// through a pipe of one page that the test does not read meanwhile: the run
// cannot get more than a page of lines ahead of the signal, wherever it comes.
TEST(CliStop, CtrlCSaysWhereTheRunStoppedAndExits130)
{
    TempDir dir;
    constexpr int kImages = 400;
    std::vector<fixtures::FileSetImage> images;
    for (int i = 0; i < kImages; ++i) {
        fixtures::ImageHeader header;
        header.instanceNumber = std::to_string(i + 1);
        images.push_back({"IM" + std::to_string(i), header});
    }
    fixtures::WriteFileSet(dir / "set", images);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const std::vector<std::string> sourceBefore = ListTree(dir / "set");

    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    ASSERT_GT(::fcntl(errPipe[0], F_SETPIPE_SZ, 4096), 0);
    const std::string set = dir / "set";
    const std::string out = dir / "out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(errPipe[1], 2) < 0)
            ::_exit(126);
        ::close(errPipe[0]);
        ::execl(VANTREL_CLI, VANTREL_CLI, "--verbose", set.c_str(), out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::close(errPipe[1]);

    std::string err;
    bool signalled = false;
    char buffer[512];
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<std::size_t>(n));
        if (!signalled && err.find("Working... (file 0/400)\n") != std::string::npos) {
            ASSERT_EQ(::kill(pid, SIGINT), 0);
            signalled = true;
        }
    }
    ::close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(signalled) << err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;

    // The last progress line shows the image before the one it stopped at.
    const std::vector<std::string> lines = Lines(err);
    ASSERT_GE(lines.size(), 2u) << err;
    std::smatch stop;
    ASSERT_TRUE(std::regex_match(lines.back(), stop,
                                 std::regex("vantrel-cli: stopped by the user at image ([0-9]+) of 400\\. "
                                            "Run the same command again to finish\\.")))
        << err;
    const int at = std::stoi(stop[1]);
    EXPECT_GE(at, 2);
    EXPECT_LT(at, kImages);
    EXPECT_EQ(lines[lines.size() - 2], "Working... (file " + std::to_string(at - 2) + "/400)");

    // No image from the one it stopped at on is there, and none is cut off.
    std::size_t named = 0;
    for (const std::string& name : ListTree(out)) {
        if (name[0] == '.')
            continue; // a copy that waited for its name
        int instance = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "DOE_JOHN.MR.HEAD.1.%3d.IMA", &instance), 1) << name;
        EXPECT_LT(instance, at) << name;
        EXPECT_EQ(ReadBytes(out + "/" + name), ReadBytes(set + "/IM" + std::to_string(instance - 1))) << name;
        ++named;
    }
    EXPECT_LT(named, static_cast<std::size_t>(at));
    EXPECT_EQ(ListTree(set), sourceBefore);
}

// Without its DICOMDIR, a scan of the set copies every image under the name
// the DICOMDIR's walk gives it, and the count line says how they were found.
TEST_F(Cli, ScanWithoutTheDicomDirGivesTheSameNames)
{
    ASSERT_EQ(std::remove((Src() + "/DICOMDIR").c_str()), 0);
    const CliResult plain = RunCli({Src(), Dest()});
    EXPECT_EQ(plain.exitCode, 2) << plain.err;

    const CliResult result = RunCli({"--source=scan", "--summary", Src(), Dest()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_EQ(Lines(result.err).back(), "vantrel-cli: 0 listed, 31 found by scan, 31 transferred, 0 already "
                                        "transferred, 0 skipped as duplicates, 0 missing, 0 unreadable.");
}

// The count line ends a run in a log only when asked for; a dry run counts
// what the run would do, and checks the DICOMDIR against the folder.
TEST_F(Cli, CountLineOffATerminalOnlyWithSummary)
{
    const CliResult plain = RunCli({Src(), Dest()});
    EXPECT_EQ(plain.err.find(" listed, "), std::string::npos) << plain.err;

    fixtures::ImageHeader unlisted;
    unlisted.instanceNumber = std::string("99");
    fixtures::WriteImage(Src() + "/EXTRA/IM0", unlisted);
    const CliResult plan = RunCli({"--dry-run", "--summary", Src(), m_work / "elsewhere"});
    EXPECT_NE(
        plan.err.find("vantrel-cli: warning: The DICOMDIR does not list the DICOM file " + Src() + "/EXTRA/IM0.\n"),
        std::string::npos)
        << plan.err;
    EXPECT_NE(plan.err.find("vantrel-cli: 31 listed, 0 found by scan, 31 to transfer, 0 already transferred, 0 "
                            "skipped as duplicates, 0 missing, 1 not listed, 0 unreadable.\n"),
              std::string::npos)
        << plan.err;
}

// Two discs with the same images into one folder: one copy of each, the
// rest counted as duplicates; the same disc again changes nothing.
TEST_F(Cli, SeveralDiscsWithTheSameImagesGiveOneCopy)
{
    fixtures::CopyTree(Src(), m_work / "disc2");
    const CliResult clash = RunCli({"-t", Dest(), Src(), m_work / "disc2"});
    EXPECT_EQ(clash.exitCode, 1) << clash.err;
    EXPECT_TRUE(ListTree(Dest()).empty());

    const CliResult result = RunCli({"--skip-identical", "--summary", "-t", Dest(), Src(), m_work / "disc2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_NE(result.err.find("62 listed, 0 found by scan, 31 transferred, 0 already transferred, 31 skipped as "
                              "duplicates"),
              std::string::npos)
        << result.err;

    const CliResult again = RunCli({"--skip-identical", "--summary", "-t", Dest(), m_work / "disc2"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find(" 0 transferred, "), std::string::npos) << again.err;
    ExpectSourceIntact();
}

// With several sources the destination is none of them.
TEST_F(Cli, SeveralSourcesRefuseADestinationAmongThem)
{
    fixtures::CopyTree(Src(), m_work / "disc2");
    const std::vector<std::string> before = ListTree(m_work.Path());
    const CliResult result = RunCli({"-t", Src(), Src(), m_work / "disc2"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.err, "vantrel-cli: the destination '" + Src() +
                              "' is one of the sources; with several sources, give another.\n");
    EXPECT_EQ(ListTree(m_work.Path()), before);
}

// A disc image copies under the names its set gets from a folder; what an
// archive cannot do is refused before anything is written.
TEST_F(Cli, DiscImageCopiesAndRefusesWhatItCannot)
{
    const std::string disc = std::string(VANTREL_SET_ARCHIVES) + "/set-rr.iso";
    const CliResult noDestination = RunCli({disc});
    EXPECT_EQ(noDestination.exitCode, 2);
    EXPECT_EQ(noDestination.err,
              "vantrel-cli: '" + disc + "' is an archive: give a DESTINATION folder for its images.\n");
    const CliResult deleting = RunCli({"--delete-source", disc, Dest()});
    EXPECT_EQ(deleting.exitCode, 2);
    EXPECT_NE(deleting.err.find("--delete-source is refused"), std::string::npos) << deleting.err;
    EXPECT_TRUE(ListTree(Dest()).empty());

    const CliResult copied = RunCli({disc, Dest()});
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(ListTree(Dest()), Sorted(ExpectedNames()));
    EXPECT_EQ(ReadBytes(Dest() + "/DOE_PETER.MR.BRAIN-MRA.700.4.IMA"), ReadBytes(Src() + "/98892003/MR700/4467"));
}

// A zip whose entry leads outside it is refused as a whole, with exit 2.
TEST_F(Cli, ArchiveThatClimbsOutIsRefused)
{
    TempDir zips;
    const std::string zip = zips / "climb.zip";
    ASSERT_EQ(std::system(("python3 -c \"import zipfile; z = zipfile.ZipFile('" + zip +
                           "', 'w'); z.writestr('../IM0', b'DICM'); z.close()\"")
                              .c_str()),
              0);
    const CliResult result = RunCli({"--dry-run", zip, Dest()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "vantrel-cli: The archive " + zip + " is refused: its entry ../IM0 leads outside it.\n");
    const CliResult run = RunCli({zip, Dest()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(ListTree(Dest()).empty());
}

// With suffixes, the dry run names each duplicate and each suffix, and the
// run gives the two images of one name two names.
TEST(CliCollision, SuffixesAreListedByTheDryRun)
{
    TempDir dir;
    fixtures::ImageHeader first;
    first.sopInstanceUid = std::string("1.2.3");
    fixtures::ImageHeader second;
    second.sopInstanceUid = std::string("1.2.840.113619.2.1");
    fixtures::WriteFileSet(dir / "disc1", {{"IM0", first}});
    fixtures::WriteFileSet(dir / "disc2", {{"IM0", second}, {"IM1", first}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    const CliResult plan =
        RunCli({"--dry-run", "--on-collision=suffix", "-t", dir / "out", dir / "disc1", dir / "disc2"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(plan.out, dir / "disc1/IM0\t" + dir / "out/DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA\n" + dir / "disc2/IM0\t" +
                            dir / "out/DOE_JOHN.MR.HEAD.1.1_66S5HR.IMA\n");
    EXPECT_EQ(plan.err,
              "vantrel-cli: name taken, given a suffix: " + dir / "out/DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA (from " +
                  dir / "disc1/IM0)\nvantrel-cli: name taken, given a suffix: " +
                  dir / "out/DOE_JOHN.MR.HEAD.1.1_66S5HR.IMA (from " +
                  dir / "disc2/IM0)\nvantrel-cli: skipped as "
                        "a duplicate: " +
                  dir / "disc2/IM1 (the same image is " + dir / "out/DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA)\n");

    const CliResult run = RunCli({"--on-collision=suffix", "-t", dir / "out", dir / "disc2", dir / "disc1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1_66S5HR.IMA", "DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA"}));
}

// The default name written as a pattern gives the default names, byte for
// byte, with and without the date.
TEST_F(Cli, DefaultPatternSpeltOutGivesTheDefaultNames)
{
    const std::string kPlain = "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.IMA";
    const std::string kDated = "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.{SeriesDate:date}.IMA";
    for (const auto& [pattern, dated] : {std::pair{kPlain, false}, std::pair{kDated, true}}) {
        const CliResult byDefault = RunCli({"--dry-run", dated ? "--date" : "--summary", Src(), Dest()});
        const CliResult byPattern = RunCli({"--dry-run", "--name-pattern=" + pattern, Src(), Dest()});
        EXPECT_EQ(byPattern.exitCode, 0) << byPattern.err;
        EXPECT_EQ(byPattern.out, byDefault.out);
    }
    const CliResult help = RunCli({"--help"});
    EXPECT_NE(help.out.find(kPlain), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(kDated), std::string::npos) << help.out;
}

// Folders per patient, study and series, copied byte for byte.
TEST_F(Cli, PatternPutsImagesIntoFoldersPerSeries)
{
    const std::string pattern = "--name-pattern={PatientID}/{StudyDate}-{StudyDescription|\"STUDY\"}/"
                                "{SeriesNumber:3}-{SeriesDescription|'SERIES'}/{InstanceNumber:4}.dcm";
    const CliResult plan = RunCli({"--dry-run", pattern, Src(), Dest()});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    const std::vector<std::string> lines = Lines(plan.out);
    EXPECT_EQ(lines.size(), std::size(fixtures::kPydicomImages));

    const CliResult run = RunCli({pattern, Src(), Dest()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [source, destination] :
         {std::pair{"98892003/MR700/4467", "98890234/20030505-Brain-MRA/700-ANGIO Projected from   C/0004.dcm"},
          std::pair{"77654033/CR2/6247", "77654033/20010101-XR C Spine Comp Min 4 Views/002-Cervical OBLI 1/0001.dcm"}})
        EXPECT_EQ(ReadBytes(Dest() + "/" + destination), ReadBytes(Src() + "/" + source)) << destination;
    // Every line of the plan was carried out, and copied whole.
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(ReadBytes(line.substr(tab + 1)), ReadBytes(line.substr(0, tab))) << line;
    }
    ExpectSourceIntact();

    // The same run again finds every copy done.
    const CliResult again = RunCli({pattern, "--summary", Src(), Dest()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find(" 0 transferred, 31 already transferred"), std::string::npos) << again.err;
}

// In place, a move into folders keeps the folders it made when the emptied
// sources go; the folders left inside them stay, as after any move in place.
TEST_F(Cli, PatternWithFoldersRenamesInPlace)
{
    const std::string original = ReadBytes(Src() + "/98892003/MR700/4467");
    const CliResult run = RunCli(
        {"--delete-source", "--name-pattern={PatientID}/{SeriesNumber:auto}_{InstanceNumber:auto}_{0008,0018}", Src()});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    const std::vector<std::string> tree = ListTree(Src());
    std::vector<std::string> files;
    std::copy_if(tree.begin(), tree.end(), std::back_inserter(files),
                 [](const std::string& entry) { return entry.back() != '/'; });
    EXPECT_EQ(files.size(), std::size(fixtures::kPydicomImages));
    for (const std::string& file : files)
        EXPECT_TRUE(file.rfind("77654033/", 0) == 0 || file.rfind("98890234/", 0) == 0) << file;
    const auto moved = std::find_if(files.begin(), files.end(),
                                    [](const std::string& file) { return file.rfind("98890234/700_4_", 0) == 0; });
    ASSERT_NE(moved, files.end());
    EXPECT_EQ(ReadBytes(Src() + "/" + *moved), original);
}

struct PatternErrorCase
{
    std::vector<std::string> args;
    std::string says;
};

class CliPatternError : public Cli, public ::testing::WithParamInterface<PatternErrorCase>
{};

TEST_P(CliPatternError, ExitsTwoAndWritesNothing)
{
    std::vector<std::string> args = GetParam().args;
    args.push_back(Src());
    args.push_back(Dest());
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_TRUE(ListTree(Dest()).empty());
    ExpectSourceIntact();
    ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Refused, CliPatternError,
                         ::testing::Values(PatternErrorCase{{"--name-pattern={PatientsName}.dcm"}, "PatientName"},
                                           PatternErrorCase{{"--name-pattern={PatientName.dcm"}, "{"},
                                           PatternErrorCase{{"--name-pattern=PatientName}.dcm"}, "}"},
                                           PatternErrorCase{{"--name-pattern=../{PatientID}.dcm"}, ".."},
                                           PatternErrorCase{{"--name-pattern=/{PatientID}.dcm"}, "/"},
                                           PatternErrorCase{{"--name-pattern=C:{PatientID}.dcm"}, "C:"},
                                           PatternErrorCase{{"--name-pattern={Modality:auto}.dcm"}, "auto"},
                                           PatternErrorCase{{"--name-pattern="}, "--name-pattern"},
                                           PatternErrorCase{{"--date", "--name-pattern={PatientID}.dcm"}, "--date"},
                                           PatternErrorCase{{"--name-pattern={PatientToken}.dcm"}, "patient token"},
                                           PatternErrorCase{
                                               {"--patient-token=hash", "--name-pattern={PatientID}/{InstanceNumber}"},
                                               "patient"},
                                           PatternErrorCase{{"--patient-token=seq"}, "--patient-map"},
                                           PatternErrorCase{{"--patient-token=other"}, "--patient-token"}));

namespace {

// The patients' names and IDs of the set, which no output of a run with a
// patient token may hold, in any letter case; the source paths, which are
// the user's own (and hold Patient IDs in this set), left out.
bool HoldsIdentity(std::string text, const std::string& sourceFolder)
{
    for (std::size_t at = text.find(sourceFolder); at != std::string::npos; at = text.find(sourceFolder))
        text.erase(at, text.find_first_of(" \t\n)", at) - at);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* identity : {"ARCHIBALD", "PETER", "CITIZEN", "77654033", "98890234", "12345678"})
        if (text.find(identity) != std::string::npos)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

} // namespace

// Hash tokens: the same patient gets the same token on every copy of a
// disc, and nothing a run writes or says names a patient.
TEST_F(Cli, HashTokensAreStableAndHideThePatient)
{
    const std::string config = m_work / "config";
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config};
    fixtures::CopyTree(Src(), m_work / "copy");
    const CliResult first = RunCli({"--patient-token=hash", "--summary", Src(), Dest()}, env);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("does not anonymise"), std::string::npos) << first.err;

    // The key is the user's, readable by the user alone.
    struct stat key
    {};
    ASSERT_EQ(::stat((config + "/vantrel/patient-token.key").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(key.st_size, 32);

    const std::string second = m_work / "second";
    ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
    const CliResult again = RunCli({"--patient-token=hash", m_work / "copy", second}, env);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ListTree(second), ListTree(Dest()));

    // One patient's series alone, as a third disc: the same token.
    const std::string third = m_work / "third";
    ASSERT_EQ(::mkdir(third.c_str(), 0755), 0);
    const CliResult alone = RunCli({"--patient-token=hash", "--source=scan",
                                    "--name-pattern={PatientToken}/{SeriesNumber}_{InstanceNumber}.dcm",
                                    m_work / "copy/98892003/MR700", third},
                                   env);
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    const std::vector<std::string> thirdTree = ListTree(third);
    ASSERT_FALSE(thirdTree.empty());
    const std::string token = thirdTree.front().substr(0, thirdTree.front().find('/'));
    EXPECT_EQ(token.size(), 10u);
    const std::vector<std::string> names = ListTree(Dest());
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.rfind(token + ".MR.BRAIN-MRA.700.", 0) == 0;
    })) << token;

    const CliResult plan = RunCli({"--patient-token=hash", "--dry-run", Src(), m_work / "elsewhere"}, env);
    std::string destinations;
    for (const std::string& line : Lines(plan.out))
        destinations += line.substr(line.find('\t') + 1) + '\n';
    for (const std::string& text :
         {Joined(names), Joined(thirdTree), first.err, again.err, alone.err, destinations, plan.err, first.out})
        EXPECT_FALSE(HoldsIdentity(text, m_work.Path())) << text;
}

// Sequence tokens: numbered in walk order, kept in an owner-only mapping
// outside the destination; a second disc keeps the first disc's numbers.
TEST_F(Cli, SequenceTokensKeepTheirNumbersAcrossDiscs)
{
    const std::string map = m_work / "private/patients.map";
    const std::string pattern = "--name-pattern={PatientToken}_{Modality}_{SOPInstanceUID}";
    const CliResult inside = RunCli({"--patient-token=seq", "--patient-map=" + Dest() + "/map", Src(), Dest()});
    EXPECT_EQ(inside.exitCode, 2) << inside.err;
    EXPECT_TRUE(ListTree(Dest()).empty());

    const CliResult plan = RunCli({"--patient-token=seq", "--patient-map=" + map, "--dry-run", pattern, Src(), Dest()});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_NE(plan.out.find("/P001_"), std::string::npos) << plan.out;
    struct stat status
    {};
    EXPECT_NE(::stat(map.c_str(), &status), 0) << "a dry run writes no mapping";

    // The second disc holds only the second patient the first run met.
    ASSERT_EQ(::mkdir((m_work / "disc2").c_str(), 0755), 0);
    fixtures::CopyTree(Src() + "/98892003", m_work / "disc2/98892003");
    const CliResult first = RunCli({"--patient-token=seq", "--patient-map=" + map, pattern, Src(), Dest()});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(::stat(map.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string mapping = ReadBytes(map);
    EXPECT_NE(mapping.find("P001\t"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("P002\t"), std::string::npos) << mapping;
    const std::vector<std::string> names = ListTree(Dest());
    std::string peter; // the token the first run gave the MR images
    for (const std::string& name : names)
        if (name.find("_MR_") != std::string::npos)
            peter = name.substr(0, 4);
    ASSERT_FALSE(peter.empty());

    const std::string second = m_work / "second";
    ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
    const CliResult next =
        RunCli({"--patient-token=seq", "--patient-map=" + map, "--source=scan", pattern, m_work / "disc2", second});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    for (const std::string& name : ListTree(second))
        EXPECT_EQ(name.substr(0, 4), peter) << name;
    EXPECT_EQ(ReadBytes(map), mapping) << "a known patient adds nothing";
    for (const std::string& text : {Joined(names), first.err, next.err})
        EXPECT_FALSE(HoldsIdentity(text, m_work.Path())) << text;
}

// Echoes that share a series and instance number: a pattern that cannot
// tell them apart stops the run, or gives each a stable suffix, whatever
// the order of the discs.
TEST_F(Cli, ImagesThatShareAPatternNameStopOrTakeSuffixes)
{
    const std::string pattern = "--name-pattern={PatientID}/{SeriesNumber}_{InstanceNumber}.dcm";
    const CliResult stop = RunCli({pattern, Src(), Dest()});
    EXPECT_EQ(stop.exitCode, 1) << stop.err;
    EXPECT_NE(stop.err.find("The name pattern gives both the same name"), std::string::npos) << stop.err;
    EXPECT_TRUE(ListTree(Dest()).empty());

    // The MR series of the set on two discs, in either order.
    for (const char* disc : {"a", "b"})
        ASSERT_EQ(::mkdir((m_work / disc).c_str(), 0755), 0);
    fixtures::CopyTree(Src() + "/98892003/MR1", m_work / "a/MR1");
    fixtures::CopyTree(Src() + "/98892003/MR2", m_work / "b/MR2");
    std::vector<std::vector<std::string>> trees;
    for (const auto& [first, second] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
        const std::string out = m_work / (std::string("out-") + first);
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        const CliResult run =
            RunCli({"--on-collision=suffix", "--source=scan", pattern, "-t", out, m_work / first, m_work / second});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        trees.push_back(ListTree(out));
    }
    EXPECT_EQ(trees[0], trees[1]);
    EXPECT_EQ(std::count_if(trees[0].begin(), trees[0].end(),
                            [](const std::string& name) { return name.rfind("98890234/1_1_", 0) == 0; }),
              3);
}

// A copy with a record: sha256sum checks the copies by it; the same record
// is never written over.
TEST_F(Cli, ManifestLetsSha256sumCheckTheCopies)
{
    const std::string manifest = m_work / "run.jsonl";
    const CliResult run = RunCli({"--manifest=" + manifest, Src(), Dest()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string check = "cd '" + Dest() + "' && sha256sum --quiet -c '" + manifest + ".sha256'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_EQ(Lines(ReadBytes(manifest)).size(), 1 + std::size(fixtures::kPydicomImages) + 1);

    const std::string before = ReadBytes(manifest);
    const CliResult again = RunCli({"--manifest=" + manifest, Src(), m_work / "elsewhere"});
    EXPECT_EQ(again.exitCode, 2) << again.err;
    EXPECT_NE(again.err.find("never overwritten"), std::string::npos) << again.err;
    EXPECT_EQ(ReadBytes(manifest), before);
    const CliResult inside = RunCli({"--manifest=" + Dest() + "/run.jsonl", Src(), Dest()});
    EXPECT_EQ(inside.exitCode, 2) << inside.err;
}

// A run with --delete-source and a record, undone: the dry run lists a move
// per image and the DICOMDIR's restoring, the undo puts the set back whole,
// and run again finds everything undone already.
TEST_F(Cli, UndoPutsAMovedSetBackWithItsDicomDir)
{
    const std::string manifest = m_work / "run.jsonl";
    const CliResult run = RunCli({"--manifest=" + manifest, "--delete-source", Src(), Dest()});
    ASSERT_EQ(run.exitCode, 3) << run.err; // the emptied folders stay, as without a record
    const std::size_t images = std::size(fixtures::kPydicomImages);
    const std::string counted = " 0 missing, 0 changed, 0 in the way, 0 left alone.\n";

    const CliResult plan = RunCli({"--undo=" + manifest, "--dry-run"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    const std::vector<std::string> steps = Lines(plan.out);
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const std::string& s) { return s.rfind("move\t", 0) == 0; }),
              static_cast<long>(images));
    EXPECT_NE(std::find(steps.begin(), steps.end(), "restore\t" + manifest + ".dicomdir-0\t" + Src() + "/DICOMDIR"),
              steps.end())
        << plan.out;
    EXPECT_EQ(plan.err, "vantrel-cli: " + std::to_string(images) + " to undo, 0 already undone," + counted);

    const CliResult undo = RunCli({"--undo=" + manifest});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(undo.err, "vantrel-cli: " + std::to_string(images) + " undone, 0 already undone," + counted);
    ExpectSourceIntact();
    EXPECT_TRUE(ListTree(Dest()).empty());

    const CliResult again = RunCli({"--undo=" + manifest});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "vantrel-cli: 0 undone, " + std::to_string(images) + " already undone," + counted);
}

// A run's copies checked later by its manifest: every file as written, one
// changed, and a manifest that is not one.
TEST_F(Cli, VerifyExitsByWhatItFoundAndAlwaysCounts)
{
    const CliResult copy = RunCli({"--manifest=" + m_work / "run.jsonl", Src(), Dest()});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;

    const CliResult fine = RunCli({"--verify=" + m_work / "run.jsonl"});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(fine.out, "");
    EXPECT_EQ(fine.err, "vantrel-cli: 31 verified, 0 missing, 0 changed, 0 not listed.\n");

    const std::string changed = Dest() + "/" + ExpectedNames().front();
    std::string bytes = ReadBytes(changed);
    bytes[bytes.size() / 2] ^= 0x01;
    fixtures::WriteBytes(changed, bytes);
    const CliResult fault = RunCli({"--verify", m_work / "run.jsonl"});
    EXPECT_EQ(fault.exitCode, 1) << fault.err;
    EXPECT_EQ(fault.err, "vantrel-cli: changed: " + changed +
                             " (its content is not the listed one)\n"
                             "vantrel-cli: 30 verified, 0 missing, 1 changed, 0 not listed.\n");

    const CliResult notOne = RunCli({"--verify=" + Src() + "/DICOMDIR"});
    EXPECT_EQ(notOne.exitCode, 2) << notOne.err;
    EXPECT_EQ(notOne.err.rfind("vantrel-cli: manifest '" + Src() + "/DICOMDIR': ", 0), 0u) << notOne.err;
    ExpectSourceIntact();
}
