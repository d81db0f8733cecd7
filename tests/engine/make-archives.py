#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes the archives that ArchiveReaderTest reads into the folder given:
disc images made by genisoimage as discs are mastered, zip files written by
Python's zipfile and, where a zip must hold what zipfile cannot write (code
page 437 names, a stale Unicode path field, encryption), by the small writer
below. Made on the build machine, for the Linux and the Windows build alike.

    make-archives.py OUTPUT_FOLDER [GENISOIMAGE]
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile
import zlib

# 2001-02-03 04:05:06 UTC, the modification time of IM001 everywhere.
IM001_TIME = 981173106
# A large image, so that its data comes in several blocks: the test makes
# the same bytes.
IM000 = bytes((i * 7 + 3) % 251 for i in range(200000))
FILES = {
    "DICOMDIR": b"the DICOMDIR",
    "DICOM/ST000/SE000/IM000": IM000,
    "DICOM/ST000/SE000/IM001": b"the second image",
    "\u00c4rger/\u00dc.dcm": b"umlauts",
}


def write_tree(root, files, links=()):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.utime(os.path.join(root, "DICOM/ST000/SE000/IM001"), (IM001_TIME, IM001_TIME))
    for name, target in links:
        os.symlink(target, os.path.join(root, name))


GENISOIMAGE = "genisoimage"


def genisoimage(out, tree, *options):
    subprocess.run([GENISOIMAGE, "-quiet", *options, "-o", out, tree], check=True, stderr=subprocess.DEVNULL)


