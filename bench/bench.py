#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Runs vantrel-cli side by side with the file-system floor and other tools on
the same DICOM file sets (and on an ISO image of one), with a warm and (as
root) a cold page cache, prints the ratios and the targets, and writes
docs/BENCHMARKS.md (between its result markers) and docs/benchmarks.png.

Called by bench/run.sh, which builds the programs first."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Image files of the scaling sets are small (4 to 16 KiB) so that 100,000 of
# them fit on an ordinary disk; file size does not change what a rename costs.
SCALING_KIB = (4, 16)
MOVE_TARGET_KIB = (4, 64)
COPY_TARGET_KIB = (512, 512)
# The ISO image's set: images of 64 to 384 KiB, 3,000 of them about 530 MB,
# what a CD holds.
ISO_KIB = (64, 384)

# A pattern with folders per patient, study and series, and attributes the
# default name does not read.
FOLDER_PATTERN = ("{PatientID}/{StudyDate}-{StudyDescription|'STUDY'}/{SeriesNumber:3}-{SeriesDescription|'SERIES'}/"
                  "{InstanceNumber:4}_{EchoNumbers|'1'}.dcm")

# Real scanner images that Debian packages ship, used as templates for the
# realistic-header set. The Siemens MR (about 120 KB of private CSA headers)
# is named twice so that half of the patients carry it, as on a Siemens site.
PYDICOM_FILES = "/usr/lib/python3/dist-packages/pydicom/data/test_files"
SIEMENS_MR = "/usr/share/doc/dicom3tools/examples/0051.dcm"
REAL_TEMPLATES = (SIEMENS_MR, f"{PYDICOM_FILES}/CT_small.dcm", SIEMENS_MR, f"{PYDICOM_FILES}/MR_small.dcm")

DROP_CACHES = "/proc/sys/vm/drop_caches"
CACHES = ("warm", "cold")

BEGIN = "<!-- results:begin -->"
END = "<!-- results:end -->"


def sh(*args, **kwargs):
    subprocess.run(list(args), check=True, **kwargs)


def can_drop_caches():
    return os.geteuid() == 0 and os.access(DROP_CACHES, os.W_OK)


def drop_caches():
    """Writes every dirty page, then empties the page, dentry and inode caches."""
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def read_tree(path):
    """Reads every file below `path` (or the file `path`), so that all of it is
    in the page cache."""
    files = [path] if os.path.isfile(path) else \
        (os.path.join(folder, name) for folder, _, names in os.walk(path) for name in names)
    for file in files:
        with open(file, "rb", buffering=0) as f:
            while f.read(1 << 20):
                pass


def real_templates():
    """The template files present on this machine, in their order."""
    return [path for path in REAL_TEMPLATES if os.path.exists(path)]


