// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// <windows.h> without the macros that would clash with the platform layer:
// windows.h names GetFileAttributes, MoveFile and the others as macros for
// their A or W forms, and the attribute constants as macros too. Only the
// explicit W forms are used here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetFileAttributes
#undef SetFileAttributes
#undef MoveFile
#undef CopyFile
#undef DeleteFile
#undef RemoveDirectory
#undef INVALID_FILE_ATTRIBUTES
#undef FILE_ATTRIBUTE_READONLY
#undef FILE_ATTRIBUTE_DIRECTORY
#undef FILE_ATTRIBUTE_NORMAL
