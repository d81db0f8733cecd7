// SPDX-License-Identifier: BSD-3-Clause
#include "DicomDirTree.h"
#include "DicomDirRecords.h"
#include "header/AttributeValues.h"

#include "platform/LargeStackThreads.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <exception>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace {

Uint32 OffsetValue(DcmItem& item, const DcmTagKey& tag)
{
    Uint32 value = 0;
    if (item.findAndGetUint32(tag, value, 0, OFFalse).bad())
        return 0;
    return value;
}

// Whether the records of a DICOMDIR read flat, followed by their offset
// links as the toolkit follows them, nest no deeper than `limit` levels.
// Nothing here recurses.
bool NestingWithin(DcmDataset& dataset, std::size_t limit)
{
    DcmSequenceOfItems* sequence = nullptr;
    if (dataset.findAndGetSequence(DCM_DirectoryRecordSequence, sequence).bad() || !sequence)
        return true;

    std::unordered_map<Uint32, DcmDirectoryRecord*> byOffset;
    byOffset.reserve(sequence->card());
    // Stepping from item to item; fetching each by index would search the
    // list from its start every time.
    for (DcmObject* item = sequence->nextInContainer(nullptr); item; item = sequence->nextInContainer(item))
        if (auto* record = dynamic_cast<DcmDirectoryRecord*>(item))
            byOffset.emplace(record->getFileOffset(), record);

    // Each list of records (root list, or a record's lower level) with its
    // depth; a record reached a second time is not followed again, as the
    // toolkit ignores later references.
    std::vector<std::pair<Uint32, std::size_t>> lists;
    std::unordered_set<Uint32> visited;
    lists.emplace_back(OffsetValue(dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity), 1);
    while (!lists.empty()) {
        auto [offset, depth] = lists.back();
        lists.pop_back();
        if (depth > limit)
            return false;
        while (offset != 0 && visited.insert(offset).second) {
            const auto found = byOffset.find(offset);
            if (found == byOffset.end())
                break;
            DcmDirectoryRecord& record = *found->second;
            const Uint32 lower = OffsetValue(record, DCM_OffsetOfReferencedLowerLevelDirectoryEntity);
            if (lower != 0)
                lists.emplace_back(lower, depth + 1);
            offset = OffsetValue(record, DCM_OffsetOfTheNextDirectoryRecord);
        }
    }
    return true;
}

// A name under the DICOMDIR file itself: opening it fails without touching
// anything, as a regular file has no entries.
std::string UnopenableName(const std::string& dicomDirPath)
{
    return dicomDirPath + "/\x01";
}

// The toolkit's DICOMDIR, built from a data set already parsed. Its
// constructors always load a file themselves: this one is given a name that
// cannot open, so it starts empty; the parsed elements then take the place
// of the empty ones, and the tree is built from them with the toolkit's own
// steps, as its constructor does after loading.
class CParsedDicomDir : public DcmDicomDir
{
public:
    CParsedDicomDir(const std::string& path, DcmDataset& parsed)
        : DcmDicomDir(OFFilename(UnopenableName(path).c_str(), OFTrue))
    {
        DcmDataset& dataset = getDataset();
        while (parsed.card() > 0)
            dataset.insert(parsed.remove(0UL), OFTrue);
        createNewElements("");
        convertLinearToTree();
    }
};

// A root record that takes over the lower-level records of another root as
// they are: moved, not copied, and with no check of their record types, so
// that the tree stays exactly the one the toolkit built.
class CAdoptedRoot : public DcmDirectoryRecord
{
public:
    CAdoptedRoot() : DcmDirectoryRecord(ERT_root, nullptr, OFFilename()) {}

    void Adopt(DcmDirectoryRecord& from)
    {
        while (from.cardSub() > 0)
            masterInsertSub(from.removeSub(0UL));
    }
};

