# SPDX-License-Identifier: BSD-3-Clause
"""Faults injected into the file operations of a real vantrel-cli run (through
the LD_PRELOAD fault shim): after each, no image is lost or altered, nothing
stray is left, and the run reports what happened."""

import os
import subprocess
import tempfile
import unittest

import relib

IMAGES = 12
PIXEL_BYTES = 300000  # several read/write rounds per file on the fallback path

# Transfer modes: how the run is started, and whether source and destination
# lie on different file systems.
COPY, MOVE, IN_PLACE, CROSS_FS = "copy", "move", "in-place", "cross-fs"

# A destination that knows neither a no-replace rename nor hard links (FAT
# through FUSE, SMB/CIFS): names are reserved with an exclusive create and
# filled by a plain rename. Copies there also get no unnamed files.
NO_NOREPLACE = dict(op="renameat2", errno="EINVAL", times=0)
NO_LINKS = dict(op="link", errno="EPERM", times=0)
NO_UNNAMED = dict(op="open", flags="O_TMPFILE", errno="EOPNOTSUPP", times=0)

# name, mode, faults (rules of the shim; "{src}"/"{dst}" are filled in),
# expected ending ("stop": exit 1 with the copy error, "complete": every
# image at its destination, "any": either, the invariant decides).
CASES = [
    ("disk full mid kernel copy", COPY,
     [dict(op="copy_file_range", path="{dst}", nth=5, errno="ENOSPC")], "stop"),
    ("disk full mid write (no kernel copy)", COPY,
     [dict(op="copy_file_range", errno="EXDEV", times=0),
      dict(op="write", path="{dst}", nth=9, errno="ENOSPC")], "stop"),
    ("quota exceeded on the last write", COPY,
     [dict(op="copy_file_range", errno="EXDEV", times=0),
      dict(op="write", path="{dst}", nth=30, errno="EDQUOT")], "stop"),
    ("read error in the source mid copy", COPY,
     [dict(op="copy_file_range", errno="EXDEV", times=0),
      dict(op="pread", path="{src}", nth=6, errno="EIO")], "stop"),
    ("read error in kernel copy", COPY,
     [dict(op="copy_file_range", path="{src}", nth=3, errno="EIO")], "stop"),
    ("read error while the walk reads a header", COPY,
     [dict(op="read", path="IM0005", nth=1, errno="EIO", times=0),
      dict(op="fread", path="IM0005", nth=1, errno="EIO", times=0)], "any"),
    ("unnamed files refused once: hidden temporary name", COPY,
     [dict(op="open", path="{dst}", nth=3, errno="EOPNOTSUPP")], "complete"),
    ("destination not writable", COPY,
     [dict(op="open", path="{dst}", nth=1, errno="EACCES", times=0)], "stop"),
    ("destination read-only file system", COPY,
     [dict(op="open", path="{dst}", nth=4, errno="EROFS", times=0)], "stop"),
    ("naming the finished copy fails", COPY,
     [dict(op="linkat", path="{dst}", nth=2, errno="EIO", times=0)], "stop"),
    ("write error reported only at close", COPY,
     [dict(op="close", path="{dst}", nth=3, errno="EIO")], "stop"),
    ("flush of the destination fails", COPY,
     [dict(op="syncfs", errno="EIO")], "stop"),
    ("rename across file systems: copy, flush, unlink", MOVE,
     [dict(op="renameat2", errno="EXDEV", times=0)], "complete"),
    ("no no-replace rename: link and unlink", MOVE,
     [dict(op="renameat2", errno="EINVAL", times=0)], "complete"),
    ("cross-file-system move, disk full mid copy", MOVE,
     [dict(op="renameat2", errno="EXDEV", times=0),
      dict(op="copy_file_range", path="{dst}", nth=4, errno="ENOSPC", times=0)], "stop"),
    ("cross-file-system move, flush of the copies fails", MOVE,
     [dict(op="renameat2", errno="EXDEV", times=0),
      dict(op="syncfs", nth=1, errno="EIO")], "stop"),
    ("cross-file-system move, flush of the new names fails", MOVE,
     [dict(op="renameat2", errno="EXDEV", times=0),
      dict(op="syncfs", nth=2, errno="EIO")], "stop"),
    ("cross-file-system move, source cannot be unlinked", MOVE,
     [dict(op="renameat2", errno="EXDEV", times=0),
      dict(op="unlink", path="{src}", nth=2, errno="EACCES")], "any"),
    ("move refused, copy refused too", MOVE,
     [dict(op="renameat2", nth=3, errno="EACCES", times=0),
      dict(op="open", path="{dst}", nth=1, errno="EACCES", times=0)], "stop"),
    ("flush before removing sources fails", MOVE,
     [dict(op="renameat2", nth=2, errno="EACCES", times=3),
      dict(op="syncfs", errno="EIO")], "stop"),
    ("flush after the renames fails", MOVE,
     [dict(op="syncfs", errno="EIO")], "stop"),
    ("DICOMDIR cannot be deleted", MOVE,
     [dict(op="unlink", path="DICOMDIR", errno="EROFS")], "complete"),
    ("in-place rename on a read-only medium", IN_PLACE,
     [dict(op="renameat2", nth=2, errno="EROFS", times=0),
      dict(op="open", path="{dst}", nth=1, errno="EROFS", times=0)], "stop"),
    ("flush after in-place renames fails", IN_PLACE,
     [dict(op="syncfs", errno="EIO")], "stop"),
    ("in-place rename, folder full", IN_PLACE,
     [dict(op="renameat2", nth=6, errno="ENOSPC", times=0),
      dict(op="copy_file_range", errno="ENOSPC", times=0)], "stop"),
    ("neither no-replace rename nor links: copy onto a reserved name", COPY,
     [NO_UNNAMED, NO_NOREPLACE, NO_LINKS], "complete"),
    ("neither no-replace rename nor links: move onto a reserved name", MOVE,
     [NO_NOREPLACE, NO_LINKS], "complete"),
    ("neither no-replace rename nor links: in-place rename", IN_PLACE,
     [NO_NOREPLACE, NO_LINKS], "complete"),
    ("reserved name, the rename that fills it fails", COPY,
     [NO_UNNAMED, NO_NOREPLACE, NO_LINKS, dict(op="rename", path="{dst}", nth=3, errno="EIO")], "stop"),
    ("reserved name, neither the move nor the copy can fill it", MOVE,
     [NO_UNNAMED, NO_NOREPLACE, NO_LINKS, dict(op="rename", errno="EIO", times=0)], "stop"),
    ("reserved name, disk full", IN_PLACE,
     [NO_NOREPLACE, NO_LINKS, dict(op="rename", nth=4, errno="ENOSPC", times=0),
      dict(op="copy_file_range", errno="ENOSPC", times=0)], "stop"),
    ("real cross-file-system move", CROSS_FS, [], "complete"),
    ("real cross-file-system move, disk full", CROSS_FS,
     [dict(op="copy_file_range", errno="ENOSPC", nth=3, times=0),
      dict(op="write", path="{dst}", nth=3, errno="ENOSPC", times=0)], "stop"),
]

