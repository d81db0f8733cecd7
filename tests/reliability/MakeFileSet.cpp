// SPDX-License-Identifier: BSD-3-Clause
// make-fileset: writes real DICOM file sets (images and DICOMDIR, through
// DCMTK) for the fault, crash and hostile-input tests.
//
//   make-fileset FOLDER mixed COUNT [PIXEL_BYTES]
//       COUNT images with distinct output names: every fourth one directly in
//       FOLDER (a top-level file), the others in DICOM/S<n>/ (a top-level folder).
//   make-fileset FOLDER deep DEPTH
//       one image, and a record chain DEPTH levels deep holding more images
//       below the fourth level.
//   make-fileset FOLDER many COUNT
//       a DICOMDIR with COUNT image records in one series, all naming the one
//       image file IM0 (the walk reads it COUNT times).
//   make-fileset FOLDER longname LENGTH
//       one image IM1 whose Patient's Name is LENGTH letters long.
//   make-fileset FOLDER ids FILEID...
//       one image per Referenced File ID given (the first that names an
//       existing file path is written; others are only listed).
#include "fixtures/FixtureBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

std::string ToPath(const std::string& fileId)
{
    std::string path = fileId;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

void Mixed(const std::string& folder, int count, std::size_t pixelBytes)
{
    std::vector<fixtures::DirRecord> images;
    for (int i = 0; i < count; ++i) {
        char fileId[64];
        if (i % 4 == 0)
            std::snprintf(fileId, sizeof fileId, "IMG%04d", i);
        else
            std::snprintf(fileId, sizeof fileId, "DICOM\\S%d\\IM%04d", i % 3, i);
        fixtures::ImageHeader header;
        header.seriesNumber = std::to_string(i % 3 + 1);
        header.instanceNumber = std::to_string(i + 1);
        header.pixelBytes = pixelBytes + static_cast<std::size_t>(i) * 2;
        header.sopInstanceUid = fixtures::NewUid();
        fixtures::WriteImage(folder + "/" + ToPath(fileId), header);
        fixtures::DirRecord record = fixtures::Image(std::string(fileId));
        record.instanceUid = header.sopInstanceUid;
        images.push_back(std::move(record));
    }
    fixtures::WriteDicomDir(folder + "/DICOMDIR",
                            {fixtures::Patient({fixtures::Study({fixtures::Series(std::move(images))})})});
}

// A chain of `depth` levels; every level from the fourth on holds an image
// record beside the next level, so that images stand at every depth.
fixtures::DirRecord Chain(int level, int depth)
{
    fixtures::DirRecord record;
    // The toolkit allows private records below any record, and below each other.
    static const char* const kTypes[] = {"PATIENT", "STUDY", "SERIES"};
    record.type = level < 4 ? kTypes[level - 1] : "PRIVATE";
    if (level >= 4) {
        char fileId[32];
        std::snprintf(fileId, sizeof fileId, "L%d", level);
        record.fileId = std::string(fileId);
    }
    if (level < depth)
        record.children.push_back(Chain(level + 1, depth));
    return record;
}

void Deep(const std::string& folder, int depth)
{
    fixtures::WriteImage(folder + "/L4");
    fixtures::WriteImage(folder + "/L5");
    fixtures::WriteDicomDir(folder + "/DICOMDIR", {Chain(1, depth)});
}

void Many(const std::string& folder, int count)
{
    fixtures::WriteImage(folder + "/IM0");
    std::vector<fixtures::DirRecord> images(static_cast<std::size_t>(count), fixtures::Image(std::string("IM0")));
    fixtures::WriteDicomDir(folder + "/DICOMDIR",
                            {fixtures::Patient({fixtures::Study({fixtures::Series(std::move(images))})})});
}

void LongName(const std::string& folder, int length)
{
    fixtures::ImageHeader header;
    header.patientName = std::string(static_cast<std::size_t>(length), 'A');
    fixtures::WriteImage(folder + "/IM1", header);
    fixtures::WriteSimpleDicomDir(folder + "/DICOMDIR", {"IM1"});
}

void Ids(const std::string& folder, const std::vector<std::string>& fileIds)
{
    std::vector<fixtures::DirRecord> images;
    int instance = 1;
    for (const std::string& fileId : fileIds) {
        images.push_back(fixtures::Image(fileId));
        const std::string path = ToPath(fileId);
        if (!path.empty() && path[0] != '/' && path.find("..") == std::string::npos &&
            path.find('\0') == std::string::npos) {
            fixtures::ImageHeader header;
            header.instanceNumber = std::to_string(instance++);
            fixtures::WriteImage(folder + "/" + path, header);
        }
    }
    fixtures::WriteDicomDir(folder + "/DICOMDIR",
                            {fixtures::Patient({fixtures::Study({fixtures::Series(std::move(images))})})});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FOLDER mixed|deep|many|longname|ids ARG...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string kind = argv[2];
    try {
        if (kind == "mixed")
            Mixed(folder, std::atoi(argv[3]), argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1024);
        else if (kind == "deep")
            Deep(folder, std::atoi(argv[3]));
        else if (kind == "many")
            Many(folder, std::atoi(argv[3]));
        else if (kind == "longname")
            LongName(folder, std::atoi(argv[3]));
        else if (kind == "ids")
            Ids(folder, std::vector<std::string>(argv + 3, argv + argc));
        else {
            std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], kind.c_str());
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
