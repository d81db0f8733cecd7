#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Power cuts during real vantrel-cli runs, on real file systems.

Each run happens on disks that are loop devices on images served by
write-log-fs, which logs every write and flush the file systems make. From
the log, the states a power cut could leave are rebuilt (crash_images.py):
every flush, and a bounded, seeded sample of reorderings of the writes
between two flushes. Each state is mounted (its journal replayed) and
checked:
  * every image is intact at its source, or intact under its final name;
  * no file under a final name is empty or differs from its source;
  * nothing is removed from the source before its copy is durable (an image
    lost from both places), nor the DICOMDIR before every image is in place;
  * once the run has reported success, every image is durable at its
    destination;
  * the file system's own checker finds nothing (e2fsck -fn, xfs_repair -n,
    btrfs check).

    crash_states.py [--cli PATH] [--shim PATH] [--write-log-fs PATH]
                    [--only TEXT] [--scenario NAME] [--flush-states N]
                    [--reordered N] [--seed N] [--jobs N] [--list]
                    [--markdown FILE]

--list names the scenarios of the matrix (file system, run, forced fallback,
widening); --scenario runs any other, e.g. ext4/copy/commit1/delay200ms.

Without options the programs come from the environment (RELIABILITY_CLI,
RELIABILITY_FAULTSHIM, RELIABILITY_WRITE_LOG_FS), as ctest sets it. Exit
status 1 when any state breaks a rule, 77 when this machine cannot run it
(root, /dev/fuse, loop devices and the file systems' tools are needed).
"""

import argparse
import concurrent.futures
import ctypes
import hashlib
import json
import os
import queue
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from dataclasses import dataclass, field

import crash_images
import relib

SKIPPED = 77
PYDICOM_SET = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests"
TOOL_PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin:/usr/bin:/bin"


@dataclass(frozen=True)
class FileSystem:
    name: str
    kind: str
    mkfs: tuple
    size_mb: int
    fsck: tuple
    run_options: str = ""
    check_options: str = ""


EXT4_MKFS = ("mkfs.ext4", "-q", "-F", "-b", "4096", "-E", "lazy_itable_init=0,lazy_journal_init=0,nodiscard")
FILE_SYSTEMS = {
    "ext4": FileSystem("ext4", "ext4", EXT4_MKFS, 64, ("e2fsck", "-fn")),
    "ext4-writeback": FileSystem("ext4-writeback", "ext4", EXT4_MKFS, 64, ("e2fsck", "-fn"),
                                 run_options="data=writeback,nodelalloc"),
    # XFS refuses file systems under 300 MB; the image is sparse.
    "xfs": FileSystem("xfs", "xfs", ("mkfs.xfs", "-q", "-f", "-K"), 300, ("xfs_repair", "-n", "-f"),
                      check_options="nouuid"),
    "btrfs": FileSystem("btrfs", "btrfs", ("mkfs.btrfs", "-q", "-f", "-K"), 256, ("btrfs", "check", "--readonly")),
}
# Where the image set comes from when the run crosses file systems.
SOURCE_FS = FILE_SYSTEMS["ext4"]


@dataclass(frozen=True)
class Run:
    name: str
    cross: bool  # the source lies on a second disk (ext4)
    in_place: bool
    delete_source: bool


RUNS = {
    "copy": Run("copy to another folder", False, False, False),
    "copy-cross": Run("copy to another file system", True, False, False),
    "in-place": Run("in-place move", False, True, False),
    "move": Run("move to another folder", False, False, True),
    "move-cross": Run("move across file systems", True, False, True),
}

# The fallback paths, forced through the fault shim: a destination without
# unnamed files gets hidden-name temporaries; one that also knows neither
# no-replace renames nor hard links gets names reserved with O_EXCL.
NO_UNNAMED = dict(op="open,openat", flags="O_TMPFILE", errno="EOPNOTSUPP", times=0)
NO_NOREPLACE = dict(op="renameat2", errno="EINVAL", times=0)
NO_LINKS = dict(op="link,linkat", errno="EPERM", times=0)
FALLBACKS = {
    None: [],
    "hidden": [NO_UNNAMED],
    "reserved": [NO_UNNAMED, NO_NOREPLACE, NO_LINKS],
}


@dataclass(frozen=True)
class Scenario:
    fs: str
    run: str
    fallback: str = None
    images: str = "pydicom"  # pydicom's 31-image set, or "large": images the copy writes back early
    other_fsync_ms: int = 0  # another program appends and fsyncs a file this often
    delay_ms: int = 0  # the shim holds back each naming call this long
    commit_s: int = 0  # the file system's commit interval (mount option)

    @property
    def name(self):
        parts = [self.fs, self.run]
        if self.images != "pydicom":
            parts.append(self.images)
        if self.fallback:
            parts.append(self.fallback)
        if self.other_fsync_ms:
            parts.append(f"fsync{self.other_fsync_ms}ms")
        if self.delay_ms:
            parts.append(f"delay{self.delay_ms}ms")
        if self.commit_s:
            parts.append(f"commit{self.commit_s}")
        return "/".join(parts)

    def widening(self):
        parts = []
        if self.other_fsync_ms:
            parts.append(f"another program's fsync every {self.other_fsync_ms} ms")
        if self.delay_ms:
            parts.append(f"{self.delay_ms} ms per file")
        if self.commit_s:
            parts.append(f"commit={self.commit_s}")
        return ", ".join(parts) or "none"


def parse_scenario(name):
    """The scenario a name stands for, as matrix() names them:
    FS/RUN[/large][/hidden|/reserved][/fsyncNms][/delayNms][/commitN]."""
    parts = name.split("/")
    if len(parts) < 2 or parts[0] not in FILE_SYSTEMS or parts[1] not in RUNS:
        raise ValueError(f"{name}: not FS/RUN (file systems: {', '.join(FILE_SYSTEMS)}; "
                         f"runs: {', '.join(RUNS)})")
    fields = dict(fs=parts[0], run=parts[1])
    for part in parts[2:]:
        if part == "large":
            fields["images"] = part
        elif part in FALLBACKS:
            fields["fallback"] = part
        elif part.startswith("fsync") and part.endswith("ms"):
            fields["other_fsync_ms"] = int(part[5:-2])
        elif part.startswith("delay") and part.endswith("ms"):
            fields["delay_ms"] = int(part[5:-2])
        elif part.startswith("commit"):
            fields["commit_s"] = int(part[6:])
        else:
            raise ValueError(f"{name}: unknown part {part}")
    return Scenario(**fields)


def matrix():
    """Every file system with every run; the fallbacks; the other ways of
    widening the window between a name and its data reaching the disk."""
    scenarios = []
    for fs in FILE_SYSTEMS:
        for run in RUNS:
            # btrfs commits names only with its transactions: commit=1
            # makes them come during the run.
            if fs == "btrfs":
                scenarios.append(Scenario(fs, run, commit_s=1, delay_ms=100))
            else:
                scenarios.append(Scenario(fs, run, other_fsync_ms=20, delay_ms=20))
    for fs in FILE_SYSTEMS:
        if fs == "btrfs":
            scenarios.append(Scenario(fs, "copy", "hidden", commit_s=1, delay_ms=100))
        else:
            scenarios.append(Scenario(fs, "copy", "hidden", other_fsync_ms=20, delay_ms=20))
    for run in ("copy", "in-place", "move"):
        scenarios.append(Scenario("ext4", run, "reserved", other_fsync_ms=20, delay_ms=20))
    scenarios.append(Scenario("ext4", "copy", delay_ms=40, commit_s=1))
    # Images large enough that the copy starts their writeback at once.
    scenarios.append(Scenario("ext4", "copy", images="large", other_fsync_ms=20, delay_ms=20))
    scenarios.append(Scenario("xfs", "copy-cross", images="large", other_fsync_ms=20, delay_ms=20))
    return scenarios


class SetupError(RuntimeError):
    """This machine failed to set a run up: nothing about the program."""


def tool(name):
    return shutil.which(name, path=TOOL_PATH)


def run_tool(*argv, check=True, timeout=120):
    result = subprocess.run([tool(argv[0]) or argv[0], *argv[1:]], capture_output=True, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)}: exit status {result.returncode}: "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")
    return result


def why_not_here(args, scenarios):
    """The reason this machine cannot run the suite, or None."""
    if os.geteuid() != 0:
        return "needs root (loop devices and mounts)"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if not os.path.exists("/dev/loop-control") and not os.path.exists("/dev/loop0"):
        return "no loop devices"
    if not args.write_log_fs or not os.access(args.write_log_fs, os.X_OK):
        return "write-log-fs is not built (libfuse3-dev missing when CMake ran)"
    if any(s.images == "large" for s in scenarios) and not args.make_fileset:
        return "make-fileset is not given (--make-fileset or RELIABILITY_MAKE_FILESET)"
    if not os.path.isdir(PYDICOM_SET):
        return f"no pydicom test file set at {PYDICOM_SET} (python3-pydicom)"
    needed = {"losetup", "mount", "umount", "fusermount3", "fallocate"}
    for scenario in scenarios:
        fs = FILE_SYSTEMS[scenario.fs]
        needed |= {fs.mkfs[0], fs.fsck[0]}
        if RUNS[scenario.run].cross:
            needed |= {SOURCE_FS.mkfs[0], SOURCE_FS.fsck[0]}
    missing = sorted(name for name in needed if not tool(name))
    if missing:
        return "missing " + ", ".join(missing)
    with open("/proc/filesystems") as stream:
        known = {line.split()[-1] for line in stream if line.strip()}
    for kind in sorted({FILE_SYSTEMS[s.fs].kind for s in scenarios}):
        if kind not in known and subprocess.run(["modprobe", kind], capture_output=True).returncode != 0:
            return f"the kernel does not offer {kind}"
    return None


def private_mounts():
    """Gives this process a mount namespace of its own, private to it: a
    program that copies the machine's mounts meanwhile (unshare, a container
    starting) holds no copy of the disks mounted here, which would keep them
    busy, and whatever is left mounted goes when the process ends.
    Returns whether it could."""
    clone_newns, ms_rec, ms_private = 0x00020000, 0x4000, 1 << 18
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(clone_newns) != 0:
        return False
    return libc.mount(b"none", b"/", None, ms_rec | ms_private, None) == 0


def image_folder():
    """Images live in memory where they can: a state is copied for each check."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK) and shutil.disk_usage(shm).free > (2 << 30):
        return shm
    return None


