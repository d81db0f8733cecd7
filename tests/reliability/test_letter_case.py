# SPDX-License-Identifier: BSD-3-Clause
"""vantrel-cli with a naming pattern on the file systems of USB sticks and
Windows disks, exFAT (exfat-fuse) and NTFS (ntfs-3g), each on a loop device:
there, names that differ only in letter case are one name, so a folder or
file of the user's in another case takes a pattern's name. The run does not
start, changes nothing, and with suffixes leaves the user's file alone.

Run through ctest as root. Exits with 77 (skipped) where loop devices or the
file systems' tools cannot be used."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import relib

IMAGES = 8
PIXEL_BYTES = 20000
SKIPPED = 77
PATTERN = "--name-pattern={Modality}/{SeriesNumber:auto}-{InstanceNumber:auto}.dcm"

# name, the tool that makes the file system, the one that mounts it
FILE_SYSTEMS = [
    ("exFAT", ["mkfs.exfat"], "mount.exfat-fuse"),
    ("NTFS", ["mkntfs", "-F", "-q", "-Q"], "ntfs-3g"),
]


def tool(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")


def problem_with(make, mount):
    if os.geteuid() != 0:
        return "loop devices and mounts need root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    for name in (make[0], mount, "losetup", "fusermount"):
        if not tool(name):
            return f"{name} is not installed"
    return None


class Disk:
    """A small file system of `make`'s kind on a loop device, mounted by
    `mount` at `mountpoint` until close()."""

    def __init__(self, mountpoint, make, mount):
        self.mountpoint = mountpoint
        self.device = None
        self.mounted = False
        self.folder = tempfile.mkdtemp(prefix="vantrel-disk-")
        image = os.path.join(self.folder, "disk.img")
        with open(image, "wb") as stream:
            stream.truncate(64 << 20)
        self.problem = None
        made = subprocess.run([tool(make[0]), *make[1:], image], capture_output=True)
        attached = subprocess.run([tool("losetup"), "-f", "--show", image], capture_output=True, text=True)
        if made.returncode != 0 or attached.returncode != 0:
            self.problem = (made.stderr.decode("utf-8", "replace") + attached.stderr).strip()
            return
        self.device = attached.stdout.strip()
        os.makedirs(mountpoint)
        result = subprocess.run([tool(mount), self.device, mountpoint], capture_output=True)
        self.mounted = result.returncode == 0 and os.path.ismount(mountpoint)
        if not self.mounted:
            self.problem = result.stderr.decode("utf-8", "replace").strip() or f"exit status {result.returncode}"

    def close(self):
        relib.unmount_fuse(self.mountpoint)
        if self.device:
            subprocess.run([tool("losetup"), "-d", self.device], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)


class LetterCaseTests(unittest.TestCase):
    def mounted(self, make, mount):
        problem = problem_with(make, mount)
        if problem:
            self.skipTest(problem)
        box = relib.Sandbox()
        self.addCleanup(box.close)
        disk = Disk(os.path.join(box.root, "disk"), make, mount)
        self.addCleanup(disk.close)  # runs first: unmounted before the sandbox goes
        if not disk.mounted:
            self.skipTest(f"cannot mount here: {disk.problem}")
        return box, disk.mountpoint

    def test_a_name_in_another_case_is_taken(self):
        for name, make, mount in FILE_SYSTEMS:
            with self.subTest(name):
                box, disk = self.mounted(make, mount)
                relib.make_fileset(box.source, "mixed", IMAGES, PIXEL_BYTES)
                dest = os.path.join(disk, "dst")
                os.makedirs(dest)
                mapping = relib.plan(box.source, dest, PATTERN)
                self.assertEqual(len({d for _, d in mapping}), IMAGES)
                folder, image = os.path.split(os.path.relpath(mapping[0][1], dest))
                os.makedirs(os.path.join(dest, folder.lower()))
                taken = os.path.join(dest, folder.lower(), image.upper())
                with open(taken, "wb") as stream:
                    stream.write(b"a file the user made\n")

                before = box.take_snapshot()
                code, stderr = relib.run_cli(box.source, dest, PATTERN)
                self.assertEqual(code, relib.EXIT_STOPPED, stderr)
                joined = os.path.join(dest, folder.lower(), image)
                self.assertIn(f"destination taken: {joined} ", stderr)
                self.assertEqual(box.take_snapshot(), before)

                # A suffix tells the image apart from the user's file, which
                # stays; the images join the user's folder as it is spelt.
                suffixing = relib.plan(box.source, dest, PATTERN, "--on-collision=suffix")
                self.assertEqual([s for s, _ in suffixing], [s for s, _ in mapping])
                self.assertTrue(suffixing[0][1].startswith(os.path.join(dest, folder.lower(), "")), suffixing[0])
                code, stderr = relib.run_cli(box.source, dest, PATTERN, "--on-collision=suffix")
                self.assertEqual(code, relib.EXIT_OK, stderr)
                with open(taken, "rb") as stream:
                    self.assertEqual(stream.read(), b"a file the user made\n")
                self.assertEqual(sorted(os.listdir(dest)), sorted({os.path.relpath(d, dest).split(os.sep)[0]
                                                                   for _, d in suffixing}))
                for src, dst in suffixing:
                    with open(src, "rb") as a, open(dst, "rb") as b:
                        self.assertEqual(a.read(), b.read(), dst)


def main():
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        return 1
    everything_skipped = result.testsRun > 0 and len(result.skipped) == result.testsRun
    return SKIPPED if everything_skipped else 0


if __name__ == "__main__":
    sys.exit(main())
