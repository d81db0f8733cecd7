// SPDX-License-Identifier: BSD-3-Clause
// The fast readers (a DICOMDIR read straight from its bytes, an image header
// from the first block of its file) against the toolkit's parse of each whole
// file: every record, name and warning the same, over the project's corpus.
#include "EngineTestSupport.h"
#include "HeaderCases.h"
#include "engine/header/FastReaders.h"
#include "fixtures/PydicomFileSet.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

using namespace engine;

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_LEAK_CHECKS 1
#endif
#endif

using namespace enginetest;
using fixtures::ImageHeader;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPydicomTestFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
constexpr const char* kDicom3ToolsExamples = "/usr/share/doc/dicom3tools/examples";

// Turns the fast readers off for its lifetime.
class FastReadersOff
{
public:
    FastReadersOff() { fastreaders::SetEnabled(false); }
    ~FastReadersOff() { fastreaders::SetEnabled(true); }
    FastReadersOff(const FastReadersOff&) = delete;
    FastReadersOff& operator=(const FastReadersOff&) = delete;
};

// Every record of a plan, field by field, then the run's warnings.
std::vector<std::string> Describe(const CRenameJob& job)
{
    std::vector<std::string> lines;
    for (const auto& image : job.Images())
        lines.push_back(image.m_sourcePath + " -> " + BaseName(image.m_destPath) + " | " + image.m_patientName + " | " +
                        image.m_modality + " | " + image.m_studyDescription + " | " + image.m_seriesDate + " | " +
                        std::to_string(image.m_seriesNumber) + " | " + std::to_string(image.m_instanceNumber));
    for (const RunWarning& warning : job.Warnings())
        lines.push_back("warning: " + warning.text + " | " + warning.details);
    return lines;
}

std::vector<std::string> PlanDescription(const RunSettings& settings, bool fast)
{
    std::optional<FastReadersOff> off;
    if (!fast)
        off.emplace();
    CRenameJob job;
    job.Plan(settings);
    return Describe(job);
}

// Plans `settings` with the fast readers on and off, with and without the date.
void ExpectSameWithAndWithoutFastReaders(RunSettings settings)
{
    for (bool useDate : {false, true}) {
        SCOPED_TRACE(useDate ? "with the date" : "without the date");
        settings.m_useDate = useDate;
        const std::vector<std::string> fast = PlanDescription(settings, true);
        const std::vector<std::string> whole = PlanDescription(settings, false);
        ASSERT_EQ(fast.size(), whole.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
            EXPECT_EQ(fast[i], whole[i]);
    }
}

std::vector<std::string> DicomFilesIn(const std::string& folder, bool recursive)
{
    std::vector<std::string> files;
    if (!fs::is_directory(folder))
        return files;
    auto take = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("DICOMDIR", 0) != 0 && name.rfind("README", 0) != 0 &&
            entry.path().extension() != ".txt" && entry.path().extension() != ".json" &&
            entry.path().extension() != ".dump" && entry.path().extension() != ".gz")
            files.push_back(entry.path().string());
    };
    if (recursive)
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            take(entry);
    else
        for (const auto& entry : fs::directory_iterator(folder))
            take(entry);
    std::sort(files.begin(), files.end());
    return files;
}

// Headers written through the toolkit in every encoding, with the values
// that tell readers apart: padding, character sets, numbers out of range.
std::vector<ImageHeader> WrittenHeaders()
{
    std::vector<ImageHeader> headers;
    for (fixtures::Encoding encoding :
         {fixtures::Encoding::ExplicitLittle, fixtures::Encoding::ImplicitLittle, fixtures::Encoding::ExplicitBig})
        for (bool meta : {true, false})
            for (std::size_t pixels : {std::size_t(0), std::size_t(40000)}) {
                ImageHeader header;
                header.encoding = encoding;
                header.withMetaHeader = meta;
                header.pixelBytes = pixels;
                header.seriesDate = "20011231";
                headers.push_back(header);
                header.patientName = std::string("DOE^JOHN \0\0\0", 12);
                header.studyDescription = std::string(" HEAD \0", 7);
                header.seriesNumber = "2147483648";
                header.instanceNumber = "-2147483648";
                header.seriesDate = std::string("2001 \0", 6);
                headers.push_back(header);
                header.specificCharacterSet = "ISO_IR 100";
                header.patientName = "M\xDCLLER^J\xD6RG";
                header.seriesNumber = "99999999999";
                header.instanceNumber = "+12abc";
                headers.push_back(header);
            }
    return headers;
}

