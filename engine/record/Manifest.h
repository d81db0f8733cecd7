// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The record of one run: what went where, as JSON Lines, so that it can be
// verified and undone later.
//
// The first line is the header:
//   {"manifest":"vantrel","format":1,"version":"1.0.0.1","time":"2026-12-18T10:30:00Z",
//    "sources":["/media/cdrom","disc2.iso"],"destination":"/home/u/Scans",
//    "options":["--name-pattern=..."],"naming":"{PatientName:upper}...","action":"copy"}
// then one line per image, in the order the run made them:
//   {"image":{"source":0,"from":"DICOM/ST0/IM0","to":"DOE_JOHN.MR.HEAD.1.1.IMA","size":1234,
//    "sha256":"<64 hex>","uid":"1.2.3","done":"copied"}}
// and lines for what the run did besides:
//   {"folder":{"made":"98890234/700"}}                       a folder made inside the destination
//   {"folder":{"source":0,"removed":"DICOM/ST0"}}             a folder removed from a source
//   {"dicomdir":{"source":0,"removed":"DICOMDIR","kept":"FILE.dicomdir-0"}}
//   {"end":"completed"}                                       the run's last line, when it ended
// "from" is relative to its source (in an archive, the entry's path), "to"
// relative to the destination, "kept" relative to the manifest's folder;
// every relative path uses "/". A path whose bytes are not UTF-8 is written
// as "from_hex" / "to_hex" instead. A line cut short (a power cut while it
// was written) is ignored, as is any line of a kind a reader does not know.

// What the run did with an image.
enum class ManifestDone
{
    Copied,
    Moved,     // into another folder
    Renamed,   // in its own folder
    Duplicate, // skipped: the same image is in the destination ("to" names it)
    Earlier,   // skipped: an earlier run that stopped had transferred it ("to")
};

struct ManifestHeader
{
    int format = 1;
    std::string version;
    std::string time;                 // UTC, ISO 8601
    std::vector<std::string> sources; // as given, made absolute
    std::string destination;          // absolute
    std::vector<std::string> options; // the command line's options, as given
    std::string naming;               // the name pattern (the default name written as one)
    std::string action;               // "copy" or "move"
};

struct ManifestImage
{
    std::uint32_t source = 0;
    std::string from; // relative to the source, "/" between parts
    std::string to;   // relative to the destination, "/" between parts
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex of the destination's bytes
    std::string uid;    // SOP Instance UID; may be empty
    ManifestDone done = ManifestDone::Copied;
};

struct ManifestFolder
{
    std::string path;                    // relative, "/" between parts
    std::optional<std::uint32_t> source; // removed from this source; none: made in the destination
};

struct ManifestDicomDir
{
    std::uint32_t source = 0;
    std::string removed; // relative to the source
    std::string kept;    // the copy the run kept, relative to the manifest's folder
};

struct Manifest
{
    ManifestHeader header;
    std::vector<ManifestImage> images;
    std::vector<ManifestFolder> folders; // in the order the run made or removed them
    std::vector<ManifestDicomDir> dicomDirs;
    bool ended = false; // the run wrote its last line
};

// One line of each kind, without its line end.
std::string ManifestHeaderLine(const ManifestHeader& header);
std::string ManifestImageLine(const ManifestImage& image);
std::string ManifestFolderLine(const ManifestFolder& folder);
std::string ManifestDicomDirLine(const ManifestDicomDir& dicomDir);
std::string ManifestEndLine(const std::string& how);

// The manifest in `text`: nullopt, with `error`, when its first line is not
// a manifest's header, or a complete line is not JSON of a known kind.
std::optional<Manifest> ParseManifest(const std::string& text, std::string& error);

// The manifest in the file at `path`, as ParseManifest reads it.
std::optional<Manifest> ReadManifest(const std::string& path, std::string& error);

// The line of `path` (relative to the destination, "/" between parts) in
// a FILE.sha256 beside the manifest, as sha256sum writes it (binary mode):
// sha256sum -c, run in the destination, checks the copies without Vantrel.
std::string Sha256SumLine(const std::string& sha256, const std::string& path);

// The text of `done` in a manifest ("copied", ...), and back.
const char* ManifestDoneText(ManifestDone done);
std::optional<ManifestDone> ManifestDoneOf(const std::string& text);

// `relative`, a manifest's path with "/" between parts, under `folder` as
// the system writes paths; nullopt when it is absolute, names a drive, or
// has a part that is empty, "." or ".." (a manifest may come from anyone).
std::optional<std::string> ResolveManifestPath(const std::string& folder, const std::string& relative);

} // namespace engine
