# SPDX-License-Identifier: BSD-3-Clause
"""Power-cut states from the log of write-log-fs, and the disk images that
hold them.

A disk keeps, after a power cut, every write that completed before its last
flush; of the writes since, any subset may have reached the medium, in any
order. Each crash state is a cut in the log (the records before it happened)
and the set of unflushed writes before the cut that the cut loses. States are
chosen the way ALICE and CrashMonkey choose them: every flush, and a bounded,
seeded sample of reorderings of the writes between two flushes.
"""

import ctypes
import mmap
import os
import shutil
import struct
from dataclasses import dataclass, field

HEADER = struct.Struct("<BBHIQQ")
WRITE, ZERO, FLUSH, MARK = ord("W"), ord("Z"), ord("F"), ord("M")


@dataclass(frozen=True)
class Record:
    kind: int
    disk: int
    offset: int
    length: int
    data_at: int  # where a write's data starts in the log


def read_log(path):
    records = []
    with open(path, "rb") as stream:
        data = stream.read()
    at = 0
    while at < len(data):
        if at + HEADER.size > len(data):
            raise ValueError(f"{path}: record cut short at {at}")
        kind, disk, _, length, offset, _ = HEADER.unpack_from(data, at)
        at += HEADER.size
        records.append(Record(kind, disk, offset, length, at))
        if kind == WRITE:
            at += length
    return records


@dataclass(frozen=True)
class CrashState:
    """The records before `cut`, less the unflushed writes in `lost`."""
    cut: int
    lost: frozenset = field(default_factory=frozenset)
    kind: str = "flush"  # flush, reordered, at exit, final

    def describe(self, records):
        text = f"{self.kind} state at record {self.cut} of {len(records)}"
        if self.lost:
            text += f", {len(self.lost)} unflushed write(s) lost"
        return text


class LogIndex:
    """Where the flushes of each disk are in a log."""

    def __init__(self, records):
        self.records = records
        self.disks = sorted({r.disk for r in records if r.kind in (WRITE, ZERO, FLUSH)})
        # last_flush[d][i]: index just past the last flush of disk d among records[:i]
        self.last_flush = {}
        for disk in self.disks:
            table = [0] * (len(records) + 1)
            last = 0
            for i, record in enumerate(records):
                table[i] = last
                if record.kind == FLUSH and record.disk == disk:
                    last = i + 1
            table[len(records)] = last
            self.last_flush[disk] = table

    def unflushed(self, cut):
        """The writes before `cut` that no flush of their disk has covered."""
        writes = []
        for disk in self.disks:
            start = self.last_flush[disk][cut]
            writes += [i for i in range(start, cut)
                       if self.records[i].disk == disk and self.records[i].kind in (WRITE, ZERO)]
        return sorted(writes)

    def normalised(self, state):
        """The same state with its cut moved back over records that change
        nothing (flushes, markers), so that equal states compare equal."""
        cut = state.cut
        while cut > 0 and self.records[cut - 1].kind not in (WRITE, ZERO):
            cut -= 1
        return (cut, state.lost)


def markers(records):
    return [i for i, r in enumerate(records) if r.kind == MARK]


def choose_states(records, rng, *, start=0, end=None, max_flush_states=40, reorders_per_flush=3,
                  max_reordered=40):
    """The crash states to check, in the order of their cuts.

    start: the first cut to consider (the run's beginning); end: the cut at
    which the run ended (a marker), whose durable state is checked too.
    max_flush_states, max_reordered: how many of each kind at most, spread
    evenly over the run or sampled (0: all)."""
    index = LogIndex(records)
    flushes = [i for i, r in enumerate(records) if r.kind == FLUSH and i >= start]
    chosen = {}

    def add(state):
        # Of two equal states, the one that claims more is checked: the run's
        # end and the final state have rules of their own.
        key = index.normalised(state)
        if key not in chosen or chosen[key].kind in ("flush", "reordered"):
            chosen[key] = state

    # Every flush: the state the disk holds when that flush is issued, all
    # writes before it having reached the medium.
    cuts = flushes + [len(records)]
    if 1 < max_flush_states < len(cuts):
        step = (len(cuts) - 1) / (max_flush_states - 1)
        cuts = sorted({cuts[round(k * step)] for k in range(max_flush_states)})
    for cut in cuts:
        add(CrashState(cut, kind="final" if cut == len(records) else "flush"))

    # Reorderings: at each flush, the writes since the one before reached the
    # medium in part: a random subset, a prefix in issue order, or all but one.
    reordered = []
    for cut in flushes:
        pending = index.unflushed(cut)
        if len(pending) < 2:
            continue
        for k in range(reorders_per_flush):
            shape = k % 3
            if shape == 0:
                lost = frozenset(i for i in pending if rng.random() < 0.5)
            elif shape == 1:
                keep = rng.randrange(1, len(pending))
                lost = frozenset(pending[keep:])
            else:
                lost = frozenset([rng.choice(pending)])
            if lost and len(lost) < len(pending):
                reordered.append(CrashState(cut, lost, "reordered"))
    if 0 < max_reordered < len(reordered):
        reordered = rng.sample(reordered, max_reordered)
    for state in reordered:
        add(state)

    # What was durable when the run ended: only flushed writes count.
    if end is not None:
        add(CrashState(end, frozenset(index.unflushed(end)), "at exit"))
    return sorted(chosen.values(), key=lambda s: (s.cut, len(s.lost))), index


