# SPDX-License-Identifier: BSD-3-Clause
"""The invariant checker itself: each kind of damage a run could do is seen."""

import os
import unittest

import relib


class CheckerTests(unittest.TestCase):
    def setUp(self):
        self.box = relib.Sandbox()
        self.addCleanup(self.box.close)
        relib.make_fileset(self.box.source, "mixed", 4, 64)
        self.mapping = relib.plan(self.box.source, self.box.dest)
        self.before = self.box.take_snapshot()

    def copy_all(self):
        for src, dst in self.mapping:
            with open(src, "rb") as a, open(dst, "wb") as b:
                b.write(a.read())

    def check(self, returncode=relib.EXIT_OK, stderr=""):
        relib.check_invariant(self.before, self.box.take_snapshot(), self.mapping,
                              returncode=returncode, stderr=stderr)

    def test_a_faithful_copy_passes(self):
        self.copy_all()
        self.check()

    def test_damage_is_seen(self):
        def partial_copy():
            src0, dst0 = self.mapping[0]
            self.copy_all()
            with open(dst0, "r+b") as stream:
                stream.truncate(10)

        def lost_image():
            src0, dst0 = self.mapping[0]
            self.copy_all()
            os.unlink(dst0)
            os.unlink(src0)

        def stray_temporary():
            self.copy_all()
            open(os.path.join(self.box.dest, ".x.tmp"), "wb").close()

        def changed_source():
            src0, dst0 = self.mapping[0]
            self.copy_all()
            with open(src0, "ab") as stream:
                stream.write(b"x")

        def outside_touched():
            self.copy_all()
            os.unlink(os.path.join(self.box.outside, "KEEP"))

        def dicomdir_removed():
            self.copy_all()
            os.unlink(os.path.join(self.box.source, "DICOMDIR"))

        cases = [
            ("partial copy under a destination name", partial_copy, relib.EXIT_STOPPED, relib.COPY_ERROR),
            ("image lost", lost_image, relib.EXIT_STOPPED, relib.COPY_ERROR),
            ("stray temporary file", stray_temporary, relib.EXIT_OK, ""),
            ("source changed", changed_source, relib.EXIT_OK, ""),
            ("file outside removed", outside_touched, relib.EXIT_OK, ""),
            ("DICOMDIR removed without --delete-source", dicomdir_removed, relib.EXIT_OK, ""),
            ("success claimed, nothing copied", lambda: None, relib.EXIT_OK, ""),
            ("stopped without the error text", lambda: None, relib.EXIT_STOPPED, "Working..."),
        ]
        for name, damage, code, stderr in cases:
            with self.subTest(name):
                self.setUp()
                damage()
                with self.assertRaises(relib.Violation):
                    self.check(code, stderr)


if __name__ == "__main__":
    unittest.main()
