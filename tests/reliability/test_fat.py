# SPDX-License-Identifier: BSD-3-Clause
"""vantrel-cli on a real FAT file system mounted through FUSE (fusefat). Like
many USB sticks and network shares, it knows neither a no-replace rename nor
hard links: transfers must still complete there, never replace a file and
leave nothing behind.

Run through ctest. Exits with 77 (skipped) when FUSE cannot be used here."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import relib

IMAGES = 8
PIXEL_BYTES = 200000
SKIPPED = 77

# Where a file set lives and where it goes: on the local disk, or on the stick.
DISK, STICK, SAME = "disk", "stick", "same folder"

# name, where the file set lives, where it goes, options
TRANSFERS = [
    ("copy onto the stick", DISK, STICK, []),
    ("move onto the stick", DISK, STICK, ["--delete-source"]),
    ("in-place rename on the stick", STICK, SAME, []),
    ("move within the stick", STICK, STICK, ["--delete-source"]),
]


def tool(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")


def fuse_problem():
    """Why a FAT image cannot be mounted through FUSE here, or None."""
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if os.geteuid() != 0:
        return "mounting through FUSE needs root here"
    for name in ("fusefat", "mkfs.vfat", "fusermount"):
        if not tool(name):
            return f"{name} is not installed"
    return None


class FatStick:
    """A FAT image mounted through fusefat at `mountpoint` until close()."""

    def __init__(self, mountpoint):
        self.mountpoint = mountpoint
        self.mounted = False
        # The image lies outside the sandbox: it changes with every write.
        self.folder = tempfile.mkdtemp(prefix="vantrel-fat-")
        image = os.path.join(self.folder, "stick.img")
        with open(image, "wb") as stream:
            stream.truncate(64 << 20)
        subprocess.run([tool("mkfs.vfat"), image], check=True, capture_output=True)
        os.makedirs(mountpoint)
        result = subprocess.run([tool("fusefat"), "-o", "rw+", image, mountpoint], capture_output=True)
        self.mounted = result.returncode == 0 and os.path.ismount(mountpoint)
        self.problem = result.stderr.decode("utf-8", "replace").strip() or f"exit status {result.returncode}"

    def close(self):
        relib.unmount_fuse(self.mountpoint)
        shutil.rmtree(self.folder, ignore_errors=True)


class FatTests(unittest.TestCase):
    def setUp(self):
        problem = fuse_problem()
        if problem:
            self.skipTest(problem)

    def sandbox_with_stick(self):
        """A sandbox with a freshly formatted stick mounted at its "stick"."""
        box = relib.Sandbox()
        self.addCleanup(box.close)
        stick = FatStick(os.path.join(box.root, "stick"))
        self.addCleanup(stick.close)  # runs first: unmounted before the sandbox goes
        if not stick.mounted:
            self.skipTest(f"fusefat cannot mount here: {stick.problem}")
        return box, stick.mountpoint

    @staticmethod
    def file_set(box, stick, lives):
        """Makes the file set on the disk or on the stick; its folder."""
        source = box.source if lives == DISK else os.path.join(stick, "set")
        relib.make_fileset(source, "mixed", IMAGES, PIXEL_BYTES)
        return source

    @staticmethod
    def destination(stick, goes, source):
        if goes == SAME:
            return source
        dest = os.path.join(stick, "dst")
        os.makedirs(dest)
        return dest

    def run_checked(self, box, source, dest, options, *expected_codes):
        before = box.take_snapshot()
        mapping = relib.plan(source, dest, *options)
        self.assertEqual(len(mapping), IMAGES)
        code, stderr = relib.run_cli(source, dest, *options)
        after = box.take_snapshot()
        removable = ()
        if "--delete-source" in options and code in (relib.EXIT_OK, relib.EXIT_NOT_REMOVED):
            removable = {os.path.join(source, "DICOMDIR")} | {
                src for src, _ in mapping if os.path.dirname(src) == os.path.normpath(source)}
        relib.check_invariant(before, after, mapping, returncode=code, stderr=stderr, removable=removable)
        self.assertIn(code, expected_codes, stderr)
        return mapping, before, after, stderr

    def test_transfers_complete(self):
        for name, lives, goes, options in TRANSFERS:
            with self.subTest(name):
                box, stick = self.sandbox_with_stick()
                source = self.file_set(box, stick, lives)
                dest = self.destination(stick, goes, source)
                # A move leaves the emptied source folders: they go only when empty.
                mapping, _, _, _ = self.run_checked(box, source, dest, options, relib.EXIT_OK,
                                                    relib.EXIT_NOT_REMOVED)
                if source == dest or options:
                    # Moved, not copied: no image is left under its old name.
                    self.assertEqual([s for s, _ in mapping if os.path.exists(s)], [])

    def test_second_copy_finds_the_first_done(self):
        box, stick = self.sandbox_with_stick()
        source = self.file_set(box, stick, DISK)
        dest = self.destination(stick, STICK, source)
        self.run_checked(box, source, dest, [], relib.EXIT_OK)
        before = box.take_snapshot()
        code, stderr = relib.run_cli(source, dest)
        self.assertEqual(code, relib.EXIT_OK, stderr)
        self.assertIn(f"{IMAGES} of {IMAGES} images were transferred by an earlier run", stderr)
        self.assertEqual(box.take_snapshot(), before)

    def test_taken_name_on_the_stick_is_kept(self):
        box, stick = self.sandbox_with_stick()
        source = self.file_set(box, stick, STICK)
        first = relib.plan(source, source)[0][1]
        with open(first, "wb") as stream:
            stream.write(b"a file the user made\n")
        before = box.take_snapshot()
        code, stderr = relib.run_cli(source, source)
        self.assertEqual(code, relib.EXIT_STOPPED, stderr)
        self.assertIn(f"destination taken: {first} ", stderr)
        self.assertIn(relib.NOT_STARTED, stderr)
        self.assertEqual(box.take_snapshot(), before)


def main():
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        return 1
    everything_skipped = result.testsRun > 0 and len(result.skipped) == result.testsRun
    return SKIPPED if everything_skipped else 0


if __name__ == "__main__":
    sys.exit(main())