# --- devices and mounts -------------------------------------------------------

def attach(image):
    for attempt in range(10):
        result = run_tool("losetup", "--find", "--show", image, check=False)
        if result.returncode == 0:
            return result.stdout.decode().strip()
        time.sleep(0.05 * (attempt + 1))  # another process took the free device first
    raise RuntimeError(f"losetup {image}: {result.stderr.decode('utf-8', 'replace').strip()}")


def detach(device):
    for attempt in range(20):
        if run_tool("losetup", "-d", device, check=False).returncode == 0:
            return
        time.sleep(0.05 * (attempt + 1))


def mount(device, where, kind, options):
    argv = ["mount", "-t", kind]
    if options:
        argv += ["-o", options]
    return run_tool(*argv, device, where, check=False)


def unmount(where):
    for attempt in range(20):
        if not os.path.ismount(where):
            return
        if run_tool("umount", where, check=False).returncode == 0:
            return
        time.sleep(0.05 * (attempt + 1))
    run_tool("umount", "-l", where, check=False)


class Mounted:
    """An image on a loop device, mounted at `where` until close()."""

    def __init__(self, image, where, fs, options):
        os.makedirs(where, exist_ok=True)
        self.where = where
        self.device = attach(image)
        result = mount(self.device, where, fs.kind, options)
        self.problem = None
        if result.returncode != 0:
            self.problem = result.stderr.decode("utf-8", "replace").strip() or f"exit {result.returncode}"
            detach(self.device)
            self.device = None

    def close(self):
        if self.device:
            unmount(self.where)
            detach(self.device)
            self.device = None


