# SPDX-License-Identifier: BSD-3-Clause
"""Damaged and crafted DICOMDIRs and hostile file sets: every run ends, does
not crash, touches nothing outside the source and destination folders, and
keeps every image intact."""

import os
import shutil
import struct
import subprocess
import unittest
from unittest import mock

import craft
import relib

PYDICOM_SET = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests"
RUN_LIMIT = 120  # seconds; a walk that loops forever fails here


def nested_sequences(levels):
    """`levels` sequences of unknown length (explicit VR little endian), each
    inside an item of the one before."""
    opening = (struct.pack("<HH2sHI", 0x0040, 0xA730, b"SQ", 0, 0xFFFFFFFF)
               + struct.pack("<HHI", 0xFFFE, 0xE000, 0xFFFFFFFF))
    closing = struct.pack("<HHI", 0xFFFE, 0xE00D, 0) + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0)
    return opening * levels + closing * levels


def deeply_nested_image(levels):
    """An image (explicit VR little endian) whose header holds `levels`
    nested sequences after its naming attributes."""
    def element(group, number, vr, value):
        return struct.pack("<HH2sH", group, number, vr, len(value)) + value
    meta = element(0x0002, 0x0010, b"UI", b"1.2.840.10008.1.2.1\0")
    meta = element(0x0002, 0x0000, b"UL", struct.pack("<I", len(meta))) + meta
    header = (element(0x0008, 0x0060, b"CS", b"MR") + element(0x0010, 0x0010, b"PN", b"DEEP^ONE")
              + element(0x0020, 0x0011, b"IS", b"1 ") + element(0x0020, 0x0013, b"IS", b"2 "))
    return b"\0" * 128 + b"DICM" + meta + header + nested_sequences(levels)


# The toolkit parses one nesting level per call level: such files once
# overflowed the stack and ended the run. Under a sanitizer each level takes
# several times the stack, so the nesting is shallower there.
NESTING_LEVELS = 50000 if os.environ.get("RELIABILITY_SANITIZER_RUNTIME") else 200000


