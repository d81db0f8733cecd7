#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
# The Windows zip holds the two programs and, beside them, only files a
# Windows user can open: .txt files with CRLF line ends, among them the
# notices of the libraries linked into the programs.
#   zip-contents.py Vantrel-<version>-win64.zip
import sys
import zipfile

archive = zipfile.ZipFile(sys.argv[1])
names = [name for name in archive.namelist() if not name.endswith("/")]
top = {name.split("/", 1)[0] for name in names}
if len(top) != 1:
    sys.exit("FAILED: the zip has more than one top folder: %s" % sorted(top))
inside = sorted(name.split("/", 1)[1] for name in names)
programs = [name for name in inside if name.endswith(".exe")]
if programs != ["bin/vantrel-cli.exe", "bin/vantrel.exe"]:
    sys.exit("FAILED: the zip's programs are %s" % programs)
texts = [name for name in inside if not name.endswith(".exe")]
for name in texts:
    data = archive.read(next(n for n in names if n.endswith("/" + name)))
    if not name.endswith(".txt"):
        sys.exit("FAILED: %s is no .txt file" % name)
    if b"\r\n" not in data or data.count(b"\n") != data.count(b"\r\n"):
        sys.exit("FAILED: %s has line ends other than CRLF" % name)
for needed in ("README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
    if needed not in texts:
        sys.exit("FAILED: the zip lacks %s: %s" % (needed, texts))
# The libraries linked into the programs, each with its notice.
notices = archive.read(next(n for n in names if n.endswith("/THIRD-PARTY-NOTICES.txt"))).decode("utf-8", "replace")
for library, licence_words in (("DCMTK", "OFFIS e.V."), ("zlib", "Jean-loup Gailly"), ("MinGW-w64", "winpthreads")):
    if library not in notices or licence_words not in notices:
        sys.exit("FAILED: THIRD-PARTY-NOTICES.txt lacks the notice of %s" % library)
print("the programs, and beside them only .txt files with CRLF line ends:", ", ".join(texts))