def make_file_system(fs, image):
    with open(image, "wb") as stream:
        stream.truncate(fs.size_mb << 20)
    run_tool(*fs.mkfs, image)


def dig_holes(image):
    """Zeroed ranges become holes (XFS zeroes a 64 MB log): each crash
    state is a copy of its image, and holes cost nothing to copy."""
    run_tool("fallocate", "--dig-holes", image)


def image_set(scenario, args, work):
    """The folder holding the scenario's file set."""
    if scenario.images == "pydicom":
        return PYDICOM_SET
    folder = os.path.join(work, "large-set")
    # 256 KiB and more: above the size from which a copy's writeback starts at once.
    subprocess.run([args.make_fileset, folder, "mixed", "12", str(320 << 10)], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


# --- one run on the logging disks ---------------------------------------------

@dataclass
class FileState:
    size: int
    digest: str
    mode: int
    mtime_ns: int


def describe_tree(root, skip=("other", "lost+found")):
    """Every regular file below root: relative path -> FileState."""
    files = {}
    for folder, dirs, names in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if d not in skip]
        for name in names:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if not stat.S_ISREG(st.st_mode):
                files[os.path.relpath(path, root)] = FileState(st.st_size, "not a file", st.st_mode, st.st_mtime_ns)
                continue
            digest = hashlib.sha256()
            with open(path, "rb") as stream:
                digest.update(stream.read())
            files[os.path.relpath(path, root)] = FileState(st.st_size, digest.hexdigest(), st.st_mode,
                                                           st.st_mtime_ns)
    return files


