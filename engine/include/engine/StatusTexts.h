// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// Texts a run shows to the user.
namespace statustexts {

inline constexpr const char* kWorking = "Working...";
inline constexpr const char* kWorkingFile = "Working... (file %d/%d)";
inline constexpr const char* kDone = "DONE!";
inline constexpr const char* kRemovalNote = "  Could not remove source files/folders.";

} // namespace statustexts

} // namespace engine
