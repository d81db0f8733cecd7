// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Most of a header's parsing time goes to elements nobody asks for: sequences
// of references and codes, vendor blocks. This walks the start of a DICOM
// file, element by element and without recursion, and returns its top-level
// data-set elements whose tags are in `kept`, up to the first element at or
// after `stopTag`, byte for byte, in file order: an Explicit VR Little Endian
// data set of a few elements instead of hundreds, in which the toolkit finds
// each kept value as in the file.
//
// Only the plainest form is taken: a preamble, "DICM", a file meta group with
// its group length, and a data set in Explicit VR Little Endian, every length
// even and within the bytes. Anything else (another encoding, an unknown VR,
// an item or an unknown-length value where none belongs, bytes that end
// before `stopTag` unless they are the whole file) gives std::nullopt, and
// the caller leaves the file to the toolkit.
std::optional<std::string> KeepTopLevelElements(std::string_view fileStart, bool wholeFile,
                                                const std::vector<std::uint32_t>& kept, std::uint32_t stopTag);

} // namespace engine
