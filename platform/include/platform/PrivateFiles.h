// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// Files only their owner may read or write, such as a per-user secret key:
// made owner-only from the start, and read only while they still are. Paths
// are UTF-8 on every system.
namespace platform {

// The program's folder in this user's configuration: $XDG_CONFIG_HOME/vantrel
// (when set and absolute), else ~/.config/vantrel on POSIX;
// %APPDATA%\Vantrel on Windows. It need not exist yet. Empty when the
// system names no such place.
std::string UserConfigFolder();

// Creates the file `path` holding `bytes`, readable and writable by this
// user only, together with the folders above it that are missing (each of
// them owner-only too), and makes it durable. Fails when anything stands at
// `path` already: another process may have made it meanwhile, and
// GetFileKind(path) then tells it is there. Readers never see the file
// half-written: it is written under a temporary name and gets its own only
// when complete. False, with the reason in LastErrorText(), on any failure;
// nothing is then left at `path`.
bool CreatePrivateFile(const std::string& path, const std::string& bytes);

// Reads the whole regular file `path` (a final symbolic link is not
// followed) into `bytes`, provided that only its owner, this user, has
// access to it. False otherwise, with `problem` a sentence for the user;
// `missing` is set when nothing is at `path`, so that the caller may create
// it.
bool ReadPrivateFile(const std::string& path, std::string& bytes, std::string& problem, bool& missing);

// Appends `bytes` to the existing owner-only file `path`, after the same
// checks as ReadPrivateFile, and makes them durable. Never truncates and
// never creates. False with `problem` a sentence for the user; a write that
// fails half-way may leave part of `bytes` at the file's end.
bool AppendPrivateFile(const std::string& path, const std::string& bytes, std::string& problem);

} // namespace platform
