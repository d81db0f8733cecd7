#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Crash consistency: starts vantrel-cli on a real file set, kills it with
SIGKILL at a random moment, and checks the invariant (relib.check_invariant)
on what it left. Copy, in-place move, move with --delete-source, and a move
across file systems (source on a tmpfs) take turns.

    crash_trials.py [--trials N] [--seconds S] [--images N] [--pixel-bytes N] [--seed N]

Stops after N trials or S seconds, whichever comes first; exit status 1 when
any trial broke the invariant. The environment names the programs
(RELIABILITY_CLI, RELIABILITY_MAKE_FILESET), as ctest and
scripts/crash-trials.sh set it.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import relib

MODES = ("copy", "in-place", "delete-source", "cross-fs")


def second_file_system():
    tmp = os.stat(tempfile.gettempdir()).st_dev
    for candidate in ("/dev/shm", "/run/shm"):
        if os.path.isdir(candidate) and os.access(candidate, os.W_OK) and \
                os.stat(candidate).st_dev != tmp:
            return candidate
    return None


class Trial:
    def __init__(self, mode, template, cross_base):
        self.box = relib.Sandbox()
        self.mode = mode
        if mode == "cross-fs":
            self.box.source = tempfile.mkdtemp(prefix="vantrel-crash-src-", dir=cross_base)
            self.box.extra_roots.append(self.box.source)
            os.rmdir(self.box.source)
        else:
            os.rmdir(self.box.source)
        shutil.copytree(template, self.box.source, symlinks=True)
        self.dest = self.box.source if mode == "in-place" else self.box.dest
        self.options = ["--delete-source"] if mode in ("delete-source", "cross-fs") else []

    def command(self):
        return [relib.cli(), *self.options, self.box.source, self.dest]


def run_trials(args):
    rng = random.Random(args.seed)
    cross_base = second_file_system()
    modes = [m for m in MODES if m != "cross-fs" or cross_base]
    work = tempfile.mkdtemp(prefix="vantrel-crash-template-")
    template = os.path.join(work, "set")
    relib.make_fileset(template, "mixed", args.images, args.pixel_bytes)

    # How long an undisturbed run takes, per mode: the kill moments are drawn
    # over that span (and a little beyond, so that some runs finish).
    durations = {}
    for mode in modes:
        trial = Trial(mode, template, cross_base)
        start = time.monotonic()
        subprocess.run(trial.command(), capture_output=True, check=False)
        durations[mode] = time.monotonic() - start
        trial.box.close()

    stats = {"trials": 0, "killed": 0, "finished": 0, "held": 0}
    failures = []
    deadline = time.monotonic() + args.seconds
    try:
        while stats["trials"] < args.trials and time.monotonic() < deadline:
            mode = modes[stats["trials"] % len(modes)]
            trial = Trial(mode, template, cross_base)
            try:
                mapping = relib.plan(trial.box.source, trial.dest, *trial.options)
                before = trial.box.take_snapshot()
                delay = rng.uniform(0, durations[mode] * 1.1)
                process = subprocess.Popen(trial.command(), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                time.sleep(delay)
                if process.poll() is None:
                    process.send_signal(signal.SIGKILL)
                _, stderr = process.communicate()
                code = process.returncode
                stats["killed" if code == -signal.SIGKILL else "finished"] += 1
                after = trial.box.take_snapshot()
                removable = relib.removable_after(trial.box, mapping, code, bool(trial.options))
                if code == -signal.SIGKILL and trial.options:
                    # Killed during the removal step: the DICOMDIR may be gone.
                    removable = {os.path.join(trial.box.source, "DICOMDIR")}
                relib.check_invariant(before, after, mapping, returncode=code,
                                      stderr=stderr.decode("utf-8", "replace"),
                                      removable=removable)
                stats["held"] += 1
            except relib.Violation as violation:
                failures.append(f"trial {stats['trials']} ({mode}, killed after "
                                f"{delay * 1000:.1f} ms):\n{violation}")
            finally:
                stats["trials"] += 1
                trial.box.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"crash trials: {stats['trials']} ({', '.join(modes)}), killed mid-run "
          f"{stats['killed']}, finished before the kill {stats['finished']}, "
          f"invariant held {stats['held']}")
    print("undisturbed run times: " +
          ", ".join(f"{m} {d * 1000:.0f} ms" for m, d in durations.items()))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--trials", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--images", type=int, default=24)
    parser.add_argument("--pixel-bytes", type=int, default=1 << 20)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    print(f"seed {args.seed}")
    return run_trials(args)


if __name__ == "__main__":
    sys.exit(main())