# The reason shown for a stopped run is the error that stopped it, not one
# from the cleanup after it (here a failing close of the abandoned copy).
# Closes under the destination are counted from the run's first: its probe
# of whether the destination ignores letter case, then each copy's.
REASON_CASES = [
    ("disk full mid kernel copy, the abandoned copy's close fails too", COPY,
     [dict(op="copy_file_range", path="{dst}", nth=5, errno="ENOSPC"),
      dict(op="close", path="{dst}", nth=2, errno="EIO")], "No space left on device"),
    ("disk full mid write to a hidden temporary, its close fails too", COPY,
     [NO_UNNAMED, dict(op="copy_file_range", errno="EXDEV", times=0),
      dict(op="write", path="{dst}", nth=9, errno="ENOSPC"),
      dict(op="close", path="{dst}", nth=4, errno="EIO")], "No space left on device"),
    ("reserved name, disk full when it is filled", COPY,
     [NO_UNNAMED, NO_NOREPLACE, NO_LINKS, dict(op="rename", path="{dst}", nth=2, errno="ENOSPC")],
     "No space left on device"),
    ("destination not writable", COPY,
     [dict(op="open", path="{dst}", errno="EACCES", times=0)], "Permission denied"),
]


def other_file_system_base():
    """A folder on another file system than the temporary folder, or None."""
    tmp = os.stat(tempfile.gettempdir()).st_dev
    for candidate in ("/dev/shm", "/run/shm", "/var/tmp"):
        if os.path.isdir(candidate) and os.access(candidate, os.W_OK) and \
                os.stat(candidate).st_dev != tmp:
            return candidate
    return None


