// SPDX-License-Identifier: BSD-3-Clause
#include "DicomDirDepth.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

Uint32 OffsetValue(DcmItem& item, const DcmTagKey& tag)
{
    Uint32 value = 0;
    if (item.findAndGetUint32(tag, value, 0, OFFalse).bad())
        return 0;
    return value;
}

bool NestingWithin(const std::string& path, std::size_t limit)
{
    // Read flat: the records are only items of one sequence here, nothing
    // is linked, so nothing recurses.
    DcmFileFormat file;
    // Paths are UTF-8: on Windows the toolkit opens them through the wide API.
    file.loadFile(OFFilename(path.c_str(), OFTrue));
    DcmDataset* dataset = file.getDataset();
    DcmSequenceOfItems* sequence = nullptr;
    if (!dataset || dataset->findAndGetSequence(DCM_DirectoryRecordSequence, sequence).bad() || !sequence)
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
    lists.emplace_back(OffsetValue(*dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity), 1);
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

} // namespace

bool DicomDirSafeToRead(const std::string& path, std::size_t limit)
{
    // The only place where the engine catches: the toolkit's own reading
    // throws on some damaged files, and the tree must then not be built.
    try {
        return NestingWithin(path, limit);
    } catch (const std::exception&) {
        return false;
    }
}