class OtherProgramFsync(threading.Thread):
    """Another program on the destination's file system that appends to a
    file of its own and calls fsync, as a database or a mail program would:
    every call commits the file system's journal."""

    def __init__(self, path, interval_ms, seconds=None):
        super().__init__(daemon=True)
        self.path = path
        self.interval = interval_ms / 1000
        self.seconds = seconds
        self.stop = threading.Event()
        self.calls = 0

    def run(self):
        fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        end = time.monotonic() + self.seconds if self.seconds else None
        try:
            while not self.stop.wait(self.interval) and (end is None or time.monotonic() < end):
                os.write(fd, b".")
                os.fsync(fd)
                self.calls += 1
        finally:
            os.close(fd)


@dataclass
class RunRecord:
    """What happened during the logged run, and what the checks need."""
    scenario: Scenario
    mapping: list  # [((disk, relative source), (disk, relative destination))]
    originals: dict  # (disk, relative source) -> FileState
    dicomdir: tuple  # (disk, relative path)
    returncode: int
    stderr: str
    seconds: float
    log: str
    bases: dict  # disk -> base image
    file_systems: dict  # disk -> FileSystem
    fsync_calls: int = 0


def shim_faults(scenario, dest):
    """The shim's settings: the forced fallback, and the delay before each
    call that names an image in `dest`."""
    rules = list(FALLBACKS[scenario.fallback])
    if scenario.delay_ms:
        rules.append(dict(op="linkat,link,renameat2,rename", path=dest, action=f"sleep:{scenario.delay_ms}",
                          times=0))
    faults = {}
    for index, rule in enumerate(rules):
        suffix = "" if index == 0 else f"_{index + 1}"
        for key, value in rule.items():
            faults[key + suffix] = str(value)
    return faults