class FaultTests(unittest.TestCase):
    injected = 0
    survived = 0

    @classmethod
    def tearDownClass(cls):
        print(f"\nfault cases survived: {cls.survived}, faults injected: {cls.injected}")

    def prepare(self, mode):
        box = relib.Sandbox()
        self.addCleanup(box.close)
        if mode == CROSS_FS:
            base = other_file_system_base()
            if base is None:
                self.skipTest("no second file system for a cross-file-system move")
            box.source = tempfile.mkdtemp(prefix="vantrel-rel-src-", dir=base)
            box.extra_roots.append(box.source)
        relib.make_fileset(box.source, "mixed", IMAGES, PIXEL_BYTES)
        dest = box.source if mode == IN_PLACE else box.dest
        options = ["--delete-source"] if mode in (MOVE, CROSS_FS) else []
        return box, dest, options

    def run_case(self, name, mode, rules, expected, moved_away=None, plan_under_faults=False):
        box, dest, options = self.prepare(mode)
        box, code, stderr, mapping = self.run_in(box, dest, options, name, rules, expected, moved_away,
                                                 plan_under_faults)
        if mode == IN_PLACE and expected == "complete":
            # Renamed, not copied: no image is left under its old name.
            self.assertEqual([s for s, _ in mapping if os.path.exists(s)], [], name)
        return box, code, stderr, mapping

    def run_in(self, box, dest, options, name, rules, expected, moved_away=None,
               plan_under_faults=False, taken=None):
        """taken: {planned destination: file} for names that another program
        fills (through a shim action) while the run is under way; that file
        must stay, and the image planned for the name at its source."""
        log = os.path.join(box.root, "..", os.path.basename(box.root) + ".faults")
        faults = {"log": log} if rules else {}
        self.addCleanup(lambda: os.path.exists(log) and os.unlink(log))
        for index, rule in enumerate(rules):
            suffix = "" if index == 0 else f"_{index + 1}"
            for key, value in rule.items():
                value = str(value).format(src=box.source, dst=dest)
                faults[key + suffix] = value
        before = box.take_snapshot()
        mapping = relib.plan(box.source, dest, *options)
        self.assertEqual(len(mapping), IMAGES)
        if plan_under_faults:
            # The walk itself meets the fault: the names it gives are the ones
            # to check, planned before the run (after it, its images are done).
            env_faults = {k: v for k, v in faults.items() if k != "log"}
            mapping = self.plan_with_faults(box, dest, options, env_faults, mapping)
        code, stderr = relib.run_cli(box.source, dest, *options, faults=faults)
        after = box.take_snapshot()
        removable = relib.removable_after(box, mapping, code, "--delete-source" in options)
        checked = mapping
        if taken:
            checked = [(src, dst) for src, dst in mapping if dst not in taken]
            moved_away = dict(moved_away or {}, **{other: dst for dst, other in taken.items()})
        relib.check_invariant(before, after, checked, returncode=code, stderr=stderr,
                              removable=removable, moved_away=moved_away)
        if expected == "stop":
            self.assertEqual(code, relib.EXIT_STOPPED, f"{name}: {stderr}")
        elif expected == "complete":
            self.assertIn(code, (relib.EXIT_OK, relib.EXIT_NOT_REMOVED), f"{name}: {stderr}")
        if rules:
            self.assertTrue(os.path.exists(log), f"{name}: the fault was never injected")
            with open(log) as stream:
                FaultTests.injected += len(stream.readlines())
        FaultTests.survived += 1
        return box, code, stderr, mapping

    def plan_with_faults(self, box, dest, options, faults, fallback):
        env = dict(os.environ, LD_PRELOAD=relib.preload_for_shim())
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0:detect_leaks=0"
        env.update({f"FAULTSHIM_{k.upper()}": v for k, v in faults.items()})
        result = subprocess.run([relib.cli(), "--dry-run", *options, box.source, dest], env=env,
                                capture_output=True)
        # Headers that could not be read give names that may collide: the plan is still whole.
        self.assertIn(result.returncode, (relib.EXIT_OK, relib.EXIT_PLAN_COLLIDES), result.stderr)
        mapping = []
        for line in result.stdout.decode("utf-8", "surrogateescape").splitlines():
            src, dst = line.split("\t")
            mapping.append((os.path.normpath(src), os.path.normpath(dst)))
        return mapping or fallback

    def test_fault_table(self):
        for name, mode, rules, expected in CASES:
            with self.subTest(name):
                self.run_case(name, mode, rules, expected,
                              plan_under_faults=any(r["op"] == "fread" for r in rules))

    def test_stopped_run_names_the_first_error(self):
        for name, mode, rules, reason in REASON_CASES:
            with self.subTest(name):
                box, _, stderr, _ = self.run_case(name, mode, rules, "stop")
                self.assertIn(f"Reason: {reason}\n", stderr, name)
                with open(os.path.join(box.root, "..", os.path.basename(box.root) + ".faults")) as log:
                    fired = {line.split()[0] for line in log}
                self.assertEqual(fired, {rule["op"] for rule in rules}, f"{name}: not every fault fired")

    def test_name_taken_just_before_it_is_reserved(self):
        # Another program creates the planned name between the run's check
        # and its exclusive create: the exclusive create refuses it.
        for mode in (COPY, IN_PLACE):
            with self.subTest(mode):
                box, dest, options = self.prepare(mode)
                first = relib.plan(box.source, dest, *options)[0][1]
                theirs = os.path.join(box.outside, "THEIRS")
                with open(theirs, "wb") as stream:
                    stream.write(b"another program's file\n")
                rules = ([NO_UNNAMED] if mode == COPY else []) + [
                    NO_NOREPLACE, NO_LINKS,
                    dict(op="open", flags="O_CREAT|O_EXCL", path=first, action=f"rename:{theirs}:{first}")]
                _, _, stderr, _ = self.run_in(box, dest, options, "name taken", rules, "stop",
                                              taken={first: theirs})
                self.assertIn("Reason: File exists\n", stderr)

    def test_source_vanishes_before_its_transfer(self):
        for mode in (COPY, MOVE):
            with self.subTest(mode):
                box, dest, options = self.prepare(mode)
                victim = os.path.join(box.source, "DICOM", "S2", "IM0005")
                gone = os.path.join(box.outside, "IM0005.moved")
                op = "open" if mode == COPY else "renameat2"
                rules = [dict(op=op, path="IM0005", action=f"rename:{victim}:{gone}")]
                self.run_in(box, dest, options, "source vanishes", rules, "stop",
                            moved_away={victim: gone})

    def test_destination_folder_disappears(self):
        for mode in (COPY, MOVE):
            with self.subTest(mode):
                box, dest, options = self.prepare(mode)
                gone = box.dest + ".pulled"
                box.extra_roots.append(gone)
                op = "open" if mode == COPY else "renameat2"
                rules = [dict(op=op, path=box.dest, nth=4, action=f"rename:{box.dest}:{gone}")]
                # The pulled folder is looked at as well: what reached it must be intact.
                moved = {box.dest: gone}
                self.run_in(box, dest, options, "destination disappears", rules, "stop",
                            moved_away=moved)


