// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// Messages the user must read, in a message box or on the error stream,
// worded once for both front ends.
namespace messages {

inline constexpr const char* kNoDicomDir = "No DICOMDIR file in the source path.";

inline constexpr const char* kNoDictionary =
    "The DICOM data dictionary is not loaded, so image headers cannot be read correctly.\n"
    "Install DCMTK's dictionary (Debian package libdcmtk17) or point DCMDICTPATH at dicom.dic.";

inline constexpr const char* kNothingToTransfer =
    "No images found: the DICOMDIR lists no image files, or it cannot be read.\n"
    "Nothing was copied, moved or removed.";

inline constexpr const char* kCopyError = "Error copying/moving file(s).\n"
                                          "Make sure the source folder is readable and the\n"
                                          "destination folder is writeable.";

inline constexpr const char* kDicomDirTrailingBytes =
    "The DICOMDIR ends in bytes that are not part of it: they were left out, and its records used.";

} // namespace messages

} // namespace engine