class Bench:
    def __init__(self, options):
        self.o = options
        self.build = os.path.abspath(options.build)
        self.cli = os.path.join(self.build, "cli", "vantrel-cli")
        self.gen = os.path.join(self.build, "bench", "vantrel-bench-gen")
        self.floor = os.path.join(self.build, "bench", "vantrel-bench-floor")
        self.memory = os.path.join(self.build, "bench", "vantrel-bench-memory")
        self.toolkit = os.path.join(self.build, "bench", "vantrel-bench-toolkit")
        self.work = os.path.abspath(options.work)
        self.results = []   # one dict per (set, tool, cache)
        self.memory_rows = []
        self.toolkit_rows = []
        self.sets = []      # one dict per generated set: name, images, bytes, templates
        self.notes = []     # comparisons that could not be run, and why
        self.have_dcm2niix = shutil.which("dcm2niix") is not None
        self.caches = CACHES if not options.no_cold and can_drop_caches() else CACHES[:1]
        if len(self.caches) == 1:
            reason = "--no-cold" if options.no_cold else f"not root, or {DROP_CACHES} not writable"
            print(f"bench: cold-cache runs skipped ({reason}); warm runs only", flush=True)

    # -- file sets -------------------------------------------------------
    def make_set(self, name, count, layout, kib, templates=()):
        path = os.path.join(self.work, "sets", name)
        stamp = os.path.join(path, ".complete")
        if not os.path.exists(stamp):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            start = time.perf_counter()
            options = [arg for t in templates for arg in ("--template", t)]
            sh(self.gen, "--layout", layout, "--min-kib", str(kib[0]), "--max-kib", str(kib[1]), *options,
               str(count), path)
            open(stamp, "w").close()
            print(f"  generated {name}: {count} images, {layout} in {time.perf_counter() - start:.1f} s", flush=True)
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path) for f in files)
        self.sets.append({"set": name, "count": count, "bytes": size,
                          "templates": [os.path.basename(t) for t in templates]})
        return path

    def make_iso(self, name, count, kib):
        """A generated nested set and an ISO 9660 image of it with Joliet and
        Rock Ridge names, as a disc is burnt; the set's row counts the image."""
        folder = self.make_set(name, count, "nested", kib)
        iso = folder + ".iso"
        if not os.path.exists(iso):
            start = time.perf_counter()
            sh("genisoimage", "-J", "-R", "-quiet", "-m", ".complete", "-o", iso + ".part", folder)
            os.rename(iso + ".part", iso)
            print(f"  made {os.path.basename(iso)} in {time.perf_counter() - start:.1f} s", flush=True)
        self.sets[-1].update(bytes=os.path.getsize(iso), made="vantrel-bench-gen, then genisoimage -J -R")
        return folder, iso

    # -- one timed command -------------------------------------------------
    def timed(self, command):
        """Wall time in seconds and peak resident set in KiB of one run."""
        with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
            start = time.perf_counter()
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wall = time.perf_counter() - start
            lines = [l for l in report.read().splitlines() if l.strip()]
        peak = int(lines[-1]) if lines and lines[-1].strip().isdigit() else 0
        return wall, peak, done.returncode

    def scratch(self, name):
        path = os.path.join(self.work, "scratch", name)
        if os.path.lexists(path):
            shutil.rmtree(path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def run_one(self, set_name, set_path, tool, cache):
        """Prepares a fresh tree (untimed), then times the tool once."""
        work = self.scratch("work")
        out = self.scratch("out")
        if tool["fresh"]:
            # Hard links: a fresh tree in a moment, sharing the cached data.
            sh("cp", "-al", set_path, work)
        if tool["mkout"]:
            os.makedirs(out)
        source = work if tool["fresh"] else set_path
        command = tool["command"](source, out)
        # Nothing written by the preparation may be charged to a tool that
        # flushes the file system; a cold run also starts with empty caches.
        if cache == "cold":
            drop_caches()
        else:
            # The tool run before may have been a cold one that dropped the
            # caches and read only part of the set: a warm run starts with
            # all of it read.
            read_tree(set_path)
            sh("sync")
        wall, peak, status = self.timed(command)
        if status != 0 and not tool.get("any_status"):
            raise SystemExit(f"{tool['name']} failed on {set_name} (exit {status}): {' '.join(command)}")
        return wall, peak

    def run_set(self, set_name, set_path, count, layout, tools, runs):
        """Times every tool `runs` times, warm and cold, in rounds, so that a
        busy moment of the machine falls on all tools alike rather than on one."""
        walls = {(tool["name"], cache): [] for tool in tools for cache in self.caches}
        peaks = {key: [] for key in walls}
        for _ in range(runs):
            for tool in tools:
                for cache in self.caches:
                    wall, peak = self.run_one(set_name, set_path, tool, cache)
                    walls[(tool["name"], cache)].append(wall)
                    peaks[(tool["name"], cache)].append(peak)
        for leftover in ("work", "out"):
            shutil.rmtree(os.path.join(self.work, "scratch", leftover), ignore_errors=True)
        for cache in self.caches:
            for tool in tools:
                key = (tool["name"], cache)
                row = {"set": set_name, "count": count, "layout": layout, "tool": tool["name"], "cache": cache,
                       "seconds": min(walls[key]), "median": statistics.median(walls[key]), "runs": walls[key],
                       "peak_kib": max(peaks[key])}
                self.results.append(row)
                print(f"    {tool['name']:<16} {cache}  best {row['seconds']:8.3f} s  median {row['median']:8.3f} s  "
                      f"{row['seconds'] / count * 1e6:8.1f} us/image  peak {row['peak_kib'] / 1024:7.1f} MiB",
                      flush=True)

    def measure_toolkit(self, set_name, set_path):
        """DCMTK's own share, best of three: DICOMDIR read and per-image loadFile."""
        best = None
        for _ in range(3):
            done = subprocess.run([self.toolkit, set_path], capture_output=True, text=True, check=True)
            images, dicomdir, load, flat = done.stdout.split()
            row = (int(images), float(dicomdir), float(load), float(flat))
            best = row if best is None or row[1] + row[2] < best[1] + best[2] else best
        self.toolkit_rows.append({"set": set_name, "count": best[0], "dicomdir": best[1], "loadfile": best[2],
                                  "flat": best[3]})

    def measure_memory(self, set_name, set_path):
        done = subprocess.run([self.memory, set_path], capture_output=True, text=True, check=True)
        images, tree, kept, peak = done.stdout.split()
        self.memory_rows.append({"set": set_name, "count": int(images), "tree_per_image": float(tree),
                                 "kept_per_image": float(kept), "peak_kib": int(peak)})

    # -- the tools ---------------------------------------------------------
    def move_tools(self, layout):
        cli, floor = self.cli, self.floor
        tools = [
            {"name": "vantrel move", "fresh": True, "mkout": False, "command": lambda s, o: [cli, s]},
            {"name": "floor move", "fresh": True, "mkout": False, "command": lambda s, o: [floor, "move", s]},
        ]
        if layout == "flat":
            # Every image renamed once into another folder of the same file system.
            tools.append({"name": "mv", "fresh": True, "mkout": True, "command": lambda s, o: [
                "sh", "-c", 'find "$1" -type f ! -name DICOMDIR -exec mv -t "$2" {} +', "sh", s, o]})
        return tools

    def copy_tools(self):
        cli, floor = self.cli, self.floor
        return [
            {"name": "vantrel copy", "fresh": False, "mkout": True, "command": lambda s, o: [cli, s, o]},
            # The record lies beside the destination, made anew for each run.
            {"name": "vantrel copy with manifest", "fresh": False, "mkout": True, "command": lambda s, o: [
                "sh", "-c", 'rm -f "$3".manifest*; exec "$1" --manifest="$3".manifest "$2" "$3"', "sh", cli, s, o]},
            {"name": "floor copy", "fresh": False, "mkout": True, "command": lambda s, o: [floor, "copy", s, o]},
            {"name": "cp -r", "fresh": False, "mkout": False, "command": lambda s, o: ["cp", "-r", s, o]},
            {"name": "cp -r && sync", "fresh": False, "mkout": False, "command": lambda s, o: [
                "sh", "-c", 'cp -r "$1" "$2" && sync', "sh", s, o]},
        ]

    def read_tools(self):
        """A dry run and its floor: every image's head read, one at a time and
        on several threads (the better of the two is the floor)."""
        cli, floor, threads = self.cli, self.floor, str(self.o.floor_threads)
        return [
            {"name": "vantrel dry run", "fresh": False, "mkout": True,
             "command": lambda s, o: [cli, "--dry-run", s, o]},
            {"name": "vantrel pattern dry run", "fresh": False, "mkout": True,
             "command": lambda s, o: [cli, "--dry-run", "--name-pattern=" + FOLDER_PATTERN, s, o]},
            {"name": "floor read", "fresh": False, "mkout": False, "command": lambda s, o: [floor, "read", s, "1"]},
            {"name": f"floor read x{threads}", "fresh": False, "mkout": False,
             "command": lambda s, o: [floor, "read", s, threads]},
        ]

    def scan_tools(self):
        """A run that finds the images without the DICOMDIR, and its floor:
        the tree listed and every file's head read, one at a time and on as
        many threads as the read floor (the better of the two is the floor).
        The scan's copy is what dcm2niix, which writes files, is set beside."""
        cli, floor, threads = self.cli, self.floor, str(self.o.floor_threads)
        return [
            {"name": "vantrel scan dry run", "fresh": False, "mkout": True,
             "command": lambda s, o: [cli, "--dry-run", "--source=scan", s, o]},
            {"name": "floor scan", "fresh": False, "mkout": False, "command": lambda s, o: [floor, "scan", s, "1"]},
            {"name": f"floor scan x{threads}", "fresh": False, "mkout": False,
             "command": lambda s, o: [floor, "scan", s, threads]},
            {"name": "vantrel scan copy", "fresh": False, "mkout": True,
             "command": lambda s, o: [cli, "--source=scan", s, o]},
        ]

    def iso_tools(self):
        """A copy out of an ISO image (the copy target's command, the image as
        its source) and the image unpacked by libarchive, with and without a
        following sync."""
        copy = [tool for tool in self.copy_tools() if tool["name"] == "vantrel copy"]
        return copy + [
            {"name": "bsdtar -x", "fresh": False, "mkout": True, "command": lambda s, o: ["bsdtar", "-xf", s, "-C", o]},
            {"name": "bsdtar -x && sync", "fresh": False, "mkout": True, "command": lambda s, o: [
                "sh", "-c", 'bsdtar -xf "$1" -C "$2" && sync', "sh", s, o]},
        ]

    def iso_refusal(self):
        """Why the ISO image cannot be measured, or None: the tools that make
        and unpack it are needed, and vantrel-cli's dry run of a small image
        must list every image in it."""
        missing = [tool for tool in ("genisoimage", "bsdtar") if shutil.which(tool) is None]
        if missing:
            return f"{' and '.join(missing)} not installed (scripts/install-deps.sh --bench)"
        probe = self.scratch("probe")
        os.makedirs(probe)
        count = 3
        sh(self.gen, "--min-kib", "4", "--max-kib", "4", str(count), os.path.join(probe, "set"))
        iso = os.path.join(probe, "set.iso")
        sh("genisoimage", "-J", "-R", "-quiet", "-o", iso, os.path.join(probe, "set"))
        os.makedirs(os.path.join(probe, "out"))
        done = subprocess.run([self.cli, "--dry-run", iso, os.path.join(probe, "out")], capture_output=True,
                              text=True)
        shutil.rmtree(probe)
        if done.returncode != 0:
            said = (done.stderr.strip().splitlines() or [""])[-1].rstrip(".")
            return f"vantrel-cli refuses an .iso source (exit {done.returncode}: {said})"
        listed = len(done.stdout.splitlines())
        if listed != count:
            return f"vantrel-cli's dry run of an ISO image of {count} images lists {listed}"
        return None

    def dcm2niix_tools(self, count):
        if not self.have_dcm2niix or count > self.o.dcm2niix_max:
            return []
        # Rename mode copies every DICOM file under a name built from its
        # header: patient, study, series, instance.
        return [{"name": "dcm2niix -r y", "fresh": False, "mkout": True, "any_status": True,
                 "command": lambda s, o: ["dcm2niix", "-r", "y", "-f", "%n_%k_%s_%r", "-o", o, s]}]

    def runs_for(self, count):
        return self.o.runs if count <= 20000 else max(1, self.o.runs - 1)

    def remove_set(self, *paths):
        for path in paths if not self.o.keep else ():
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    # -- the sets of the benchmark -------------------------------------------
    def move_target(self, n):
        """The move, dry-run and scan targets share one set: a scan ignores its DICOMDIR."""
        print(f"== move, dry-run and scan targets: {n} images, nested", flush=True)
        name = f"move-{n}"
        path = self.make_set(name, n, "nested", MOVE_TARGET_KIB)
        tools = self.move_tools("nested") + self.read_tools() + self.scan_tools() + self.dcm2niix_tools(n)
        self.run_set(name, path, n, "nested", tools, self.o.runs)
        self.measure_toolkit(name, path)
        self.remove_set(path)

    def copy_target(self, n):
        print(f"== copy target: {n} images of 512 KiB", flush=True)
        name = f"copy-{n}"
        path = self.make_set(name, n, "nested", COPY_TARGET_KIB)
        self.run_set(name, path, n, "nested", self.copy_tools(), self.o.runs)
        self.remove_set(path)

    def iso_target(self, n):
        name = f"iso-{n}"
        print(f"== ISO image: {n} images", flush=True)
        refusal = self.iso_refusal()
        if refusal:
            print(f"   skipped: {refusal}", flush=True)
            self.notes.append(f"{name}: not measured, {refusal}.")
            return name
        folder, iso = self.make_iso(name, n, ISO_KIB)
        self.run_set(name, iso, n, "nested", self.iso_tools(), self.o.runs)
        self.remove_set(iso, folder)
        return name

    def realistic(self, n):
        templates = real_templates()
        if not templates:
            print("== realistic headers: skipped, no template images on this machine", flush=True)
            return None
        if SIEMENS_MR not in templates:
            print(f"   ({SIEMENS_MR} is missing: install dicom3tools for the Siemens MR template)", flush=True)
        print(f"== realistic headers: {n} images from {', '.join(os.path.basename(t) for t in templates)}",
              flush=True)
        name = f"real-{n}"
        path = self.make_set(name, n, "nested", COPY_TARGET_KIB, templates)
        tools = self.move_tools("nested") + self.copy_tools() + self.read_tools() + self.dcm2niix_tools(n)
        self.run_set(name, path, n, "nested", tools, self.o.runs)
        self.measure_toolkit(name, path)
        self.remove_set(path)
        return name

    def scaling(self, layout, count):
        name = f"{layout}-{count}"
        print(f"== scaling: {count} images, {layout}", flush=True)
        path = self.make_set(name, count, layout, SCALING_KIB)
        tools = self.move_tools(layout) + self.copy_tools() + self.dcm2niix_tools(count)
        self.run_set(name, path, count, layout, tools, self.runs_for(count))
        self.measure_toolkit(name, path)
        self.measure_memory(name, path)
        self.remove_set(path)

    def run(self):
        quick = self.o.quick
        sizes = [200, 2000] if quick else [1000, 10000, 100000]
        if self.o.sizes:
            sizes = [int(s) for s in self.o.sizes.split(",")]
        move_n = 2000 if quick else 20000
        copy_n = 200 if quick else 2000
        real_n = self.o.real or (400 if quick else 5000)
        iso_n = self.o.iso or (300 if quick else 3000)

        self.move_target(move_n)
        self.copy_target(copy_n)
        iso = self.iso_target(iso_n)
        real = self.realistic(real_n)
        for layout in ("nested", "flat"):
            for count in sizes:
                self.scaling(layout, count)

        with open(os.path.join(self.work, "results.json"), "w") as f:
            json.dump({"results": self.results, "memory": self.memory_rows, "toolkit": self.toolkit_rows,
                       "sets": self.sets, "caches": list(self.caches), "notes": self.notes}, f, indent=1)
        report = Report(self, sizes, move_n, copy_n, real, iso)
        print()
        print(report.text())
        if not quick or self.o.write_docs:
            report.write(self.o.docs)


class Report:
    def __init__(self, bench, sizes, move_n, copy_n, real, iso):
        self.r = bench.results
        self.notes = bench.notes
        self.memory = bench.memory_rows
        self.toolkit = bench.toolkit_rows
        self.sets = bench.sets
        self.caches = bench.caches
        self.floor_threads = bench.o.floor_threads
        self.work = bench.work
        self.sizes = sizes
        self.move = f"move-{move_n}"
        self.copy = f"copy-{copy_n}"
        self.real = real
        self.iso = iso

    def row(self, set_name, tool, cache="warm"):
        for row in self.r:
            if row["set"] == set_name and row["tool"] == tool and row["cache"] == cache:
                return row
        return None

    def t(self, set_name, tool, cache="warm"):
        row = self.row(set_name, tool, cache)
        return row["seconds"] if row else None

    def read_floor(self, set_name, cache, mode="read"):
        """The better of the sequential and the concurrent head read (of the
        DICOMDIR's images, or with mode "scan" of the files in the tree)."""
        times = [t for t in (self.t(set_name, f"floor {mode}", cache),
                             self.t(set_name, f"floor {mode} x{self.floor_threads}", cache)) if t is not None]
        return min(times) if times else None

    @staticmethod
    def ratio(a, b):
        return a / b if a is not None and b else None

    # -- the targets -------------------------------------------------------
    def targets(self):
        """(what, measured, limit, "<=" or ">=") for each target; measured is
        None where the run could not measure it."""
        rows = []

        def add(what, value, limit, sense="<="):
            rows.append((what, value, limit, sense))

        add(f"in-place move, {self.move}, warm: vantrel / floor move",
            self.ratio(self.t(self.move, "vantrel move"), self.t(self.move, "floor move")), 3.0)
        copy_sets = [self.copy] + ([self.real] if self.real else [])
        for s in copy_sets:
            add(f"copy, {s}, cold: vantrel / (cp -r && sync)",
                self.ratio(self.t(s, "vantrel copy", "cold"), self.t(s, "cp -r && sync", "cold")), 1.2)
        for s in copy_sets:
            add(f"copy, {s}, warm: vantrel / (cp -r && sync)",
                self.ratio(self.t(s, "vantrel copy"), self.t(s, "cp -r && sync")), 1.1)
        add(f"copy with a manifest, {self.copy}, warm: with / without",
            self.ratio(self.t(self.copy, "vantrel copy with manifest"), self.t(self.copy, "vantrel copy")), 1.15)
        niix_sets = [f"{layout}-{self.sizes[-2]}" for layout in ("nested", "flat") if len(self.sizes) > 1]
        for s in niix_sets + ([self.real] if self.real else []):
            for cache in CACHES:
                add(f"dcm2niix -r y / vantrel copy, {s}, {cache}",
                    self.ratio(self.t(s, "dcm2niix -r y", cache), self.t(s, "vantrel copy", cache)), 3.0, ">=")
        for s in [self.move] + ([self.real] if self.real else []):
            add(f"dry run, {s}, cold: vantrel / best floor read",
                self.ratio(self.t(s, "vantrel dry run", "cold"), self.read_floor(s, "cold")), 1.5)
        for cache in CACHES:
            add(f"naming by a pattern, {self.move}, {cache}: pattern dry run / dry run",
                self.ratio(self.t(self.move, "vantrel pattern dry run", cache), self.t(self.move, "vantrel dry run", cache)),
                1.1)
        for cache in CACHES:
            add(f"scan dry run, {self.move}, {cache}: vantrel / best floor scan",
                self.ratio(self.t(self.move, "vantrel scan dry run", cache), self.read_floor(self.move, cache, "scan")),
                2.0)
        for cache in CACHES:
            add(f"dcm2niix -r y / vantrel scan copy, {self.move}, {cache}",
                self.ratio(self.t(self.move, "dcm2niix -r y", cache), self.t(self.move, "vantrel scan copy", cache)),
                3.0, ">=")
        add(f"copy out of an ISO image, {self.iso}, warm: vantrel / (bsdtar -x && sync)",
            self.ratio(self.t(self.iso, "vantrel copy"), self.t(self.iso, "bsdtar -x && sync")), 1.2)
        if len(self.sizes) >= 2:
            small, large = self.sizes[-2], self.sizes[-1]
            limit = 1.1 * large / small
            for layout in ("nested", "flat"):
                for tool in ("vantrel move", "vantrel copy"):
                    add(f"linear: {tool}, {layout}, warm, t({large}) / t({small})",
                        self.ratio(self.t(f"{layout}-{large}", tool), self.t(f"{layout}-{small}", tool)), limit)
        for m in self.memory:
            if m["count"] == self.sizes[-1]:
                add(f"kept per image record, {m['set']} (bytes)", m["kept_per_image"], 1024)
        return rows

    @staticmethod
    def met(value, limit, sense):
        if value is None:
            return "not measured"
        return "met" if (value <= limit if sense == "<=" else value >= limit) else "NOT MET"

    def targets_table(self):
        lines = ["| target | measured | limit | result |", "|---|---:|---:|---|"]
        for what, value, limit, sense in self.targets():
            shown = f"{value:.2f}" if value is not None else "-"
            lines.append(f"| {what} | {shown} | {sense} {limit:g} | {self.met(value, limit, sense)} |")
        return "\n".join(lines)

    def peak_memory_table(self):
        lines = ["| set | tool | images | peak MiB | peak KiB / image |", "|---|---|---:|---:|---:|"]
        for row in self.r:
            if row["tool"].startswith("vantrel") and row["cache"] == "warm" and \
                    (row["count"] == max(self.sizes) or not row["set"].startswith(("nested", "flat"))):
                lines.append(f"| {row['set']} | {row['tool']} | {row['count']} | {row['peak_kib'] / 1024:.1f} | "
                             f"{row['peak_kib'] / row['count']:.2f} |")
        return "\n".join(lines)

    # -- the other tables ----------------------------------------------------
    def sets_table(self):
        lines = ["| set | images | MiB | KiB / image | made from |", "|---|---:|---:|---:|---|"]
        for s in self.sets:
            made = s.get("made") or (", ".join(s["templates"]) if s["templates"] else "vantrel-bench-gen")
            lines.append(f"| {s['set']} | {s['count']} | {s['bytes'] / 2**20:.0f} | "
                         f"{s['bytes'] / s['count'] / 1024:.0f} | {made} |")
        return "\n".join(lines)

    def ratios(self):
        lines = ["| set | cache | vantrel move / floor | vantrel copy / floor copy | vantrel copy / cp -r | "
                 "vantrel copy / (cp -r && sync) | dry run / best floor read | dcm2niix / vantrel copy | "
                 "scan dry run / best floor scan | dcm2niix / vantrel scan copy | "
                 "vantrel copy / (bsdtar -x && sync) |",
                 "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        sets = []
        for row in self.r:
            if row["set"] not in sets:
                sets.append(row["set"])

        def fmt(v):
            return f"{v:.2f}" if v is not None else "-"
        for s in sets:
            for c in self.caches:
                vm, vc = self.t(s, "vantrel move", c), self.t(s, "vantrel copy", c)
                scan = self.t(s, "vantrel scan dry run", c)
                lines.append(f"| {s} | {c} | {fmt(self.ratio(vm, self.t(s, 'floor move', c)))} | "
                             f"{fmt(self.ratio(vc, self.t(s, 'floor copy', c)))} | "
                             f"{fmt(self.ratio(vc, self.t(s, 'cp -r', c)))} | "
                             f"{fmt(self.ratio(vc, self.t(s, 'cp -r && sync', c)))} | "
                             f"{fmt(self.ratio(self.t(s, 'vantrel dry run', c), self.read_floor(s, c)))} | "
                             f"{fmt(self.ratio(self.t(s, 'dcm2niix -r y', c), vc))} | "
                             f"{fmt(self.ratio(scan, self.read_floor(s, c, 'scan')))} | "
                             f"{fmt(self.ratio(self.t(s, 'dcm2niix -r y', c), self.t(s, 'vantrel scan copy', c)))} | "
                             f"{fmt(self.ratio(vc, self.t(s, 'bsdtar -x && sync', c)))} |")
        return "\n".join(lines)

    def table(self):
        lines = ["| set | images | tool | cache | best s | median s | us / image (best) | peak MiB |",
                 "|---|---:|---|---|---:|---:|---:|---:|"]
        for row in self.r:
            lines.append(f"| {row['set']} | {row['count']} | {row['tool']} | {row['cache']} | {row['seconds']:.3f} | "
                         f"{row['median']:.3f} | {row['seconds'] / row['count'] * 1e6:.1f} | "
                         f"{row['peak_kib'] / 1024:.1f} |")
        return "\n".join(lines)

    def memory_table(self):
        lines = ["| set | images | DICOMDIR tree, bytes / image | kept by the run, bytes / image | peak RSS MiB |",
                 "|---|---:|---:|---:|---:|"]
        for m in self.memory:
            lines.append(f"| {m['set']} | {m['count']} | {m['tree_per_image']:.0f} | {m['kept_per_image']:.0f} | "
                         f"{m['peak_kib'] / 1024:.1f} |")
        return "\n".join(lines)

    def toolkit_table(self):
        lines = ["| set | images | DICOMDIR read flat, us / image | DcmDicomDir read + free, us / image | "
                 "loadFile, us / image | floor move, us / image | vantrel move, us / image | "
                 "toolkit + floor, x floor |",
                 "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for k in self.toolkit:
            n = k["count"]
            floor = self.t(k["set"], "floor move")
            vantrel = self.t(k["set"], "vantrel move")
            if not (floor and vantrel):
                lines.append(f"| {k['set']} | {n} | - | - | - | - | - | - |")
                continue
            bound = self.ratio(k["dicomdir"] + k["loadfile"] + floor, floor)
            lines.append(f"| {k['set']} | {n} | {k['flat'] / n * 1e6:.1f} | {k['dicomdir'] / n * 1e6:.1f} | "
                         f"{k['loadfile'] / n * 1e6:.1f} | {floor / n * 1e6:.1f} | {vantrel / n * 1e6:.1f} | "
                         f"{bound:.2f} |")
        return "\n".join(lines)

    def text(self):
        cold = "" if "cold" in self.caches else \
            "\n\n_Cold-cache runs were skipped (not root, or --no-cold): the cold targets are not measured._"
        notes = "".join(f"\n\n_{note}_" for note in self.notes)
        return "\n\n".join([
            "### Targets" + cold, self.targets_table() + notes,
            "### Peak memory (warm runs)", self.peak_memory_table(),
            "### Sets", self.sets_table(),
            "### Ratios (best times of one benchmark run, same sets)", self.ratios(),
            "### Times and peak memory", self.table(),
            "### Heap per image record", self.memory_table(),
            "### The toolkit's share (DCMTK alone, warm, best of three)", self.toolkit_table()])

    # -- output --------------------------------------------------------------
    def write(self, docs):
        os.makedirs(docs, exist_ok=True)
        stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
        machine = f"{os.cpu_count()} cores, {os.uname().release}"
        body = (f"{BEGIN}\n_Measured {stamp} on {machine}; file system of the work folder: "
                f"{fs_type(self.work)}._\n\n{self.text()}\n\n![time against N](benchmarks.png)\n{END}")
        path = os.path.join(docs, "BENCHMARKS.md")
        old = open(path).read() if os.path.exists(path) else f"# Benchmarks\n\n{BEGIN}\n{END}\n"
        if BEGIN in old and END in old:
            new = old[:old.index(BEGIN)] + body + old[old.index(END) + len(END):]
        else:
            new = old.rstrip("\n") + "\n\n" + body + "\n"
        with open(path, "w") as f:
            f.write(new)
        self.plot(os.path.join(docs, "benchmarks.png"))
        print(f"wrote {path} and {os.path.join(docs, 'benchmarks.png')}")

    def plot(self, path):
        """Time against N per layout: one colour per tool, warm solid, cold dashed."""
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, axes = plt.subplots(1, 2, figsize=(13, 6), sharey=True)
        names = []
        for row in self.r:
            if row["set"].startswith(("nested", "flat")) and row["tool"] not in names:
                names.append(row["tool"])
        colours = {name: f"C{i % 10}" for i, name in enumerate(names)}
        styles = {"warm": "-", "cold": "--"}
        for ax, layout in zip(axes, ("nested", "flat")):
            lines = []
            for row in self.r:
                key = (row["tool"], row["cache"])
                if row["set"].startswith(layout) and key not in lines:
                    lines.append(key)
            for tool, cache in lines:
                points = sorted((row["count"], row["seconds"]) for row in self.r
                                if row["tool"] == tool and row["cache"] == cache and row["set"].startswith(layout))
                ax.plot([p[0] for p in points], [p[1] for p in points], marker="o" if cache == "warm" else "x",
                        linestyle=styles[cache], label=f"{tool} ({cache})", color=colours[tool])
            ax.set_xscale("log")
            ax.set_yscale("log")
            ax.set_title(f"{layout} layout")
            ax.set_xlabel("images (N)")
            ax.grid(True, which="both", alpha=0.3)
            ax.legend(fontsize=7, ncol=2)
        axes[0].set_ylabel("wall time, s (best of the runs)")
        fig.suptitle("Renaming a DICOM file set: time against N, warm (solid) and cold (dashed) page cache")
        fig.tight_layout()
        fig.savefig(path, dpi=100)


def fs_type(path):
    try:
        return subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True,
                              text=True).stdout.strip() or "unknown"
    except OSError:
        return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build folder holding cli/ and bench/")
    parser.add_argument("--docs", required=True, help="folder for BENCHMARKS.md and benchmarks.png")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "vantrel-bench"),
                        help="folder for the generated sets and scratch copies")
    parser.add_argument("--quick", action="store_true", help="small sizes, for trying things")
    parser.add_argument("--sizes", help="comma-separated image counts of the scaling sets")
    parser.add_argument("--real", type=int, help="images in the realistic-header set (default 5000, quick 400)")
    parser.add_argument("--runs", type=int, default=3, help="timed runs per tool and set (best and median are reported)")
    parser.add_argument("--iso", type=int, help="images in the ISO image's set (default 3000, quick 300)")
    parser.add_argument("--dcm2niix-max", type=int, default=20000,
                        help="largest set dcm2niix is run on (it takes minutes at 100k)")
    parser.add_argument("--floor-threads", type=int, default=8,
                        help="threads of the concurrent floor read (as many as a run reads headers with)")
    parser.add_argument("--no-cold", action="store_true",
                        help="skip the cold-cache runs (they are skipped anyway when not root)")
    parser.add_argument("--keep", action="store_true", help="keep the generated sets for the next run")
    parser.add_argument("--write-docs", action="store_true", help="write the docs in quick mode too")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    free = shutil.disk_usage(options.work).free / 2**30
    need = 2 if options.quick else 12
    if free < need:
        sys.exit(f"bench: {options.work} has {free:.1f} GiB free; {need} GiB needed")
    try:
        Bench(options).run()
    finally:
        if not options.keep:
            shutil.rmtree(os.path.join(options.work, "scratch"), ignore_errors=True)
            shutil.rmtree(os.path.join(options.work, "sets"), ignore_errors=True)


if __name__ == "__main__":
    main()
