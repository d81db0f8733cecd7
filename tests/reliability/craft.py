# SPDX-License-Identifier: BSD-3-Clause
"""Crafted DICOMDIRs: a DICOMDIR written by the toolkit (through make-fileset)
is edited where the toolkit would refuse to write what a hostile or damaged
medium may hold: offset links forming cycles, huge record counts, nesting far
below the fourth level, hostile Referenced File IDs."""

import struct
import warnings

import pydicom

NEXT_TAG = b"\x04\x00\x00\x14UL\x04\x00"   # (0004,1400) Offset of the Next Directory Record
LOWER_TAG = b"\x04\x00\x20\x14UL\x04\x00"  # (0004,1420) Offset of Referenced Lower-Level Directory Entity
SEQUENCE_END = b"\xfe\xff\xdd\xe0\x00\x00\x00\x00"


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def write(path, data):
    with open(path, "wb") as stream:
        stream.write(bytes(data))


def records(path):
    """(file offset, record) of every directory record, in file order."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        dataset = pydicom.dcmread(path)
    return [(item.seq_item_tell, item) for item in dataset.DirectoryRecordSequence]


def set_offsets(path, changes):
    """changes: {record index: {"next": offset, "lower": offset}}; the values
    are overwritten in place, so every other byte keeps its position."""
    data = bytearray(read(path))
    found = records(path)
    for index, fields in changes.items():
        start = found[index][0]
        end = found[index + 1][0] if index + 1 < len(found) else data.rfind(SEQUENCE_END)
        for name, value in fields.items():
            tag = NEXT_TAG if name == "next" else LOWER_TAG
            at = data.find(tag, start, end)
            assert at >= 0, f"record {index} has no {name} offset"
            struct.pack_into("<I", data, at + len(tag), value)
    write(path, data)


def offset_of(path, index):
    return records(path)[index][0]


def replicate_last_record(path, count, chain):
    """Repeats the last record of the DICOMDIR `count` times in all: as
    siblings (chain=False) or each one below the one before (chain=True)."""
    data = read(path)
    start = records(path)[-1][0]
    end = data.rfind(SEQUENCE_END)
    item = bytearray(data[start:end])
    length = len(item)
    next_at = item.find(NEXT_TAG) + len(NEXT_TAG)
    lower_at = item.find(LOWER_TAG) + len(LOWER_TAG)
    out = bytearray(data[:start])
    body = bytearray(item * count)
    for i in range(count):
        base = i * length
        following = start + (i + 1) * length if i + 1 < count else 0
        struct.pack_into("<I", body, base + next_at, 0 if chain else following)
        struct.pack_into("<I", body, base + lower_at, following if chain else 0)
    out += body
    out += data[end:]
    write(path, out)


def set_file_id(path, index, value):
    """Gives record `index` the Referenced File ID `value` (bytes, written as
    they are, NUL bytes included) by rewriting the file with pydicom."""
    with warnings.catch_warnings():
        # pydicom rightly warns that such a value is no valid CS.
        warnings.simplefilter("ignore")
        dataset = pydicom.dcmread(path)
        record = dataset.DirectoryRecordSequence[index]
        record[0x00041500].value = value.decode("latin-1")
        dataset.save_as(path, write_like_original=True)
