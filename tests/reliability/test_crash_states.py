# SPDX-License-Identifier: BSD-3-Clause
"""The power-cut suite's own parts, without a disk: crash states rebuilt from
a write log hold exactly the writes they should, and the judge sees every
kind of damage a power cut can leave."""

import hashlib
import json
import os
import random
import shutil
import tempfile
import unittest

import crash_images
import crash_states
from crash_images import CrashState
from crash_states import FileState

BLOCK = 4096


class LogWriter:
    """A write log in write-log-fs's format."""

    def __init__(self, path):
        self.stream = open(path, "wb")
        self.sequence = 0

    def record(self, kind, disk=0, offset=0, data=b"", length=None):
        length = len(data) if length is None else length
        self.stream.write(crash_images.HEADER.pack(kind, disk, 0, length, offset, self.sequence) + data)
        self.sequence += 1

    def write(self, disk, block, fill):
        self.record(crash_images.WRITE, disk, block * BLOCK, bytes([fill]) * BLOCK)

    def flush(self, disk):
        self.record(crash_images.FLUSH, disk)

    def mark(self):
        self.record(crash_images.MARK)

    def close(self):
        self.stream.close()


class CrashImageTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vantrel-crash-images-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.log_path = os.path.join(self.folder, "writes.log")
        self.bases = {}
        for disk in (0, 1):
            self.bases[disk] = os.path.join(self.folder, f"base{disk}.img")
            with open(self.bases[disk], "wb") as stream:
                stream.truncate(8 * BLOCK)

    def two_disk_log(self):
        """disk 0: A flushed, then B and C unflushed; disk 1: D, then a flush
        of disk 0 only, so that D stays unflushed until disk 1's own."""
        log = LogWriter(self.log_path)
        log.write(0, 0, 0xA)   # 0
        log.flush(0)           # 1
        log.mark()             # 2: the run starts
        log.write(1, 0, 0xD)   # 3
        log.write(0, 1, 0xB)   # 4
        log.flush(0)           # 5: covers B, not D
        log.write(0, 2, 0xC)   # 6
        log.mark()             # 7: the run ends
        log.flush(1)           # 8: covers D
        log.close()
        return crash_images.read_log(self.log_path)

    def blocks(self, image):
        with open(image, "rb") as stream:
            data = stream.read()
        return [data[k * BLOCK] for k in range(len(data) // BLOCK)]

    def build(self, records, state):
        index = crash_images.LogIndex(records)
        builder = crash_images.ImageBuilder(self.log_path, index, self.bases, os.path.join(self.folder, "cursor"))
        self.addCleanup(builder.close)
        outputs = {disk: os.path.join(self.folder, f"state{disk}.img") for disk in self.bases}
        builder.build(state, outputs)
        return {disk: self.blocks(path) for disk, path in outputs.items()}

    def test_log_is_read_in_order(self):
        records = self.two_disk_log()
        self.assertEqual([chr(r.kind) for r in records], list("WFMWWFWMF"))
        self.assertEqual((records[4].disk, records[4].offset, records[4].length), (0, BLOCK, BLOCK))

    def test_a_flush_covers_only_its_own_disk(self):
        index = crash_images.LogIndex(self.two_disk_log())
        self.assertEqual(index.unflushed(7), [3, 6])  # D of disk 1, C of disk 0
        self.assertEqual(index.unflushed(9), [6])

    def test_the_state_at_the_end_of_the_run_keeps_only_flushed_writes(self):
        records = self.two_disk_log()
        states, _ = crash_images.choose_states(records, random.Random(1), start=2, end=7)
        at_exit = [s for s in states if s.kind == "at exit"]
        self.assertEqual(len(at_exit), 1)
        self.assertEqual(at_exit[0].lost, frozenset({3, 6}))
        images = self.build(records, at_exit[0])
        self.assertEqual(images[0][:3], [0xA, 0xB, 0])
        self.assertEqual(images[1][0], 0)

    def test_states_cover_every_flush_and_the_end(self):
        records = self.two_disk_log()
        states, _ = crash_images.choose_states(records, random.Random(1), start=2, end=7,
                                               max_flush_states=0, max_reordered=0)
        cuts = {s.cut: s.kind for s in states if not s.lost}
        # The flush at 8 and the end hold the same writes: one state.
        self.assertEqual(cuts, {5: "flush", 9: "final"})

    def test_a_reordered_state_loses_its_writes_and_keeps_the_rest(self):
        records = self.two_disk_log()
        # Disk 1's write is lost although disk 0 flushed after it.
        images = self.build(records, CrashState(8, frozenset({3}), "reordered"))
        self.assertEqual(images[0][:3], [0xA, 0xB, 0xC])
        self.assertEqual(images[1][0], 0)
        images = self.build(records, CrashState(8, frozenset({6}), "reordered"))
        self.assertEqual(images[0][:3], [0xA, 0xB, 0])
        self.assertEqual(images[1][0], 0xD)

    def test_states_are_bounded_and_repeatable(self):
        log = LogWriter(self.log_path)
        for k in range(200):
            log.write(0, k % 8, k % 250 + 1)
            log.write(0, (k + 3) % 8, k % 250 + 1)
            log.flush(0)
        log.close()
        records = crash_images.read_log(self.log_path)
        first, _ = crash_images.choose_states(records, random.Random(7), max_flush_states=10, max_reordered=5)
        again, _ = crash_images.choose_states(records, random.Random(7), max_flush_states=10, max_reordered=5)
        self.assertEqual(first, again)
        self.assertLessEqual(sum(1 for s in first if s.kind in ("flush", "final")), 10)
        self.assertLessEqual(sum(1 for s in first if s.kind == "reordered"), 5)
        self.assertIn(len(records), [s.cut for s in first])

    def test_a_cut_log_is_refused(self):
        log = LogWriter(self.log_path)
        log.write(0, 0, 1)
        log.close()
        with open(self.log_path, "r+b") as stream:
            stream.truncate(10)
        with self.assertRaises(ValueError):
            crash_images.read_log(self.log_path)


def state_of(data, mode=0o100644, mtime_ns=1000):
    return FileState(len(data), hashlib.sha256(data).hexdigest(), mode, mtime_ns)


IMAGE = b"DICM image bytes"
SOURCE, DEST = (0, "src/IM1"), (0, "dst/DOE.IMA")


def record(run="copy", fallback=None, returncode=0):
    original = state_of(IMAGE)
    return crash_states.RunRecord(
        scenario=crash_states.Scenario("ext4", run, fallback), mapping=[(SOURCE, DEST)],
        originals={SOURCE: original, (0, "src/DICOMDIR"): state_of(b"DICOMDIR")},
        dicomdir=(0, "src/DICOMDIR"), returncode=returncode, stderr="", seconds=0, log="", bases={},
        file_systems={})


class JudgeTests(unittest.TestCase):
    """Each kind of state a power cut can leave, and what the judge says."""

    def judge(self, files, kind="flush", **run):
        tree = {"src/DICOMDIR": state_of(b"DICOMDIR"), **files}
        return crash_states.judge(record(**run), CrashState(5, kind=kind), {0: tree})

    def test_states(self):
        reservation = state_of(b"", mode=0o100600, mtime_ns=5000)
        cases = [
            ("nothing done yet", {"src/IM1": state_of(IMAGE)}, {}, [], []),
            ("copied", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": state_of(IMAGE)}, {}, [], []),
            ("moved", {"dst/DOE.IMA": state_of(IMAGE)}, dict(run="move"), [], []),
            ("empty under its name", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": state_of(b"")}, {},
             ["empty file under a final name"], []),
            ("zero-filled under its name", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": state_of(bytes(len(IMAGE)))},
             {}, ["zero-filled file under a final name"], []),
            ("other bytes under its name", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": state_of(b"x" * 16)}, {},
             ["wrong bytes under a final name"], []),
            ("source removed, copy not there", {}, dict(run="move"), ["image lost"], []),
            ("source removed, copy empty", {"dst/DOE.IMA": state_of(b"")}, dict(run="move"),
             ["empty file under a final name", "image lost"], []),
            ("source altered", {"src/IM1": state_of(b"other"), "dst/DOE.IMA": state_of(IMAGE)}, {},
             ["source changed"], []),
            ("reserved name, image at its source", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": reservation},
             dict(fallback="reserved"), [], ["empty reservation under a final name"]),
            ("an empty copy is no reservation", {"src/IM1": state_of(IMAGE), "dst/DOE.IMA": state_of(b"")},
             dict(fallback="reserved"), ["empty file under a final name"], []),
            ("hidden temporary left", {"src/IM1": state_of(IMAGE), "dst/.DOE.IMA.1.2.tmp": state_of(IMAGE)},
             dict(fallback="hidden"), [], ["temporary file left"]),
        ]
        for name, files, run, problems, notes in cases:
            with self.subTest(name):
                found, noted = self.judge(files, **run)
                self.assertEqual([p.split(":")[0] for p in found], problems)
                self.assertEqual(sorted(set(noted)), notes)

    def test_success_means_durable_at_the_destination(self):
        at_source = {"src/IM1": state_of(IMAGE)}
        for kind in ("at exit", "final"):
            with self.subTest(kind):
                found, _ = self.judge(at_source, kind=kind, run="in-place")
                self.assertEqual([p.split(":")[0] for p in found],
                                 ["not durable at its destination although the run reported success"])
        found, _ = self.judge(at_source, kind="at exit", run="in-place", returncode=1)
        self.assertEqual(found, [])

    def test_dicomdir_goes_last(self):
        found, _ = crash_states.judge(record(run="move"), CrashState(5), {0: {"src/IM1": state_of(IMAGE)}})
        self.assertEqual(found, ["DICOMDIR removed before every image was at its destination"])
        found, _ = crash_states.judge(record(run="move"), CrashState(5), {0: {"dst/DOE.IMA": state_of(IMAGE)}})
        self.assertEqual(found, [])

    def test_manifest_lists_only_durable_names(self):
        line = lambda size, digest: json.dumps({"image": {"source": 0, "from": "IM1", "to": "DOE.IMA", "size": size,
                                                           "sha256": digest, "uid": "1.2", "done": "copied"}})
        header = b'{"manifest":"vantrel"}\n'
        good = line(len(IMAGE), state_of(IMAGE).digest).encode()
        cases = [
            ("listed and there", {"dst/DOE.IMA": state_of(IMAGE)}, header + good + b"\n", []),
            ("listed, not there", {}, header + good + b"\n", ["listed in the manifest but not durable"]),
            ("listed, other bytes", {"dst/DOE.IMA": state_of(b"x" * 16)}, header + good + b"\n",
             ["listed in the manifest but not durable", "wrong bytes under a final name"]),
            ("half a line", {}, header + good[:20], []),
        ]
        for name, files, manifest, problems in cases:
            with self.subTest(name):
                tree = {"src/DICOMDIR": state_of(b"DICOMDIR"), "src/IM1": state_of(IMAGE), **files,
                        crash_states.MANIFEST: state_of(manifest)}
                found, _ = crash_states.judge(record(), CrashState(5), {0: tree}, manifest)
                self.assertEqual([p.split(":")[0] for p in found], problems)

    def test_nothing_left_behind_by_a_finished_run(self):
        found, _ = self.judge({"dst/DOE.IMA": state_of(IMAGE), "dst/.DOE.IMA.1.2.tmp": state_of(IMAGE)},
                              kind="final", run="move")
        self.assertEqual(found, ["left behind after the run: dst/.DOE.IMA.1.2.tmp"])


class ScenarioNameTests(unittest.TestCase):
    def test_every_name_stands_for_its_scenario(self):
        for scenario in crash_states.matrix():
            self.assertEqual(crash_states.parse_scenario(scenario.name), scenario)

    def test_unknown_names_are_refused(self):
        for name in ("zfs/copy", "ext4", "ext4/copy/sometimes"):
            with self.subTest(name), self.assertRaises(ValueError):
                crash_states.parse_scenario(name)


if __name__ == "__main__":
    unittest.main()