def logged_run(scenario, work, args):
    """Runs vantrel-cli once on logging disks; returns its RunRecord."""
    run = RUNS[scenario.run]
    fs = FILE_SYSTEMS[scenario.fs]
    file_systems = {0: fs}
    if run.cross:
        file_systems[1] = SOURCE_FS
    source_disk = 1 if run.cross else 0
    mounts = {disk: os.path.join(work, f"run{disk}") for disk in file_systems}

    bases = {}
    originals = {}
    images = image_set(scenario, args, work)
    for disk, disk_fs in file_systems.items():
        bases[disk] = os.path.join(work, f"base{disk}.img")
        make_file_system(disk_fs, bases[disk])
        mounted = Mounted(bases[disk], mounts[disk], disk_fs, "")
        if mounted.problem:
            raise SetupError(f"{disk_fs.name}: cannot mount a new file system: {mounted.problem}")
        try:
            if disk == source_disk:
                shutil.copytree(images, os.path.join(mounts[disk], "src"))
                for rel, state in describe_tree(mounts[disk]).items():
                    originals[(disk, rel)] = state
            if disk == 0:
                os.makedirs(os.path.join(mounts[disk], "other"))
                os.makedirs(os.path.dirname(os.path.join(mounts[disk], MANIFEST)))
                if not run.in_place:
                    os.makedirs(os.path.join(mounts[disk], "dst"))
        finally:
            mounted.close()
        dig_holes(bases[disk])

    served = {disk: os.path.join(work, f"served{disk}.img") for disk in file_systems}
    for disk in file_systems:
        crash_images.sparse_copy(bases[disk], served[disk])
    fuse_folder = os.path.join(work, "fuse")
    os.makedirs(fuse_folder)
    log = os.path.join(work, "writes.log")
    daemon = subprocess.Popen([args.write_log_fs, log, fuse_folder, *[served[d] for d in sorted(served)]],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    devices = {}
    mounted_at = []
    fsyncer = None
    try:
        deadline = time.monotonic() + 10
        while not os.path.exists(os.path.join(fuse_folder, "0")):
            if daemon.poll() is not None:
                raise SetupError("write-log-fs ended at once: " + daemon.stderr.read().decode("utf-8", "replace"))
            if time.monotonic() > deadline:
                raise SetupError("write-log-fs did not show its images within 10 s")
            time.sleep(0.02)
        for disk, disk_fs in file_systems.items():
            devices[disk] = attach(os.path.join(fuse_folder, str(disk)))
            options = ",".join(o for o in (disk_fs.run_options if disk == 0 else "",
                                           f"commit={scenario.commit_s}" if scenario.commit_s and disk == 0 else "")
                               if o)
            result = mount(devices[disk], mounts[disk], disk_fs.kind, options)
            if result.returncode != 0:
                raise SetupError(f"mount {disk_fs.name} -o {options}: " + result.stderr.decode("utf-8", "replace"))
            mounted_at.append(mounts[disk])

        on_disk = describe_tree(mounts[source_disk])
        differing = [rel for (_, rel), state in originals.items() if on_disk.get(rel) != state]
        if differing:
            raise SetupError(f"the logged disk does not hold the file set put on it: {differing[:3]}")

        source = os.path.join(mounts[source_disk], "src")
        dest = source if run.in_place else os.path.join(mounts[0], "dst")
        options = ["--delete-source"] if run.delete_source else []
        options.append("--manifest=" + os.path.join(mounts[0], MANIFEST))

        def locate(path):
            for disk, where in mounts.items():
                if path.startswith(where + os.sep):
                    return (disk, os.path.relpath(path, where))
            raise RuntimeError(f"{path} lies on no logged disk")

        planning = time.monotonic()
        mapping = [(locate(s), locate(d)) for s, d in relib.plan(source, dest, *options)]
        planning = time.monotonic() - planning
        if not mapping:
            raise RuntimeError("the run plans no image")

        mark = os.open(os.path.join(fuse_folder, "mark"), os.O_WRONLY)
        try:
            os.write(mark, b"start")
            if scenario.other_fsync_ms:
                # The other program ends before the run's last five images are
                # named (the plan takes as long as the run's own walk), so that
                # what the run itself makes durable at its end is seen on its
                # own: by a late fsync of the other, it would be by chance.
                seconds = None
                if scenario.delay_ms:
                    seconds = planning + (len(mapping) - 5) * scenario.delay_ms / 1000
                fsyncer = OtherProgramFsync(os.path.join(mounts[0], "other", "journal"), scenario.other_fsync_ms,
                                            seconds)
                fsyncer.start()
            started = time.monotonic()
            code, stderr = relib.run_cli(source, dest, *options,
                                         faults=shim_faults(scenario, dest) or None)
            seconds = time.monotonic() - started
            os.write(mark, b"end")
        finally:
            os.close(mark)
            if fsyncer:
                fsyncer.stop.set()
                fsyncer.join()
    finally:
        for where in reversed(mounted_at):
            unmount(where)
        for device in devices.values():
            detach(device)
        run_tool("fusermount3", "-u", fuse_folder, check=False)
        try:
            daemon.wait(timeout=30)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()
        for disk in served:
            os.unlink(served[disk])
    if daemon.returncode != 0:
        raise RuntimeError(f"write-log-fs ended with {daemon.returncode}: "
                           + daemon.stderr.read().decode("utf-8", "replace"))
    return RunRecord(scenario, mapping, originals, (source_disk, os.path.join("src", "DICOMDIR")), code, stderr,
                     seconds, log, bases, file_systems, fsyncer.calls if fsyncer else 0)


# --- the checks ---------------------------------------------------------------

# The run's manifest, on the destination's disk beside (not in) the folders.
MANIFEST = os.path.join("record", "run.jsonl")


def manifest_problems(record, trees, text):
    """What a crash state's manifest lists that is not durable: every image
    line names a file at the destination with the listed bytes. A last line
    cut short is no line."""
    problems = []
    folders = {os.path.dirname(dst) for _, (_, dst) in record.mapping}
    if len(folders) != 1 or text is None:
        return problems
    dest = folders.pop()
    for raw in text.split(b"\n")[1:-1]:
        try:
            image = json.loads(raw).get("image")
        except ValueError:
            problems.append("manifest line is not JSON")
            continue
        if not image or image["done"] == "duplicate":
            continue
        found = trees[0].get(os.path.join(dest, *image["to"].split("/")))
        if found is None or found.digest != image["sha256"] or found.size != image["size"]:
            problems.append(f"listed in the manifest but not durable: {image['to']}")
    return problems


def damage(found):
    if found.size == 0:
        return "empty file under a final name"
    if found.digest == hashlib.sha256(bytes(found.size)).hexdigest():
        return "zero-filled file under a final name"
    return "wrong bytes under a final name"


def is_reservation(found, original):
    """The empty file an O_EXCL reservation makes: private mode, its own
    time. A copy under its name has the source's mode and time."""
    return found.size == 0 and stat.S_IMODE(found.mode) == 0o600 and found.mtime_ns != original.mtime_ns


def judge(record, state, trees, manifest=None):
    """The rules a crash state breaks (problems) and what it legitimately
    left (notes). trees: disk -> {relative path: FileState}; manifest: the
    bytes of the run's manifest in that state, if it has one."""
    problems, notes = manifest_problems(record, trees, manifest), []
    claimed = record.returncode in (relib.EXIT_OK, relib.EXIT_NOT_REMOVED)
    expected = set()
    for (sd, src), (dd, dst) in record.mapping:
        original = record.originals[(sd, src)]
        at_source = trees[sd].get(src)
        at_dest = trees[dd].get(dst)
        source_ok = at_source is not None and at_source.digest == original.digest
        dest_ok = at_dest is not None and at_dest.digest == original.digest
        expected |= {(sd, src), (dd, dst)}
        if at_dest is not None and not dest_ok:
            if record.scenario.fallback == "reserved" and is_reservation(at_dest, original):
                notes.append("empty reservation under a final name")
            else:
                problems.append(f"{damage(at_dest)}: {dst}")
        if at_source is not None and not source_ok:
            problems.append(f"source changed: {src}")
        if not source_ok and not dest_ok:
            problems.append(f"image lost: {src}")
        if state.kind in ("at exit", "final") and claimed and not dest_ok:
            problems.append(f"not durable at its destination although the run reported success: {dst}")
    disk, dicomdir = record.dicomdir
    if RUNS[record.scenario.run].delete_source and dicomdir not in trees[disk]:
        if any(trees[dd].get(dst) is None or trees[dd][dst].digest != record.originals[(sd, src)].digest
               for (sd, src), (dd, dst) in record.mapping):
            problems.append("DICOMDIR removed before every image was at its destination")
    expected.add(record.dicomdir)
    for disk, tree in trees.items():
        for rel in tree:
            if disk == 0 and rel.startswith(MANIFEST):
                continue  # the manifest, its checksums and the DICOMDIR it kept
            if (disk, rel) not in expected and (disk, rel) not in record.originals:
                if state.kind == "final":
                    problems.append(f"left behind after the run: {rel}")
                else:
                    notes.append("temporary file left")
    return problems, notes


def check_state(record, state, images, slot):
    """Mounts the state's images (replaying their journals), judges what they
    hold, then runs each file system's checker on them."""
    trees = {}
    problems = []
    manifest = None
    for disk, image in images.items():
        fs = record.file_systems[disk]
        mounted = Mounted(image, os.path.join(slot, f"mnt{disk}"), fs, fs.check_options)
        if mounted.problem:
            problems.append(f"{fs.name} disk does not mount: {mounted.problem}")
            trees[disk] = {}
            continue
        try:
            trees[disk] = describe_tree(mounted.where)
            if disk == 0 and os.path.isfile(os.path.join(mounted.where, MANIFEST)):
                with open(os.path.join(mounted.where, MANIFEST), "rb") as stream:
                    manifest = stream.read()
        finally:
            mounted.close()
    notes = []
    if not problems:
        problems, notes = judge(record, state, trees, manifest)
    for disk, image in images.items():
        fs = record.file_systems[disk]
        result = run_tool(*fs.fsck, image, check=False, timeout=300)
        if result.returncode != 0:
            output = (result.stdout + result.stderr).decode("utf-8", "replace").strip().splitlines()
            problems.append(f"{fs.fsck[0]} on the {fs.name} disk: exit {result.returncode}: "
                            + " / ".join(output[-3:]))
    return problems, notes


@dataclass
class Outcome:
    scenario: Scenario
    record: RunRecord = None
    states: Counter = field(default_factory=Counter)
    bad: Counter = field(default_factory=Counter)
    problems: Counter = field(default_factory=Counter)
    notes: Counter = field(default_factory=Counter)
    examples: list = field(default_factory=list)
    worst: int = 0  # the most problems one state had (damaged names, lost images...)
    writes: int = 0
    flushes: int = 0
    seconds: float = 0.0
    error: str = ""
    setup_failed: bool = False

    @property
    def bad_states(self):
        return sum(self.bad.values())


def check_scenario(scenario, args, seed):
    outcome = Outcome(scenario)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="vantrel-power-", dir=image_folder())
    try:
        record = logged_run(scenario, work, args)
        outcome.record = record
        if record.returncode not in (relib.EXIT_OK, relib.EXIT_NOT_REMOVED):
            # Nothing fails here on purpose: a run that stops is a fault of its own.
            raise RuntimeError(f"the run ended with exit status {record.returncode}: {record.stderr.strip()}")
        records = crash_images.read_log(record.log)
        outcome.writes = sum(1 for r in records if r.kind == crash_images.WRITE)
        outcome.flushes = sum(1 for r in records if r.kind == crash_images.FLUSH)
        marks = crash_images.markers(records)
        if len(marks) != 2:
            raise RuntimeError(f"the log holds {len(marks)} markers, not 2")
        rng = random.Random(f"{seed}/{scenario.name}")
        states, index = crash_images.choose_states(records, rng, start=marks[0], end=marks[1],
                                                   max_flush_states=args.flush_states,
                                                   reorders_per_flush=3, max_reordered=args.reordered)
        builder = crash_images.ImageBuilder(record.log, index, record.bases, os.path.join(work, "cursor"))
        # btrfs knows a file system by its id: two copies of one are mounted
        # one after the other.
        jobs = 1 if any(fs.kind == "btrfs" for fs in record.file_systems.values()) else args.jobs
        slots = queue.Queue()
        for k in range(jobs):
            slots.put(os.path.join(work, f"slot{k}"))
        lock = threading.Lock()

        def check(state, slot, images):
            try:
                problems, notes = check_state(record, state, images, slot)
            finally:
                for image in images.values():
                    os.unlink(image)
                slots.put(slot)
            with lock:
                outcome.states[state.kind] += 1
                outcome.notes.update(set(notes))
                if problems:
                    outcome.bad[state.kind] += 1
                    outcome.worst = max(outcome.worst, len(problems))
                    outcome.problems.update({p.split(":")[0] for p in problems})
                    if len(outcome.examples) < args.examples:
                        outcome.examples.append(f"{state.describe(records)}: " + "; ".join(problems[:4]))

        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = []
            for state in states:
                slot = slots.get()
                os.makedirs(slot, exist_ok=True)
                images = {disk: os.path.join(slot, f"state{disk}.img") for disk in record.bases}
                builder.build(state, images)
                futures.append(pool.submit(check, state, slot, images))
            for future in futures:
                future.result()
        builder.close()
    except (RuntimeError, OSError, subprocess.SubprocessError, ValueError) as error:
        outcome.error = str(error)
        outcome.setup_failed = isinstance(error, SetupError)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    outcome.seconds = time.monotonic() - started
    return outcome


