// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// The rules of Windows file names, as plain text: compiled on every system,
// so that every build tests them; only the Windows file layer applies them.
namespace platform {

// The form of an output file name that Windows accepts as a name, when the
// name as built is not one:
// - the characters < > : " / \ | ? * and the control characters become "_";
// - a reserved device name as the part before the first dot (CON, PRN, AUX,
//   NUL, COM0-COM9, LPT0-LPT9, also with superscript 1-3, CONIN$, CONOUT$;
//   in any case, trailing spaces ignored) gets "_" appended: Windows would
//   open the device for "CON.MR.HEAD.03.007.IMA";
// - dots and spaces at the end of the name become "_": Windows would drop them.
// A name that is valid already comes back unchanged.
std::string WindowsSafeName(const std::string& name);

// False for a path component that Windows would not read as the file of that
// name in its folder: one made only of dots and spaces (Windows drops them at
// the end of a name, so "..." and ". ." read as "." or the folder itself) or
// a reserved device name ("CON", "nul.dcm": the console, the null device).
bool IsPlainWindowsName(const std::string& component);

} // namespace platform
