# SPDX-License-Identifier: BSD-3-Clause
"""Shared parts of the reliability tests: real file sets, running vantrel-cli
(optionally under the fault shim), and the one invariant checker.

The invariant, after any run however it ended:
  * every image exists with its original bytes at its source path or at its
    planned destination path (or both, after a copy);
  * a file under a destination name has exactly its source's bytes;
  * no other file appears anywhere in the sandbox (no temporary or partial
    files), and every other file that was there is unchanged;
  * a run that claims success (exit status 0 or 3) has every image at its
    destination; a run that stopped says so with the copy error text, or
    that it did not start, and then changed nothing; a run that found no
    image (exit status 4) had nothing to plan.
"""

import hashlib
import os
import shutil
import subprocess
import tempfile
import time

COPY_ERROR = ("Error copying/moving file(s).\n"
              "Make sure the source folder is readable and the\n"
              "destination folder is writeable.")

# What a run says when it found, before its first transfer, a name taken or
# a source gone: it changes nothing.
NOT_STARTED = "so the run does not start: nothing is copied or moved."

EXIT_OK, EXIT_STOPPED, EXIT_USAGE, EXIT_NOT_REMOVED, EXIT_NOTHING, EXIT_PLAN_COLLIDES = 0, 1, 2, 3, 4, 5


def env_path(name):
    value = os.environ.get(name, "")
    if not value:
        raise RuntimeError(f"{name} is not set (run the test through ctest)")
    return value


def cli():
    return env_path("RELIABILITY_CLI")


def make_fileset_tool():
    return env_path("RELIABILITY_MAKE_FILESET")


def shim():
    return env_path("RELIABILITY_FAULTSHIM")


def preload_for_shim():
    """LD_PRELOAD for a run under the shim. A sanitizer runtime must come
    first in the list, so it is put in front when the build uses one."""
    first = os.environ.get("RELIABILITY_SANITIZER_RUNTIME", "")
    return ":".join(p for p in (first, shim()) if p)


def make_fileset(folder, kind, *args):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([make_fileset_tool(), folder, kind, *map(str, args)], check=True,
                   stdout=subprocess.DEVNULL)


def sha(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def snapshot(root):
    """Every regular file below root (links not followed): path -> hash."""
    files = {}
    for folder, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                files[path] = "link:" + os.readlink(path)
            elif os.path.isfile(path):
                files[path] = sha(path)
        for name in dirs:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                files[path] = "link:" + os.readlink(path)
    return files


def plan(source, dest, *options):
    """The run's own mapping source path -> destination path (--dry-run).
    The plan is printed whole also when it is empty or has taken names."""
    result = subprocess.run([cli(), "--dry-run", *options, source, dest], capture_output=True)
    if result.returncode not in (EXIT_OK, EXIT_NOTHING, EXIT_PLAN_COLLIDES):
        raise subprocess.CalledProcessError(result.returncode, result.args, result.stdout, result.stderr)
    mapping = []
    for line in result.stdout.decode("utf-8", "surrogateescape").splitlines():
        src, dst = line.split("\t")
        mapping.append((os.path.normpath(src), os.path.normpath(dst)))
    return mapping


class Sandbox:
    """A temporary folder holding a file set, a destination and an
    'outside' folder that no run may touch."""

    def __init__(self, base=None, prefix="vantrel-rel-"):
        self.root = tempfile.mkdtemp(prefix=prefix, dir=base)
        self.source = os.path.join(self.root, "src")
        self.dest = os.path.join(self.root, "dst")
        self.outside = os.path.join(self.root, "outside")
        os.makedirs(self.source)
        os.makedirs(self.dest)
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "KEEP"), "wb") as stream:
            stream.write(b"must stay untouched\n")
        self.extra_roots = []

    def close(self):
        for folder, dirs, _ in os.walk(self.root):
            for name in dirs:
                path = os.path.join(folder, name)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(self.root, ignore_errors=True)
        for extra in self.extra_roots:
            shutil.rmtree(extra, ignore_errors=True)

    def roots(self):
        return [self.root] + self.extra_roots

    def take_snapshot(self):
        files = {}
        for root in self.roots():
            files.update(snapshot(root))
        return files


class Violation(AssertionError):
    pass