def dos_time():
    date = ((2001 - 1980) << 9) | (2 << 5) | 3
    time = (4 << 11) | (5 << 5) | (6 // 2)
    return time, date


def zip_crypto(password, crc, data):
    """Traditional PKWARE encryption, as `zip -e` writes it."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def crc_step(value, byte):
        return zlib.crc32(bytes([byte]), value ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    def update(byte):
        keys[0] = crc_step(keys[0], byte)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = crc_step(keys[2], keys[1] >> 24)

    for byte in password:
        update(byte)
    out = bytearray()
    for byte in bytes(range(11)) + bytes([crc >> 24]) + data:
        temp = (keys[2] | 2) & 0xFFFF
        out.append(byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF))
        update(byte)
    return bytes(out)


def raw_zip(entries):
    """A stored zip of (name bytes, data, flags, extra, unix mode or None, password or None)."""
    out = bytearray()
    central = bytearray()
    time, date = dos_time()
    for name, data, flags, extra, mode, password in entries:
        crc = zlib.crc32(data)
        payload = data
        if password:
            payload = zip_crypto(password, crc, data)
            flags |= 1
        offset = len(out)
        out += struct.pack("<4sHHHHHIIIHH", b"PK\3\4", 20, flags, 0, time, date, crc, len(payload), len(data),
                           len(name), len(extra)) + name + extra + payload
        made_by = (3 << 8 | 20) if mode is not None else 20
        attributes = (mode << 16) if mode is not None else 0
        central += struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\1\2", made_by, 20, flags, 0, time, date, crc,
                               len(payload), len(data), len(name), len(extra), 0, 0, 0, attributes,
                               offset) + name + extra
    out += central + struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, len(entries), len(entries), len(central),
                                 len(out), 0)
    return bytes(out)


def unicode_path(name, utf8_name):
    field = bytes([1]) + struct.pack("<I", zlib.crc32(name)) + utf8_name.encode()
    return struct.pack("<HH", 0x7075, len(field)) + field


def entry(name, data, flags=0, extra=b"", mode=None, password=None):
    return (name, data, flags, extra, mode, password)


def main(out):
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        full = os.path.join(work, "full")
        write_tree(full, FILES, [("link", "DICOM/ST000"), ("DICOM/up", "../DICOMDIR"), ("out", "../../etc"),
                                 ("abs", "/etc/passwd")])
        plain = os.path.join(work, "plain")
        write_tree(plain, {k: v for k, v in FILES.items() if k.isascii()} | {"readme.txt": b"read me"})

        # Rock Ridge and Joliet, as Linux mastering tools write discs; Joliet
        # alone, as Windows ones do; and ISO 9660 names alone.
        genisoimage(os.path.join(out, "disc-rr.iso"), full, "-J", "-R")
        joliet = os.path.join(work, "joliet")
        write_tree(joliet, FILES)
        genisoimage(os.path.join(out, "disc-joliet.iso"), joliet, "-J")
        image = os.path.join(work, "plain.iso")
        genisoimage(image, plain)
        with open(image, "rb") as f:
            disc = f.read()
        # A second version of a file, as some discs carry: "IM001.;2".
        assert disc.count(b"IM001.;1") == 1
        with open(os.path.join(out, "disc-plain.iso"), "wb") as f:
            f.write(disc.replace(b"IM001.;1", b"IM001.;2"))

        # Cut short in the middle of IM000's data.
        with open(os.path.join(out, "disc-rr.iso"), "rb") as f:
            disc = f.read()
        with open(os.path.join(out, "disc-truncated.iso"), "wb") as f:
            f.write(disc[: disc.index(IM000[:4096]) + 100000])

        # A UDF disc without an ISO 9660 directory: a UDF image whose ISO
        # 9660 volume descriptors are blanked out.
        image = os.path.join(work, "udf.iso")
        genisoimage(image, plain, "-udf")
        with open(image, "rb") as f:
            disc = bytearray(f.read())
        for sector in range(16, 32):
            if disc[sector * 2048 + 1: sector * 2048 + 6] == b"CD001":
                disc[sector * 2048: (sector + 1) * 2048] = bytes(2048)
        with open(os.path.join(out, "disc-udf.img"), "wb") as f:
            f.write(disc)

        # The file set as zipfile writes it: deflated, a folder entry, the
        # UTF-8 flag on the name that needs it, IM001's time in the extended
        # timestamp field (UTC; the entry's own time is local).
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("DICOM/", b"")
            for name, data in FILES.items():
                info = zipfile.ZipInfo(name, date_time=(2001, 2, 3, 4, 5, 6))
                info.compress_type = zipfile.ZIP_DEFLATED
                if name.endswith("IM001"):
                    info.extra = struct.pack("<HHBl", 0x5455, 5, 1, IM001_TIME)
                z.writestr(info, data)
        data = stream.getvalue()
        with open(os.path.join(out, "set.zip"), "wb") as f:
            f.write(data)
        # A flipped byte in IM000's compressed data, and the file cut short.
        start = data.index(b"DICOM/ST000/SE000/IM000") + len("DICOM/ST000/SE000/IM000") + 1000
        with open(os.path.join(out, "damaged.zip"), "wb") as f:
            f.write(data[:start] + bytes([data[start] ^ 0x55]) + data[start + 1:])
        with open(os.path.join(out, "truncated.zip"), "wb") as f:
            f.write(data[: len(data) // 2])

        # Names in each encoding a zip may use, each entry's data its name as
        # the reader must give it.
        names = [
            (b"\x9a.dcm", 0, b""),                                # code page 437: U with diaeresis
            (b"caf\xc3\xa9", 0, b""),                             # valid UTF-8, but not flagged so
            ("\u00dcber.dcm".encode(), 0x800, b""),               # flagged UTF-8
            (b"\xff\xfe", 0x800, b""),                            # flagged, but not UTF-8
            (b"_ber.txt", 0, unicode_path(b"_ber.txt", "\u00fcber.txt")),  # Unicode path field
            (b"\x84.txt", 0, unicode_path(b"old.txt", "stale.txt")),       # a field left from another name
        ]
        shown = ["\u00dc.dcm", "caf\u251c\u2310", "\u00dcber.dcm", "\u00a0\u25a0", "\u00fcber.txt", "\u00e4.txt"]
        with open(os.path.join(out, "names.zip"), "wb") as f:
            f.write(raw_zip([entry(n, s.encode(), flags, extra) for (n, flags, extra), s in zip(names, shown)]))

        # Names and links that lead out of the folder the zip is unpacked in.
        link = 0o120777
        with open(os.path.join(out, "climb.zip"), "wb") as f:
            f.write(raw_zip([
                entry(b"../evil.dcm", b"x"), entry(b"/abs.dcm", b"x"), entry(b"C:/drive.dcm", b"x"),
                entry(b"a/../../b.dcm", b"x"), entry(b"a\\..\\..\\c.dcm", b"x"), entry(b"./dot/ok.dcm", b"x"),
                entry(b"in/up", b"../DICOMDIR", mode=link), entry(b"in/out", b"../../x", mode=link),
                entry(b"abs", b"/etc/passwd", mode=link), entry(b"win", b"C:\\x", mode=link),
            ]))

        # An encrypted entry after a plain one.
        encrypted = raw_zip([entry(b"plain.dcm", b"plain"), entry(b"secret.dcm", b"secret", password=b"pw")])
        with zipfile.ZipFile(io.BytesIO(encrypted)) as z:
            assert z.read("secret.dcm", pwd=b"pw") == b"secret"
        with open(os.path.join(out, "encrypted.zip"), "wb") as f:
            f.write(encrypted)

        # What the reader refuses: a tar, and an empty file.
        with tarfile.open(os.path.join(out, "set.tar"), "w") as tar:
            tar.add(os.path.join(plain, "DICOMDIR"), "DICOMDIR")
        open(os.path.join(out, "empty.iso"), "wb").close()
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        GENISOIMAGE = sys.argv[2]
    main(sys.argv[1])
