#pragma once

// The program's version data, shown by `--version` and in the About box.
namespace VersionInfo {

inline constexpr const char* kProductName = "Vantrel";
inline constexpr const char* kFileVersion = "1.0.0.1";
inline constexpr const char* kProductVersion = "1.0.0.1";
inline constexpr int kVersionNumbers[4] = {1, 0, 0, 1};
inline constexpr const char* kInternalName = "Vantrel";
inline constexpr const char* kFileDescription = "Vantrel DICOM file set renamer";
inline constexpr const char* kCopyright = "Copyright (C) 2026 The Vantrel developers";

} // namespace VersionInfo
