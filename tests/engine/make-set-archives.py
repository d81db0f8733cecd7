#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes pydicom's real three-patient file set as the archives a user gets
it in, into the folder given: a disc image mastered with Rock Ridge and
Joliet names, one with plain ISO 9660 names alone, and a zip file; the same
set without its DICOMDIR as a zip; and a zip that holds the set in a folder. Made on the build machine, for the
Linux and the Windows build alike.

    make-set-archives.py PYDICOM_SET OUTPUT_FOLDER [GENISOIMAGE]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

SET_ENTRIES = ["77654033", "98892001", "98892003", "DICOMDIR"]


def zip_tree(out, root, skip=(), prefix=""):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for folder, folders, files in os.walk(root):
            folders.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if relative not in skip:
                    z.write(path, prefix + relative)


def main(pydicom_set, out, genisoimage):
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        tree = os.path.join(work, "set")
        os.makedirs(tree)
        for name in SET_ENTRIES:
            source = os.path.join(pydicom_set, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(tree, name))
            else:
                shutil.copy2(source, os.path.join(tree, name))
        run = [genisoimage, "-quiet", "-o"]
        subprocess.run(run + [os.path.join(out, "set-rr.iso"), "-J", "-R", tree], check=True,
                       stderr=subprocess.DEVNULL)
        subprocess.run(run + [os.path.join(out, "set-plain.iso"), tree], check=True, stderr=subprocess.DEVNULL)
        zip_tree(os.path.join(out, "set.zip"), tree)
        zip_tree(os.path.join(out, "set-no-dicomdir.zip"), tree, skip=("DICOMDIR",))
        # As a patient portal wraps a download: the whole set in one folder.
        zip_tree(os.path.join(out, "set-in-folder.zip"), tree, prefix="Export 2026-12/")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "genisoimage")
