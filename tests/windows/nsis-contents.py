#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""What an NSIS installer made with SetCompressor /SOLID lzma carries.

  nsis-contents.py branding SETUP.exe
      the pages' branding line, from the installer's own string table
  nsis-contents.py pictures SETUP.exe WIDTHxHEIGHT...
      fails unless the bitmaps packed into it are exactly those sizes

The header and every packed file follow the first header in one LZMA stream:
the header, then each file, each after its length in 4 bytes.
"""
import lzma
import re
import struct
import sys


def stream(path):
    data = open(path, "rb").read()
    at = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    if at < 4:
        sys.exit("no NSIS header in " + path)
    body = data[at + 24:]
    props, dictionary = body[0], struct.unpack_from("<I", body, 1)[0]
    decoder = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "dict_size": dictionary,
        "lc": props % 9, "lp": props // 9 % 5, "pb": props // 45}])
    return decoder.decompress(body[5:])


def blocks(path):
    data, at = stream(path), 0
    while at + 4 <= len(data):
        length = struct.unpack_from("<I", data, at)[0] & 0x7FFFFFFF
        yield data[at + 4:at + 4 + length]
        at += 4 + length


def branding(path):
    header = next(blocks(path))
    strings = re.findall(r"[ -~]{4,}", header.decode("utf-16-le", "replace"))
    print("\n".join(s for s in strings if "Nullsoft" in s or re.fullmatch(r"Vantrel \d+(\.\d+)+", s)))


def pictures(path, expected):
    sizes = []
    for block in blocks(path):
        if block[:2] == b"BM" and len(block) >= 26:
            width, height = struct.unpack_from("<ii", block, 18)
            sizes.append("%dx%d" % (width, abs(height)))
    if sorted(sizes) != sorted(expected):
        sys.exit("%s carries the bitmaps %s, not %s" % (path, " ".join(sorted(sizes)) or "(none)",
                                                          " ".join(sorted(expected))))
    print("%s carries the bitmaps %s" % (path, " ".join(sorted(sizes))))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "branding":
        branding(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "pictures":
        pictures(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
