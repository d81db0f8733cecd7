// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <string>

// Two ways in which the toolkit (DCMTK 3.6.7) fails on a crafted DICOMDIR
// instead of reporting it:
// - it builds a DICOMDIR's record tree, copies it and frees it by recursion,
//   one call level per nesting level: records nested a hundred thousand
//   levels deep overflow the stack. Real file sets nest a handful of levels.
// - some damaged Directory Record Type values make its reading throw
//   std::out_of_range (from DcmByteString::verify), which would end the program.
inline constexpr std::size_t kMaxDicomDirNesting = 1024;

// False when the toolkit cannot safely build the record tree of the DICOMDIR
// at `path`: its records, followed by their offset links as the toolkit
// follows them, nest deeper than `limit` levels, or reading it throws. The
// file is read flat, as one sequence of items, which recurses no deeper than
// the file's own sequence nesting. A file that cannot be read at all is safe:
// the toolkit gives an empty tree for it.
bool DicomDirSafeToRead(const std::string& path, std::size_t limit = kMaxDicomDirNesting);
