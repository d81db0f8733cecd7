// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Texts of the dialog that name its own controls; the engine words outcomes
// only.
namespace DialogTexts {

inline constexpr const char* kNoDestination = "No destination folder: the Destination Folder field is empty.\n"
                                              "Choose a folder with its \"...\" button, or type one.";

// The date option as the dialog labels it, for the hint after two images
// would share a name.
inline constexpr const char* kDateOptionName = "\"Use Date in Filenames\"";

} // namespace DialogTexts