# --- the report ---------------------------------------------------------------

def summary_line(outcome):
    s = outcome.scenario
    if outcome.error:
        return f"{s.name}: ERROR {outcome.error}"
    record = outcome.record
    states = sum(outcome.states.values())
    kinds = ", ".join(f"{k} {n}" for k, n in sorted(outcome.states.items()))
    line = (f"{s.name}: run {record.seconds:.1f} s, exit {record.returncode}, {outcome.writes} writes, "
            f"{outcome.flushes} flushes")
    if record.fsync_calls:
        line += f" ({record.fsync_calls} fsyncs of the other program)"
    line += f"; {states} states ({kinds}); bad {outcome.bad_states}"
    if outcome.worst:
        line += f" (up to {outcome.worst} problems in one)"
    if outcome.problems:
        line += " [" + ", ".join(f"{k} in {n}" for k, n in outcome.problems.most_common()) + "]"
    if outcome.notes:
        line += " notes: " + ", ".join(f"{k} in {n}" for k, n in outcome.notes.most_common())
    line += f"; {outcome.seconds:.0f} s"
    return line


def run_title(scenario):
    title = RUNS[scenario.run].name
    return title + " (large images)" if scenario.images == "large" else title


def markdown(outcomes):
    rows = ["| file system | run | path | widening | states (flush / reordered / at exit) | bad states "
            "| most in one state | what |",
            "|---|---|---|---|---|---|---|---|"]
    for o in outcomes:
        s = o.scenario
        if o.error:
            rows.append(f"| {s.fs} | {run_title(s)} | {s.fallback or 'usual'} | {s.widening()} | "
                        f"error | | | {o.error} |")
            continue
        counts = " / ".join(str(o.states[k] + (o.states['final'] if k == 'flush' else 0))
                            for k in ("flush", "reordered", "at exit"))
        what = "; ".join(f"{k} ({n})" for k, n in o.problems.most_common())
        rows.append(f"| {s.fs} | {run_title(s)} | {s.fallback or 'usual'} | {s.widening()} | {counts} | "
                    f"{o.bad_states} | {o.worst or ''} | {what} |")
    return "\n".join(rows) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.environ.get("RELIABILITY_CLI", ""))
    parser.add_argument("--shim", default=os.environ.get("RELIABILITY_FAULTSHIM", ""))
    parser.add_argument("--write-log-fs", default=os.environ.get("RELIABILITY_WRITE_LOG_FS", ""))
    parser.add_argument("--only", action="append", default=[],
                        help="run the scenarios whose name contains this (repeatable)")
    parser.add_argument("--scenario", action="append", default=[],
                        help="run this scenario instead of the matrix (repeatable), "
                             "e.g. xfs/copy-cross/hidden/fsync5ms/delay50ms")
    parser.add_argument("--make-fileset", default=os.environ.get("RELIABILITY_MAKE_FILESET", ""))
    parser.add_argument("--flush-states", type=int, default=24,
                        help="flush states per scenario at most (0: every flush)")
    parser.add_argument("--reordered", type=int, default=12,
                        help="reordered states per scenario at most (0: three per flush)")
    parser.add_argument("--seed", type=int, default=20261215)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--examples", type=int, default=3, help="bad states shown per scenario")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--markdown", help="also write the figures as a Markdown table here")
    args = parser.parse_args()

    try:
        chosen = [parse_scenario(name) for name in args.scenario] or matrix()
    except ValueError as error:
        print(error, file=sys.stderr)
        return 2
    scenarios = [s for s in chosen if not args.only or any(text in s.name for text in args.only)]
    if args.list:
        for scenario in scenarios:
            print(scenario.name)
        return 0
    if not args.cli:
        print("no vantrel-cli given (--cli or RELIABILITY_CLI)", file=sys.stderr)
        return 2
    # relib runs the program and its shim from the environment.
    os.environ["RELIABILITY_CLI"] = os.path.abspath(args.cli)
    os.environ["RELIABILITY_FAULTSHIM"] = os.path.abspath(args.shim) if args.shim else ""
    if any(FALLBACKS[s.fallback] or s.delay_ms for s in scenarios) and not args.shim:
        print("no fault shim given (--shim or RELIABILITY_FAULTSHIM)", file=sys.stderr)
        return 2
    reason = why_not_here(args, scenarios)
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED

    if not private_mounts():
        print("note: no mount namespace of its own; the disks are mounted where every program sees them")
    print(f"vantrel-cli: {args.cli}\nseed {args.seed}, at most {args.flush_states} flush and "
          f"{args.reordered} reordered states per scenario, {args.jobs} checks at a time", flush=True)
    started = time.monotonic()
    outcomes = []
    for scenario in scenarios:
        outcome = check_scenario(scenario, args, args.seed)
        if outcome.setup_failed:
            print(f"{scenario.name}: setting up failed, once more: {outcome.error}", flush=True)
            outcome = check_scenario(scenario, args, args.seed)
        outcomes.append(outcome)
        print(summary_line(outcome), flush=True)
        for example in outcome.examples:
            print(f"    {example}", flush=True)
    total_states = sum(sum(o.states.values()) for o in outcomes)
    total_bad = sum(o.bad_states for o in outcomes)
    errors = [o for o in outcomes if o.error]
    print(f"\n{len(outcomes)} scenarios, {total_states} crash states checked, {total_bad} bad, "
          f"{len(errors)} could not run; {time.monotonic() - started:.0f} s")
    if args.markdown:
        with open(args.markdown, "w") as stream:
            stream.write(markdown(outcomes))
    return 1 if total_bad or errors else 0


if __name__ == "__main__":
    sys.exit(main())