// The error lines ("E: ...") the toolkit writes to the standard error
// stream while `action` runs.
template <typename Action>
std::vector<std::string> ToolkitErrorLines(Action action)
{
    TempDir capture;
    const std::string path = capture / "stderr";
    std::cerr.flush();
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || file < 0 || ::dup2(file, 2) < 0)
        throw std::runtime_error("cannot capture the standard error stream");
    ::close(file);
    action();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::vector<std::string> lines;
    const std::string text = fixtures::ReadBytes(path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (text.compare(start, 3, "E: ") == 0)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST(FastReaders, EveryImageOfTheCorpusIsNamedAsTheWholeFileReadsIt)
{
    if (!fs::is_directory(kPydicomTestFiles))
        GTEST_SKIP() << "python3-pydicom's test files are not installed (" << kPydicomTestFiles << ")";
    TempDir dir;
    std::vector<std::string> ids;
    auto add = [&](const std::string& bytes) {
        const std::string id = "C" + std::to_string(ids.size());
        fixtures::WriteBytes(dir / ("src/" + id), bytes);
        ids.push_back(id);
    };
    std::vector<std::string> files;
    for (const std::string& folder : {std::string(kPydicomTestFiles), std::string(fixtures::kPydicomCharsetFiles),
                                      std::string(kDicom3ToolsExamples)})
        for (const std::string& file : DicomFilesIn(folder, false))
            files.push_back(file);
    for (const std::string& file : DicomFilesIn(fixtures::kPydicomDicomDirTests, true))
        files.push_back(file);
    for (const std::string& file : files)
        add(fixtures::ReadBytes(file));
    for (const HeaderCase& c : HeaderCases())
        add(c.bytes);
    for (const ImageHeader& header : WrittenHeaders()) {
        const std::string id = "C" + std::to_string(ids.size());
        fixtures::WriteImage(dir / ("src/" + id), header);
        ids.push_back(id);
    }
    fixtures::WriteSimpleDicomDir(dir / "src/DICOMDIR", ids);
    ASSERT_GT(files.size(), 100u);

    ExpectSameWithAndWithoutFastReaders(Settings(dir / "src", dir / "out"));
}

TEST(FastReaders, EveryDicomDirOfTheCorpusListsTheSameImages)
{
    if (!fs::is_directory(fixtures::kPydicomDicomDirTests))
        GTEST_SKIP() << "python3-pydicom's file sets are not installed (" << fixtures::kPydicomDicomDirTests << ")";
    std::vector<std::string> dicomDirs;
    for (const auto& entry : fs::directory_iterator(fixtures::kPydicomDicomDirTests))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("DICOMDIR", 0) == 0)
            dicomDirs.push_back(entry.path().string());
    std::sort(dicomDirs.begin(), dicomDirs.end());
#ifndef VANTREL_LEAK_CHECKS
    // Debian 12's toolkit throws from inside its own reading of this damaged
    // DICOMDIR, and leaks the records it was reading; the engine catches and
    // reads the DICOMDIR as empty. The leak is the toolkit's: the build with
    // leak checks leaves this one file to the other builds.
    dicomDirs.push_back(std::string(VANTREL_SOURCE_DIR) + "/tests/reliability/data/dicomdir-record-type-throws");
#endif

    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    for (const std::string& dicomDir : dicomDirs)
        for (const std::string& trailing : {std::string(), std::string(16, '\0'), std::string("JUNK"),
                                            std::string("\x10\x00\x10\x00PN\x04\x00", 8)}) {
            SCOPED_TRACE(dicomDir + " followed by " + std::to_string(trailing.size()) + " bytes");
            fixtures::WriteBytes(dir / "src/DICOMDIR", fixtures::ReadBytes(dicomDir) + trailing);
            ExpectSameWithAndWithoutFastReaders(Settings(dir / "src", dir / "out"));
        }

    SCOPED_TRACE("TINY_ALPHA");
    const std::string tiny = std::string(fixtures::kPydicomDicomDirTests) + "/TINY_ALPHA";
    ExpectSameWithAndWithoutFastReaders(Settings(tiny, dir / "out"));
}

class HeaderShape : public ::testing::TestWithParam<HeaderCase>
{};

// Each stated name with the fast readers on and off: the toolkit's reading
// of the whole file.
TEST_P(HeaderShape, GivesTheNameOfTheWholeFile)
{
    const HeaderCase& c = GetParam();
    TempDir dir;
    fixtures::WriteBytes(dir / "src/IM1", c.bytes);
    fixtures::WriteSimpleDicomDir(dir / "src/DICOMDIR", {"IM1"});
    const RunSettings settings = Settings(dir / "src", dir / "out");
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast readers on" : "fast readers off");
        std::optional<FastReadersOff> off;
        if (!fast)
            off.emplace();
        CRenameJob job;
        job.Plan(settings);
        if (!c.name.empty()) {
            EXPECT_EQ(DestNames(job), std::vector<std::string>{c.name});
        }
    }
    ExpectSameWithAndWithoutFastReaders(settings);

    // Reading only the start of a file is no error: the toolkit's error
    // lines are those of the whole file, once, or none.
    const std::vector<std::string> wholeFile = ToolkitErrorLines([&] {
        DcmFileFormat file;
        file.loadFile(OFFilename((dir / "src/IM1").c_str(), OFTrue), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
    });
    const std::vector<std::string> planned = ToolkitErrorLines([&] {
        CRenameJob job;
        job.Plan(settings);
    });
    if (!planned.empty()) {
        EXPECT_EQ(planned, wholeFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderShape, ::testing::ValuesIn(HeaderCases()),
                         [](const ::testing::TestParamInfo<HeaderCase>& param) { return param.param.label; });

// pydicom's RT dose, converted by a system that did not know its attributes:
// they are stored as UN, and read with their own value representations.
TEST(FastReaders, UnknownValueRepresentationsAreReadAsTheDictionarySaysForTheName)
{
    const std::string file = std::string(kPydicomTestFiles) + "/rtdose_rle.dcm";
    if (!fs::is_regular_file(file))
        GTEST_SKIP() << "python3-pydicom's test files are not installed (" << file << ")";
    TempDir dir;
    fixtures::WriteBytes(dir / "src/IM1", fixtures::ReadBytes(file));
    fixtures::WriteSimpleDicomDir(dir / "src/DICOMDIR", {"IM1"});
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{"LASTNAME_FIRSTNAME.RTDOSE..1.0.IMA"});
}
