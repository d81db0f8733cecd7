// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Texts a run shows to the user.
namespace StatusTexts {

inline constexpr const char* kWorking = "Working...";
// A printf format that takes two int values, the file's number first and then the total.
inline constexpr const char* kWorkingFile = "Working... (file %d/%d)";
inline constexpr const char* kDone = "DONE!";
// The two leading spaces are part of the text and leave a gap when it follows another.
inline constexpr const char* kRemovalNote = "  Could not remove source files/folders.";
inline constexpr const char* kCopyError = "Error copying/moving file(s).\n"
                                          "Make sure the source folder is readable and the\n"
                                          "destination folder is writeable.";

} // namespace StatusTexts