_libc = ctypes.CDLL(None, use_errno=True)
_FALLOC_FL_KEEP_SIZE, _FALLOC_FL_PUNCH_HOLE = 0x01, 0x02


def _zero(fd, offset, length):
    if _libc.fallocate(fd, _FALLOC_FL_KEEP_SIZE | _FALLOC_FL_PUNCH_HOLE, ctypes.c_long(offset),
                       ctypes.c_long(length)) == 0:
        return
    block = bytes(1 << 20)
    while length > 0:
        n = min(length, len(block))
        os.pwrite(fd, block[:n], offset)
        offset += n
        length -= n


class ImageBuilder:
    """Builds the images of crash states in the order of their cuts.

    A cursor image per disk follows the log up to that disk's last flush
    before the state being built; each state's image is a sparse copy of the
    cursor with the writes since applied, less the ones the state loses."""

    def __init__(self, log_path, index, bases, folder):
        self.index = index
        self.records = index.records
        self._log = open(log_path, "rb")
        size = os.fstat(self._log.fileno()).st_size
        self._data = mmap.mmap(self._log.fileno(), size, prot=mmap.PROT_READ) if size else b""
        self.cursors = {}
        self.positions = {}
        os.makedirs(folder, exist_ok=True)
        for disk, base in bases.items():
            cursor = os.path.join(folder, f"cursor-{disk}.img")
            sparse_copy(base, cursor)
            self.cursors[disk] = cursor
            self.positions[disk] = 0

    def close(self):
        if isinstance(self._data, mmap.mmap):
            self._data.close()
        self._log.close()

    def _apply(self, fd, record):
        if record.kind == WRITE:
            view = memoryview(self._data)[record.data_at:record.data_at + record.length]
            try:
                os.pwrite(fd, view, record.offset)
            finally:
                view.release()
        elif record.kind == ZERO:
            _zero(fd, record.offset, record.length)

    def _advance(self, disk, position):
        if position < self.positions[disk]:
            raise ValueError("crash states must come in the order of their cuts")
        fd = os.open(self.cursors[disk], os.O_WRONLY)
        try:
            for i in range(self.positions[disk], position):
                if self.records[i].disk == disk:
                    self._apply(fd, self.records[i])
        finally:
            os.close(fd)
        self.positions[disk] = position

    def build(self, state, outputs):
        """Writes the state's image of each disk to outputs[disk]."""
        for disk, output in outputs.items():
            durable = self.index.last_flush[disk][state.cut]
            self._advance(disk, durable)
            sparse_copy(self.cursors[disk], output)
            fd = os.open(output, os.O_WRONLY)
            try:
                for i in range(durable, state.cut):
                    if self.records[i].disk == disk and i not in state.lost:
                        self._apply(fd, self.records[i])
            finally:
                os.close(fd)


def sparse_copy(source, target):
    """Copies an image, leaving its holes holes (SEEK_DATA/SEEK_HOLE)."""
    with open(source, "rb") as src, open(target, "wb") as dst:
        size = os.fstat(src.fileno()).st_size
        dst.truncate(size)
        at = 0
        while at < size:
            try:
                data = os.lseek(src.fileno(), at, os.SEEK_DATA)
            except OSError:
                break  # only a hole is left
            hole = os.lseek(src.fileno(), data, os.SEEK_HOLE)
            offset = data
            while offset < hole:
                n = os.copy_file_range(src.fileno(), dst.fileno(), hole - offset, offset, offset)
                if n <= 0:
                    chunk = os.pread(src.fileno(), min(hole - offset, 1 << 22), offset)
                    n = os.pwrite(dst.fileno(), chunk, offset)
                offset += n
            at = hole


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.exists(path):
        os.unlink(path)
