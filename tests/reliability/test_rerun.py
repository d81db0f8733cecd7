# SPDX-License-Identifier: BSD-3-Clause
"""A run killed halfway is finished by the same command run again: every
image ends under its name with its bytes, a move leaves no image in the
source, and the end state is that of a run never killed."""

import fcntl
import os
import signal
import subprocess
import unittest

import relib

IMAGES = 2000
KILL_AT = 423
F_SETPIPE_SZ = 1031

# name, renamed in place, options
CASES = [
    ("move in place", True, []),
    ("move in place deleting the source", True, ["--delete-source"]),
    ("move to another folder deleting the source", False, ["--delete-source"]),
    ("copy to another folder", False, []),
]


def run_until_killed(source, dest, options, at):
    """Starts the run, kills it (SIGKILL) once its progress reaches image
    `at`, and returns its exit status. Its progress goes through a pipe of
    one page that is no longer read once `at` is seen, so the run cannot
    finish before the kill, whatever the machine's speed."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
    process = subprocess.Popen([relib.cli(), "--verbose", *options, source, dest], stderr=write_end,
                               stdout=subprocess.DEVNULL)
    os.close(write_end)
    marker = f"(file {at}/".encode()
    with os.fdopen(read_end, "rb") as progress:
        for line in progress:
            if marker in line:
                process.send_signal(signal.SIGKILL)
                break
        return process.wait(timeout=600)


class RerunTests(unittest.TestCase):
    def test_killed_run_is_finished_by_the_same_command(self):
        for name, in_place, options in CASES:
            with self.subTest(name):
                box = relib.Sandbox()
                self.addCleanup(box.close)
                relib.make_fileset(box.source, "mixed", IMAGES, 512)
                dest = box.source if in_place else box.dest
                mapping = relib.plan(box.source, dest, *options)
                self.assertEqual(len(mapping), IMAGES)
                before = box.take_snapshot()

                self.assertEqual(run_until_killed(box.source, dest, options, KILL_AT), -signal.SIGKILL)
                moves = in_place or "--delete-source" in options
                if moves:
                    # Some images went; the dry run says so, and names the rest as before.
                    dry = subprocess.run([relib.cli(), "--dry-run", *options, box.source, dest],
                                         capture_output=True, text=True)
                    self.assertEqual(dry.returncode, relib.EXIT_OK, dry.stderr)
                    self.assertIn(f" of {IMAGES} images were transferred by an earlier run that stopped; "
                                  "they are skipped.", dry.stderr)

                code, stderr = relib.run_cli(box.source, dest, *options)
                self.assertIn(code, (relib.EXIT_OK, relib.EXIT_NOT_REMOVED), stderr)
                after = box.take_snapshot()
                removable = relib.removable_after(box, mapping, code, "--delete-source" in options)
                relib.check_invariant(before, after, mapping, returncode=code, stderr=stderr,
                                      removable=removable)
                if moves:
                    self.assertEqual([s for s, _ in mapping if os.path.exists(s)], [])
                if "--delete-source" in options:
                    # As after a run never killed: the DICOMDIR gone, the
                    # emptied folders kept, and the note said so.
                    self.assertFalse(os.path.exists(os.path.join(box.source, "DICOMDIR")))
                    self.assertEqual(code, relib.EXIT_NOT_REMOVED, stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