class HostileInputTests(unittest.TestCase):
    def sandbox(self):
        box = relib.Sandbox()
        self.addCleanup(box.close)
        return box

    def run_checked(self, box, dest=None, options=(), expect_codes=(0, 1, 3, 4)):
        """Plans and runs vantrel-cli, then checks the invariant."""
        dest = dest or box.dest
        before = box.take_snapshot()
        mapping = relib.plan(box.source, dest, *options)
        code, stderr = relib.run_cli(box.source, dest, *options, timeout=RUN_LIMIT)
        self.assertIn(code, expect_codes, stderr)
        after = box.take_snapshot()
        removable = relib.removable_after(box, mapping, code, "--delete-source" in options)
        relib.check_invariant(before, after, mapping, returncode=code, stderr=stderr,
                              removable=removable)
        return mapping, code, stderr

    def three_images(self, box):
        relib.make_fileset(box.source, "ids", "A\\IM1", "A\\IM2", "B\\IM3")
        return os.path.join(box.source, "DICOMDIR")

    def test_offset_links_that_loop_or_meet(self):
        # Records in file order: 0 patient, 1 study, 2 series, 3..5 images.
        cases = [
            ("last image links back to the first", lambda d: {5: {"next": craft.offset_of(d, 3)}}),
            ("image links to itself", lambda d: {4: {"next": craft.offset_of(d, 4)}}),
            ("image's lower level is the patient", lambda d: {3: {"lower": craft.offset_of(d, 0)}}),
            ("series' lower level is the study", lambda d: {2: {"lower": craft.offset_of(d, 1)}}),
            ("patient's sibling is its own study", lambda d: {0: {"next": craft.offset_of(d, 1)}}),
            ("offset beyond the end of the file", lambda d: {3: {"next": 0x7FFFFFF0}}),
        ]
        for name, change in cases:
            with self.subTest(name):
                box = self.sandbox()
                dicomdir = self.three_images(box)
                craft.set_offsets(dicomdir, change(dicomdir))
                mapping, _, _ = self.run_checked(box)
                self.assertLessEqual(len(mapping), 3)
                self.assertEqual(len(set(mapping)), len(mapping), "an image was planned twice")

    def test_records_nested_far_below_the_fourth_level(self):
        # (extra levels below the fifth, images in the plan)
        for extra, planned in ((0, 1), (900, 1), (100000, 0)):
            with self.subTest(levels=5 + extra):
                box = self.sandbox()
                relib.make_fileset(box.source, "deep", 5)
                if extra:
                    craft.replicate_last_record(os.path.join(box.source, "DICOMDIR"), extra + 1, chain=True)
                mapping, code, _ = self.run_checked(
                    box, expect_codes=(relib.EXIT_OK,) if planned else (relib.EXIT_NOTHING,))
                # Only the fourth level holds images; the fifth and below are never visited.
                self.assertEqual([os.path.basename(s) for s, _ in mapping], ["L4"][:planned])

    def test_image_with_deeply_nested_sequences(self):
        for options in ((), ("--delete-source",)):
            with self.subTest(options=options):
                box = self.sandbox()
                self.three_images(box)
                with open(os.path.join(box.source, "A", "IM2"), "wb") as stream:
                    stream.write(deeply_nested_image(NESTING_LEVELS))
                mapping, _, _ = self.run_checked(box, options=options, expect_codes=(relib.EXIT_OK,))
                self.assertEqual(len(mapping), 3)
                self.assertIn("DEEP_ONE.MR..1.2.IMA", [os.path.basename(d) for _, d in mapping])

    def test_dicomdir_with_deeply_nested_sequences(self):
        # Nested sequences after the record sequence: the records are intact,
        # and the run names every image.
        box = self.sandbox()
        dicomdir = self.three_images(box)
        with open(dicomdir, "ab") as stream:
            stream.write(nested_sequences(NESTING_LEVELS))
        mapping, _, _ = self.run_checked(box, expect_codes=(relib.EXIT_OK,))
        self.assertEqual(len(mapping), 3)

    def test_referenced_file_ids_that_try_to_leave_the_source(self):
        hostile = ["..\\outside\\KEEP", "../outside/KEEP", "IMAGES\\..\\..\\outside\\KEEP",
                   "..", "IMAGES\\.\\..\\..\\outside", "../../../../../../etc/passwd"]
        box = self.sandbox()
        relib.make_fileset(box.source, "ids", "IMAGES\\IM1", *hostile)
        dicomdir = os.path.join(box.source, "DICOMDIR")
        # A NUL byte would end the path early: "..\0x" reads as "..".
        craft.set_file_id(dicomdir, 4, b"..\x00x\\outside")
        mapping, code, _ = self.run_checked(box, options=("--delete-source",), expect_codes=(0, 3))
        self.assertEqual([os.path.relpath(s, box.source) for s, _ in mapping], ["IMAGES/IM1"])
        self.assertTrue(os.path.isfile(os.path.join(box.outside, "KEEP")))

    def test_absolute_file_id_stays_below_the_source(self):
        box = self.sandbox()
        relib.make_fileset(box.source, "ids", "IMAGES\\IM1", "\\IMAGES\\IM1")
        mapping, _, _ = self.run_checked(box)
        for source, _ in mapping:
            self.assertTrue(os.path.normpath(source).startswith(box.source + os.sep), source)

    def test_symbolic_link_to_an_outside_folder_is_never_followed(self):
        box = self.sandbox()
        relib.make_fileset(box.source, "ids", "IMAGES\\IM1", "LINKED\\IM2")
        # The folder the link points to holds the image it names and more.
        outside_folder = os.path.join(box.outside, "folder")
        os.rename(os.path.join(box.source, "LINKED"), outside_folder)
        for name in ("ONE", "TWO"):
            with open(os.path.join(outside_folder, name), "wb") as stream:
                stream.write(name.encode())
        os.symlink(outside_folder, os.path.join(box.source, "LINKED"))
        before = {name: open(os.path.join(outside_folder, name), "rb").read()
                  for name in os.listdir(outside_folder)}
        code, stderr = relib.run_cli(box.source, box.dest, "--delete-source", timeout=RUN_LIMIT)
        self.assertIn(code, (relib.EXIT_OK, relib.EXIT_NOT_REMOVED), stderr)
        # The record behind the link is skipped: nothing in the folder it
        # points to is read, moved or removed, and the link is no source entry.
        self.assertEqual(len(os.listdir(box.dest)), 1)  # only IMAGES\\IM1 was renamed
        self.assertTrue(os.path.islink(os.path.join(box.source, "LINKED")))
        after = {name: open(os.path.join(outside_folder, name), "rb").read()
                 for name in os.listdir(outside_folder)}
        self.assertEqual(after, before)

    def test_symbolic_link_to_an_outside_file_is_not_read_through_on_transfer(self):
        for options in ((), ("--delete-source",)):
            with self.subTest(options=options):
                box = self.sandbox()
                relib.make_fileset(box.source, "ids", "IMAGES\\IM1", "LINKIMG")
                image = os.path.join(box.source, "IMAGES", "IM1")
                image_bytes = relib.sha(image)
                target = os.path.join(box.outside, "IMAGE")
                relib.make_fileset(box.outside, "longname", 12)
                os.rename(os.path.join(box.outside, "IM1"), target)
                os.unlink(os.path.join(box.outside, "DICOMDIR"))
                os.unlink(os.path.join(box.source, "LINKIMG"))
                os.symlink(target, os.path.join(box.source, "LINKIMG"))
                target_bytes = relib.sha(target)
                code, stderr = relib.run_cli(box.source, box.dest, *options, timeout=RUN_LIMIT)
                self.assertIn(code, (0, 1, 3), stderr)
                self.assertEqual(relib.sha(target), target_bytes)
                for name in os.listdir(box.dest):
                    path = os.path.join(box.dest, name)
                    # The image itself, or the link moved as it is: never a copy
                    # made by reading through the link.
                    self.assertTrue(os.path.islink(path) or relib.sha(path) == image_bytes, name)

    def test_output_name_longer_than_the_file_system_allows(self):
        # A name too long for the file system is shortened (here the patient's
        # name, beyond the description) to fit its limit: every image gets
        # through, under the name the plan gave it.
        name_max = os.pathconf(self.sandbox().dest, "PC_NAME_MAX")
        for length in (200, 300, 5000):
            with self.subTest(length=length):
                box = self.sandbox()
                relib.make_fileset(box.source, "longname", length)
                mapping, _, _ = self.run_checked(box, expect_codes=(relib.EXIT_OK,))
                self.assertEqual(len(mapping), 1)
                name = os.path.basename(mapping[0][1])
                self.assertLessEqual(len(os.fsencode(name)), name_max)
                self.assertEqual(os.listdir(box.dest), [name])

    def test_damaged_and_unusual_dicomdirs_from_pydicom(self):
        if not os.path.isdir(PYDICOM_SET):
            self.skipTest("python3-pydicom's test files are not installed")
        variants = ["DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-nooffset",
                    "DICOMDIR-reordered", "DICOMDIR-nopatient", "DICOMDIR-empty.dcm"]
        for variant in variants:
            for options in ((), ("--delete-source",)):
                with self.subTest(variant=variant, options=options):
                    box = self.sandbox()
                    os.rmdir(box.source)
                    shutil.copytree(PYDICOM_SET, box.source, ignore=shutil.ignore_patterns("DICOMDIR*"))
                    shutil.copy(os.path.join(PYDICOM_SET, variant), os.path.join(box.source, "DICOMDIR"))
                    self.run_checked(box, options=options)

    def test_dicomdirs_found_by_fuzzing(self):
        # Each one once crashed the run inside the toolkit. Where the toolkit
        # throws, it leaks the record it was reading: not ours to free, so the
        # leak check of a sanitizer build is off for these runs.
        leak_check_off = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
        for name in sorted(os.listdir(data)):
            if not name.startswith("dicomdir-"):
                continue
            for options in ((), ("--delete-source",)):
                with self.subTest(name=name, options=options):
                    box = self.sandbox()
                    relib.make_fileset(box.source, "mixed", 4, 64)
                    shutil.copy(os.path.join(data, name), os.path.join(box.source, "DICOMDIR"))
                    with mock.patch.dict(os.environ, {"ASAN_OPTIONS": leak_check_off}):
                        self.run_checked(box, options=options)

    def test_truncated_dicomdirs(self):
        box = self.sandbox()
        relib.make_fileset(box.source, "mixed", 6, 64)
        dicomdir = os.path.join(box.source, "DICOMDIR")
        whole = craft.read(dicomdir)
        for cut in (0, 1, 128, 132, 200, len(whole) // 2, len(whole) - 9, len(whole) - 1):
            with self.subTest(cut=cut):
                with open(dicomdir, "wb") as stream:
                    stream.write(whole[:cut])
                mapping, _, _ = self.run_checked(box)
                for name in os.listdir(box.dest):
                    os.unlink(os.path.join(box.dest, name))


class MillionRecordsTest(unittest.TestCase):
    def test_a_million_records_finish(self):
        # Under a sanitizer the same walk runs ten times smaller: a million
        # records there need more time and memory than the suite may take.
        count = 100000 if os.environ.get("RELIABILITY_SANITIZER_RUNTIME") else 1000000
        box = relib.Sandbox()
        self.addCleanup(box.close)
        relib.make_fileset(box.source, "many", 1)
        craft.replicate_last_record(os.path.join(box.source, "DICOMDIR"), count, chain=False)
        result = subprocess.run([relib.cli(), "--dry-run", box.source, box.dest],
                                capture_output=True, timeout=1800)
        # Every record names the same file: the plan warns of taken names.
        self.assertIn(result.returncode, (relib.EXIT_OK, relib.EXIT_PLAN_COLLIDES), result.stderr[-2000:])
        self.assertEqual(result.stdout.count(b"\n"), count)


if __name__ == "__main__":
    unittest.main()