def check_invariant(before, after, mapping, *, returncode, stderr, removable=(),
                    moved_away=None):
    """Raises Violation, with every problem found, unless the invariant holds.

    before/after: snapshots of the sandbox; mapping: [(source, destination)];
    removable: original files the run may delete (the DICOMDIR, and top-level
    source files when the run completed with --delete-source);
    moved_away: {original path: new path} for files a test itself moved
    during the run (a source vanishing, a folder pulled away)."""
    moved_away = dict(moved_away or {})
    problems = []
    destinations = {}
    for src, dst in mapping:
        destinations[dst] = before[src]
    accounted = set()

    def relocated(path):
        for old, new in moved_away.items():
            if path == old or path.startswith(old + os.sep):
                return new + path[len(old):]
        return None

    for src, dst in mapping:
        original = before[src]
        at_source = after.get(src)
        at_dest = after.get(dst)
        elsewhere = relocated(src)
        at_elsewhere = after.get(elsewhere) if elsewhere else None
        dst_elsewhere = relocated(dst)
        at_dst_elsewhere = after.get(dst_elsewhere) if dst_elsewhere else None
        if original not in (at_source, at_dest, at_elsewhere, at_dst_elsewhere):
            problems.append(f"image lost: {src} (nothing intact at {dst})")
        for path, value in ((src, at_source), (dst, at_dest), (elsewhere, at_elsewhere),
                            (dst_elsewhere, at_dst_elsewhere)):
            if path and value is not None:
                accounted.add(path)
                if value != original:
                    problems.append(f"bytes differ from the source image: {path}")

    removable = set(removable)
    for path, value in before.items():
        if path in accounted:
            continue
        now = after.get(path)
        moved = relocated(path)
        if now is None and moved is not None:
            now = after.get(moved)
            accounted.add(moved)
        if now is None:
            if path not in removable and path not in dict(mapping):
                problems.append(f"file removed: {path}")
        elif now != value:
            problems.append(f"file changed: {path}")
        accounted.add(path)

    for path in after:
        if path not in accounted and path not in before:
            problems.append(f"unexpected file: {path}")

    claims_success = returncode in (EXIT_OK, EXIT_NOT_REMOVED)
    if claims_success:
        for src, dst in mapping:
            if after.get(dst) != before[src] and after.get(relocated(dst) or "") != before[src]:
                problems.append(f"run claimed success but {dst} is missing")
    elif returncode == EXIT_STOPPED:
        if NOT_STARTED in stderr:
            if after != before:
                problems.append("a run that did not start changed the files")
        elif COPY_ERROR not in stderr:
            problems.append("run stopped without the copy error text")
    elif returncode == EXIT_NOTHING:
        if mapping:
            problems.append("run found no image, but its plan has some")
    elif returncode >= 0:
        problems.append(f"unexpected exit status {returncode}")
    if problems:
        raise Violation("\n".join(problems))


def unmount_fuse(mountpoint):
    """Unmounts a FUSE file system, waiting for it to let go; lazily if it
    will not."""
    fusermount = shutil.which("fusermount", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    for _ in range(20):
        if not os.path.ismount(mountpoint):
            return
        if subprocess.run([fusermount, "-u", mountpoint], capture_output=True).returncode:
            time.sleep(0.1)
    if os.path.ismount(mountpoint):
        subprocess.run([fusermount, "-u", "-z", mountpoint], capture_output=True)


def run_cli(source, dest, *options, faults=None, timeout=600):
    """Runs vantrel-cli; `faults` is a dict of FAULTSHIM_* settings."""
    env = dict(os.environ)
    if faults:
        env["LD_PRELOAD"] = preload_for_shim()
        env.update({f"FAULTSHIM_{k.upper()}": str(v) for k, v in faults.items()})
        env.setdefault("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] += ":verify_asan_link_order=0:detect_leaks=0"
    result = subprocess.run([cli(), *options, source, dest], env=env, capture_output=True,
                            timeout=timeout)
    return result.returncode, result.stderr.decode("utf-8", "replace")


def removable_after(sandbox, mapping, returncode, delete_source):
    """What a run may legitimately delete: with --delete-source and a
    completed transfer, the DICOMDIR and top-level source files."""
    if not delete_source or returncode not in (EXIT_OK, EXIT_NOT_REMOVED):
        return ()
    allowed = {os.path.join(sandbox.source, "DICOMDIR")}
    for src, _ in mapping:
        if os.path.dirname(src) == os.path.normpath(sandbox.source):
            allowed.add(src)
    return allowed
