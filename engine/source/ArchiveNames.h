// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>
#include <string>

// The names of an archive's entries as the reader gives them: UTF-8 text,
// relative, '/'-separated, and whether they lead out of the archive.
namespace engine::archivenames {

// Bytes whose encoding nobody recorded (Rock Ridge names): UTF-8 where they
// are valid UTF-8, else ISO 8859-1, so that every byte stays a character.
std::string TextOfUnknownBytes(const std::string& bytes);

// A zip entry's name from its local header: the Unicode path extra field
// where it belongs to this name (its checksum matches), else the name as
// UTF-8 where the header's flag says so, else code page 437, which is what
// a zip without either means whatever the reading system's locale.
// The name ends at a NUL, if it holds one.
struct ZipName
{
    std::string bytes;       // the name as stored in the header
    bool utf8Flag = false;   // general purpose flag bit 11
    std::string unicodePath; // the Unicode path extra field's name (0x7075), when there is one
    std::uint32_t unicodePathCrc = 0;
    bool hasUnicodePath = false;
};
std::string ZipNameText(const ZipName& name);

// Code page 437 (the zip default for names) as UTF-8.
std::string Cp437ToUtf8(const std::string& bytes);

// Drops an ISO 9660 version (";1") from the end of a file's name, and the
// "." left before it when the name has no extension ("IM000.;1").
std::string WithoutIsoVersion(const std::string& name);

// `name` as an entry's path: parts separated by single '/', without "."
// parts, a leading "/" or a trailing "/". `climbsOut` tells whether the
// name as stored would lead out of the folder the archive is unpacked in:
// absolute, a ".." part, or a drive ("C:"); '\' counts as a separator, as
// it does on Windows.
std::string EntryPath(const std::string& name, bool& climbsOut);

// Whether a symbolic link at `path` (an entry's path) to `target` leads
// outside the archive's root folder.
bool LinkClimbsOut(const std::string& path, const std::string& target);

} // namespace engine::archivenames