// Loads the DICOMDIR at `path` into `file`, as the toolkit's loadFile does.
// A DICOMDIR whose Directory Record Sequence was read in full before its
// reading failed keeps what was read until then: the bytes after it are no
// part of it (`trailingBytes` is set). Any other failure is false.
bool LoadDicomDir(DcmFileFormat& file, const std::string& path, bool& trailingBytes)
{
    // Paths are UTF-8: on Windows the toolkit opens them through the wide API.
    DcmInputFileStream stream(OFFilename(path.c_str(), OFTrue));
    if (stream.status().bad())
        return false;
    file.transferInit();
    bool loaded = file.read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength).good();
    DcmDataset* dataset = file.getDataset();
    DcmSequenceOfItems* records = nullptr;
    // Whether each element was read in full can be asked only until the
    // transfer ends.
    if (!loaded && dataset && dataset->findAndGetSequence(DCM_DirectoryRecordSequence, records).good() && records &&
        records->transferState() == ERW_ready) {
        // What was being read when the bytes stopped making sense goes with them.
        for (unsigned long index = dataset->card(); index-- > 0;)
            if (dataset->getElement(index)->transferState() != ERW_ready) {
                const std::unique_ptr<DcmElement> dropped(dataset->remove(index));
            }
        loaded = true;
        trailingBytes = true;
    }
    file.transferEnd();
    return loaded;
}

std::unique_ptr<DcmDirectoryRecord> ReadTree(const std::string& path, std::size_t limit, bool& trailingBytes)
{
    auto root = std::make_unique<CAdoptedRoot>();
    DcmFileFormat file;
    // A file the toolkit cannot load completely gives it an empty tree.
    if (!LoadDicomDir(file, path, trailingBytes))
        return root;
    DcmDataset* parsed = file.getDataset();
    if (!parsed || !NestingWithin(*parsed, limit))
        return root;
    // Only the tree is kept: the DICOMDIR object and what is left of the
    // parsed file are freed at once.
    CParsedDicomDir dicomDir(path, *parsed);
    root->Adopt(dicomDir.getRootRecord());
    return root;
}

} // namespace

std::unique_ptr<DcmDirectoryRecord> ReadDicomDirTree(const std::string& path, std::size_t limit, bool* trailingBytes)
{
    std::unique_ptr<DcmDirectoryRecord> root;
    bool trailing = false;
    // The toolkit parses nested sequences by recursion: a DICOMDIR whose
    // elements nest deeply is read on a thread with a stack deep enough.
    platform::RunOnLargeStacks(1, kParseStackBytes, [&](std::size_t) {
        // The only place where the engine catches: the toolkit's own reading
        // throws on some damaged files, and the tree must then not be built.
        try {
            root = ReadTree(path, limit, trailing);
        } catch (const std::exception&) {
            root = std::make_unique<DcmDirectoryRecord>();
            trailing = false;
        }
    });
    if (trailingBytes)
        *trailingBytes = trailing;
    return root;
}

namespace {

// The value of `tag` in every fourth-level record of `root`'s tree.
FileIdList FourthLevelValues(DcmDirectoryRecord& root, const DcmTagKey& tag)
{
    FileIdList values;
    // Exactly four levels, whatever the record types: normally patient,
    // study, series and image.
    for (DcmDirectoryRecord* patient = root.nextSub(nullptr); patient; patient = root.nextSub(patient))
        for (DcmDirectoryRecord* study = patient->nextSub(nullptr); study; study = patient->nextSub(study))
            for (DcmDirectoryRecord* series = study->nextSub(nullptr); series; series = study->nextSub(series))
                for (DcmDirectoryRecord* image = series->nextSub(nullptr); image; image = series->nextSub(image)) {
                    OFString value;
                    if (image->findAndGetOFStringArray(tag, value, OFFalse).good())
                        values.emplace_back(attributevalues::Unpadded(value));
                    else
                        values.emplace_back(std::nullopt);
                }
    return values;
}

} // namespace

FileIdList FourthLevelFileIdsInTree(DcmDirectoryRecord& root)
{
    return FourthLevelValues(root, DCM_ReferencedFileID);
}

FileIdList FourthLevelInstanceUidsInTree(DcmDirectoryRecord& root)
{
    return FourthLevelValues(root, DCM_ReferencedSOPInstanceUIDInFile);
}

} // namespace engine
