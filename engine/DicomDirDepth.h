#pragma once

#include <cstddef>
#include <string>

// The toolkit builds a DICOMDIR's record tree, copies it and frees it by
// recursion, one call level per nesting level: a crafted DICOMDIR nested a
// hundred thousand levels deep overflows the stack. Real file sets nest a
// handful of levels.
inline constexpr std::size_t kMaxDicomDirNesting = 1024;

// False when the records of the DICOMDIR at `path`, followed by their offset
// links as the toolkit follows them, nest deeper than `limit` levels. A file
// that cannot be read at all is not too deep.
bool DicomDirNestingWithin(const std::string& path, std::size_t limit = kMaxDicomDirNesting);