# More images than one flush covers (a group is 64 copies): how a run stops
# inside a later group.
GROUPED_IMAGES = 70
FIRST_GROUP = 64


class GroupFaultTests(unittest.TestCase):
    def prepare(self):
        box = relib.Sandbox()
        self.addCleanup(box.close)
        relib.make_fileset(box.source, "mixed", GROUPED_IMAGES, 2000)
        mapping = relib.plan(box.source, box.dest)
        self.assertEqual(len(mapping), GROUPED_IMAGES)
        return box, mapping

    def run_copy(self, box, mapping, rules, taken=None):
        log = box.root + ".faults"
        self.addCleanup(lambda: os.path.exists(log) and os.unlink(log))
        faults = {"log": log}
        for index, rule in enumerate(rules):
            suffix = "" if index == 0 else f"_{index + 1}"
            faults.update({key + suffix: str(value) for key, value in rule.items()})
        before = box.take_snapshot()
        code, stderr = relib.run_cli(box.source, box.dest, faults=faults)
        after = box.take_snapshot()
        checked = [(src, dst) for src, dst in mapping if dst not in (taken or {})]
        moved_away = {other: dst for dst, other in (taken or {}).items()}
        relib.check_invariant(before, after, checked, returncode=code, stderr=stderr, moved_away=moved_away)
        self.assertTrue(os.path.exists(log), "the fault was never injected")
        self.assertEqual(code, relib.EXIT_STOPPED, stderr)
        return stderr

    def assert_stopped_at(self, box, mapping, index, stderr, reason):
        """Every image before `index` under its name, none after it, and the
        error names that image and the reason."""
        src, dst = mapping[index]
        self.assertIn(f"Source: {src}\nDestination: {dst}\nReason: {reason}\n", stderr)
        named = sorted(os.path.join(box.dest, name) for name in os.listdir(box.dest))
        self.assertEqual(named, sorted(d for _, d in mapping[:index]))

    def test_flush_of_a_later_group_fails(self):
        # The first group's flush works and it gets its names; the second's
        # fails: none of the second group gets a name, and its temporaries
        # (unnamed or hidden) are gone.
        for rules in ([], [dict(op="open", flags="O_TMPFILE", errno="EOPNOTSUPP", times=0)]):
            with self.subTest("hidden temporaries" if rules else "unnamed temporaries"):
                box, mapping = self.prepare()
                stderr = self.run_copy(box, mapping, rules + [dict(op="syncfs", nth=2, errno="EIO")])
                self.assert_stopped_at(box, mapping, FIRST_GROUP, stderr, "Input/output error")

    def test_name_taken_when_its_group_is_named(self):
        # Another program takes the name of the fourth image after its copy
        # was made, just before the group gets its names: the run stops at
        # that image, the three before it named, no later one, nothing left.
        box, mapping = self.prepare()
        fourth = mapping[3][1]
        theirs = os.path.join(box.outside, "THEIRS")
        with open(theirs, "wb") as stream:
            stream.write(b"another program's file\n")
        rule = dict(op="linkat", path=fourth, action=f"rename:{theirs}:{fourth}")
        stderr = self.run_copy(box, mapping, [rule], taken={fourth: theirs})
        self.assertIn("Working... (file 63/70)", stderr)  # the group was made whole before naming
        self.assertIn(f"Source: {mapping[3][0]}\nDestination: {fourth}\nReason: File exists\n", stderr)
        with open(fourth, "rb") as stream:
            self.assertEqual(stream.read(), b"another program's file\n")
        self.assertEqual(sorted(os.listdir(box.dest)), sorted(os.path.basename(d) for _, d in mapping[:4]))


if __name__ == "__main__":
    unittest.main()
