// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "DicomDirRecords.h"

class DcmDirectoryRecord;

namespace engine {

// Two ways in which the toolkit (DCMTK 3.6.7) fails on a crafted DICOMDIR
// instead of reporting it:
// - it builds a DICOMDIR's record tree and frees it by recursion, one call
//   level per nesting level: records nested a hundred thousand levels deep
//   overflow the stack. Real file sets nest a handful of levels.
// - some damaged Directory Record Type values make its reading throw
//   std::out_of_range (from DcmByteString::verify), which would end the program.
inline constexpr std::size_t kMaxDicomDirNesting = 1024;

// The stack of the threads DICOM files are parsed on. The toolkit takes about
// 1.5 KiB of stack per nested sequence: this is deep enough for half a
// million. Only address space: memory is taken as deep as a parse goes.
inline constexpr std::size_t kParseStackBytes = std::size_t(1) << 30;

// The record tree of the DICOMDIR at `path`, exactly as the toolkit's
// DcmDicomDir builds it, under a root record of its own. The file is parsed
// once, flat; the nesting of its records is checked on that parse before any
// tree is built. The root is empty when the file cannot be read, its records
// nest deeper than `limit` levels, or reading it throws. A file whose records
// were read in full before bytes that are not DICOM gives its tree, and sets
// `*trailingBytes` when given. The file is read on a thread with a large
// stack, as the toolkit parses nested sequences by recursion; free the tree
// on such a thread too.
std::unique_ptr<DcmDirectoryRecord> ReadDicomDirTree(const std::string& path, std::size_t limit = kMaxDicomDirNesting,
                                                     bool* trailingBytes = nullptr);

// The Referenced File ID of every record at the fourth level of `root`'s tree
// (normally the images), in the tree's order; std::nullopt for a record
// without one. A value ends at its first NUL byte, and the spaces before that
// byte are padding too.
FileIdList FourthLevelFileIdsInTree(DcmDirectoryRecord& root);

// The Referenced SOP Instance UID in File of the same records, in the same
// order, unpadded alike.
FileIdList FourthLevelInstanceUidsInTree(DcmDirectoryRecord& root);

} // namespace engine
