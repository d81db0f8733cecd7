#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Runs vantrel-cli side by side with the file-system floor and other tools on
the same generated DICOM file sets, prints the ratios, and writes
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

BEGIN = "<!-- results:begin -->"
END = "<!-- results:end -->"


def sh(*args, **kwargs):
    subprocess.run(list(args), check=True, **kwargs)


class Bench:
    def __init__(self, options):
        self.o = options
        self.build = os.path.abspath(options.build)
        self.cli = os.path.join(self.build, "cli", "vantrel-cli")
        self.gen = os.path.join(self.build, "bench", "vantrel-bench-gen")
        self.floor = os.path.join(self.build, "bench", "vantrel-bench-floor")
        self.memory = os.path.join(self.build, "bench", "vantrel-bench-memory")
        self.toolkit = os.path.join(self.build, "bench", "vantrel-bench-toolkit")
        self.toolkit_rows = []
        self.work = os.path.abspath(options.work)
        self.results = []   # one dict per (set, tool)
        self.memory_rows = []
        self.have_dcm2niix = shutil.which("dcm2niix") is not None

    # -- file sets -------------------------------------------------------
    def make_set(self, name, count, layout, kib):
        path = os.path.join(self.work, "sets", name)
        stamp = os.path.join(path, ".complete")
        if os.path.exists(stamp):
            return path
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        start = time.perf_counter()
        sh(self.gen, "--layout", layout, "--min-kib", str(kib[0]), "--max-kib", str(kib[1]),
           str(count), path)
        open(stamp, "w").close()
        print(f"  generated {name}: {count} images, {layout}, {kib[0]}-{kib[1]} KiB "
              f"in {time.perf_counter() - start:.1f} s", flush=True)
        return path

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

    def run_one(self, set_name, set_path, tool):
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
        # flushes the file system.
        sh("sync")
        wall, peak, status = self.timed(command)
        if status != 0 and not tool.get("any_status"):
            raise SystemExit(f"{tool['name']} failed on {set_name} (exit {status}): {' '.join(command)}")
        return wall, peak

    def run_set(self, set_name, set_path, count, layout, tools, runs):
        """Times every tool `runs` times, in rounds, so that a busy moment of
        the machine falls on all tools alike rather than on one."""
        walls = {tool["name"]: [] for tool in tools}
        peaks = {tool["name"]: [] for tool in tools}
        for _ in range(runs):
            for tool in tools:
                wall, peak = self.run_one(set_name, set_path, tool)
                walls[tool["name"]].append(wall)
                peaks[tool["name"]].append(peak)
        for leftover in ("work", "out"):
            shutil.rmtree(os.path.join(self.work, "scratch", leftover), ignore_errors=True)
        for tool in tools:
            name = tool["name"]
            row = {"set": set_name, "count": count, "layout": layout, "tool": name,
                   "seconds": min(walls[name]), "median": statistics.median(walls[name]),
                   "runs": walls[name], "peak_kib": max(peaks[name])}
            self.results.append(row)
            print(f"    {name:<16} best {row['seconds']:8.3f} s  median {row['median']:8.3f} s  "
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

    def tools(self, layout, kind):
        cli, floor = self.cli, self.floor
        move = [
            {"name": "vantrel move", "fresh": True, "mkout": False, "command": lambda s, o: [cli, s]},
            {"name": "floor move", "fresh": True, "mkout": False, "command": lambda s, o: [floor, "move", s]},
        ]
        if layout == "flat":
            # Every image renamed once into another folder of the same file system.
            move.append({"name": "mv", "fresh": True, "mkout": True, "command": lambda s, o: [
                "sh", "-c", 'find "$1" -type f ! -name DICOMDIR -exec mv -t "$2" {} +', "sh", s, o]})
        copy = [
            {"name": "vantrel copy", "fresh": False, "mkout": True, "command": lambda s, o: [cli, s, o]},
            {"name": "floor copy", "fresh": False, "mkout": True, "command": lambda s, o: [floor, "copy", s, o]},
            {"name": "cp -r", "fresh": False, "mkout": False, "command": lambda s, o: ["cp", "-r", s, o]},
            {"name": "cp -r && sync", "fresh": False, "mkout": False, "command": lambda s, o: [
                "sh", "-c", 'cp -r "$1" "$2" && sync', "sh", s, o]},
        ]
        if self.have_dcm2niix and kind != "copy-target":
            # Rename mode copies every DICOM file under a name built from its
            # header: patient, study, series, instance.
            copy.append({"name": "dcm2niix -r y", "fresh": False, "mkout": True, "any_status": True,
                         "command": lambda s, o: ["dcm2niix", "-r", "y", "-f", "%n_%k_%s_%r", "-o", o, s]})
        if kind == "move-target":
            return move
        if kind == "copy-target":
            return copy[:4]
        return move + copy

    def runs_for(self, count):
        return self.o.runs if count <= 20000 else max(1, self.o.runs - 1)

    def measure_memory(self, set_name, set_path, count):
        done = subprocess.run([self.memory, set_path], capture_output=True, text=True, check=True)
        images, tree, kept, peak = done.stdout.split()
        self.memory_rows.append({"set": set_name, "count": int(images), "tree_per_image": float(tree),
                                 "kept_per_image": float(kept), "peak_kib": int(peak)})

    # -- the whole benchmark ----------------------------------------------
    def run(self):
        quick = self.o.quick
        sizes = [200, 2000] if quick else [1000, 10000, 100000]
        if self.o.sizes:
            sizes = [int(s) for s in self.o.sizes.split(",")]
        move_n = 2000 if quick else 20000
        copy_n = 200 if quick else 2000

        print(f"== move target: {move_n} images, nested, warm cache", flush=True)
        path = self.make_set(f"move-{move_n}", move_n, "nested", MOVE_TARGET_KIB)
        self.run_set(f"move-{move_n}", path, move_n, "nested", self.tools("nested", "move-target"), self.o.runs)
        self.measure_toolkit(f"move-{move_n}", path)
        if not self.o.keep:
            shutil.rmtree(path)

        print(f"== copy target: {copy_n} images of 512 KiB", flush=True)
        path = self.make_set(f"copy-{copy_n}", copy_n, "nested", COPY_TARGET_KIB)
        self.run_set(f"copy-{copy_n}", path, copy_n, "nested", self.tools("nested", "copy-target"), self.o.runs)
        if not self.o.keep:
            shutil.rmtree(path)

        for layout in ("nested", "flat"):
            for count in sizes:
                name = f"{layout}-{count}"
                print(f"== scaling: {count} images, {layout}", flush=True)
                path = self.make_set(name, count, layout, SCALING_KIB)
                tools = [tool for tool in self.tools(layout, "scaling")
                         if not (tool["name"].startswith("dcm2niix") and count > self.o.dcm2niix_max)]
                self.run_set(name, path, count, layout, tools, self.runs_for(count))
                self.measure_toolkit(name, path)
                self.measure_memory(name, path, count)
                if not self.o.keep:
                    shutil.rmtree(path)

        with open(os.path.join(self.work, "results.json"), "w") as f:
            json.dump({"results": self.results, "memory": self.memory_rows, "toolkit": self.toolkit_rows}, f,
                      indent=1)
        report = Report(self.results, self.memory_rows, self.toolkit_rows, sizes, move_n, copy_n, quick)
        print()
        print(report.text())
        if not quick or self.o.write_docs:
            report.write(self.o.docs)


class Report:
    def __init__(self, results, memory, toolkit, sizes, move_n, copy_n, quick):
        self.r = results
        self.memory = memory
        self.toolkit = toolkit
        self.sizes = sizes
        self.move_n = move_n
        self.copy_n = copy_n
        self.quick = quick

    def t(self, set_name, tool):
        for row in self.r:
            if row["set"] == set_name and row["tool"] == tool:
                return row["seconds"]
        return None

    @staticmethod
    def ratio(a, b):
        return a / b if a is not None and b else None

    def targets(self):
        """(what, measured, limit, met) for each target."""
        rows = []
        move = f"move-{self.move_n}"
        copy = f"copy-{self.copy_n}"
        r = self.ratio(self.t(move, "vantrel move"), self.t(move, "floor move"))
        rows.append((f"in-place move, {self.move_n} images, warm: vantrel / floor", r, 3.0, r is not None and r <= 3.0))
        r = self.ratio(self.t(copy, "vantrel copy"), self.t(copy, "cp -r"))
        rows.append((f"copy, {self.copy_n} x 512 KiB: vantrel / cp -r", r, 1.05, r is not None and r <= 1.05))
        r = self.ratio(self.t(copy, "vantrel copy"), self.t(copy, "cp -r && sync"))
        rows.append((f"copy, {self.copy_n} x 512 KiB: vantrel / (cp -r && sync)", r, 1.05,
                     r is not None and r <= 1.05))
        for layout in ("nested", "flat"):
            name = f"{layout}-{self.sizes[-2]}" if len(self.sizes) > 1 else None
            r = self.ratio(self.t(name, "dcm2niix -r y"), self.t(name, "vantrel copy")) if name else None
            rows.append((f"dcm2niix -r y / vantrel copy, {layout}, {self.sizes[-2] if name else '-'} images",
                         r, 3.0, r is not None and r >= 3.0))
        if len(self.sizes) >= 2:
            small, large = self.sizes[-2], self.sizes[-1]
            limit = 1.1 * large / small
            for layout in ("nested", "flat"):
                for tool in ("vantrel move", "vantrel copy"):
                    r = self.ratio(self.t(f"{layout}-{large}", tool), self.t(f"{layout}-{small}", tool))
                    rows.append((f"linear: {tool}, {layout}, t({large}) / t({small})", r, limit,
                                 r is not None and r <= limit))
        for m in self.memory:
            if m["count"] == self.sizes[-1]:
                rows.append((f"kept per image record, {m['set']} (bytes)", m["kept_per_image"], 1024,
                             m["kept_per_image"] <= 1024))
        return rows

    def table(self):
        lines = ["| set | images | tool | best s | median s | us / image (best) | peak MiB | peak KiB / image |",
                 "|---|---:|---|---:|---:|---:|---:|---:|"]
        for row in self.r:
            lines.append(f"| {row['set']} | {row['count']} | {row['tool']} | {row['seconds']:.3f} | "
                         f"{row['median']:.3f} | "
                         f"{row['seconds'] / row['count'] * 1e6:.1f} | {row['peak_kib'] / 1024:.1f} | "
                         f"{row['peak_kib'] / row['count']:.2f} |")
        return "\n".join(lines)

    def ratios(self):
        lines = ["| set | vantrel move / floor | vantrel copy / floor copy | vantrel copy / cp -r | "
                 "vantrel copy / (cp -r && sync) | dcm2niix / vantrel copy |",
                 "|---|---:|---:|---:|---:|---:|"]
        sets = []
        for row in self.r:
            if row["set"] not in sets:
                sets.append(row["set"])

        def fmt(v):
            return f"{v:.2f}" if v is not None else "-"
        for s in sets:
            vm, vc = self.t(s, "vantrel move"), self.t(s, "vantrel copy")
            lines.append(f"| {s} | {fmt(self.ratio(vm, self.t(s, 'floor move')))} | "
                         f"{fmt(self.ratio(vc, self.t(s, 'floor copy')))} | {fmt(self.ratio(vc, self.t(s, 'cp -r')))} | "
                         f"{fmt(self.ratio(vc, self.t(s, 'cp -r && sync')))} | "
                         f"{fmt(self.ratio(self.t(s, 'dcm2niix -r y'), vc))} |")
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
            bound = self.ratio(k["dicomdir"] + k["loadfile"] + floor, floor) if floor else None
            lines.append(f"| {k['set']} | {n} | {k['flat'] / n * 1e6:.1f} | {k['dicomdir'] / n * 1e6:.1f} | "
                         f"{k['loadfile'] / n * 1e6:.1f} | {floor / n * 1e6:.1f} | {vantrel / n * 1e6:.1f} | "
                         f"{bound:.2f} |" if floor and vantrel else f"| {k['set']} | {n} | - | - | - | - | - | - |")
        return "\n".join(lines)

    def targets_table(self):
        lines = ["| target | measured | limit | met |", "|---|---:|---:|---|"]
        for what, value, limit, met in self.targets():
            shown = f"{value:.2f}" if value is not None else "-"
            lines.append(f"| {what} | {shown} | {limit:g} | {'yes' if met else 'NO'} |")
        return "\n".join(lines)

    def text(self):
        return "\n\n".join([
            "### Targets", self.targets_table(),
            "### Ratios (best times of one benchmark run, same sets)", self.ratios(),
            "### Times and peak memory", self.table(),
            "### Heap per image record", self.memory_table(),
            "### The toolkit's share (DCMTK alone, best of three)", self.toolkit_table()])

    def write(self, docs):
        os.makedirs(docs, exist_ok=True)
        stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
        machine = f"{os.cpu_count()} cores, {os.uname().release}"
        body = (f"{BEGIN}\n_Measured {stamp} on {machine}; file system of the work folder: "
                f"{fs_type(self_work_dir())}._\n\n{self.text()}\n\n![time against N](benchmarks.png)\n{END}")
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
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, axes = plt.subplots(1, 2, figsize=(12, 5), sharey=True)
        # One colour per tool in both panels.
        names = []
        for row in self.r:
            if row["tool"] not in names:
                names.append(row["tool"])
        colours = {name: f"C{i % 10}" for i, name in enumerate(names)}
        for ax, layout in zip(axes, ("nested", "flat")):
            tools = []
            for row in self.r:
                if row["layout"] == layout and row["set"].startswith(layout) and row["tool"] not in tools:
                    tools.append(row["tool"])
            for tool in tools:
                points = sorted((row["count"], row["seconds"]) for row in self.r
                                if row["tool"] == tool and row["set"].startswith(layout))
                ax.plot([p[0] for p in points], [p[1] for p in points], marker="o", label=tool,
                        color=colours[tool])
            ax.set_xscale("log")
            ax.set_yscale("log")
            ax.set_title(f"{layout} layout")
            ax.set_xlabel("images (N)")
            ax.grid(True, which="both", alpha=0.3)
            ax.legend(fontsize=8)
        axes[0].set_ylabel("wall time, s (best of the runs)")
        fig.suptitle("Renaming a DICOM file set: time against N")
        fig.tight_layout()
        fig.savefig(path, dpi=100)


_WORK = [None]


def self_work_dir():
    return _WORK[0]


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
    parser.add_argument("--runs", type=int, default=3, help="timed runs per tool and set (best and median are reported)")
    parser.add_argument("--dcm2niix-max", type=int, default=10000,
                        help="largest set dcm2niix is run on (it takes minutes at 100k)")
    parser.add_argument("--keep", action="store_true", help="keep the generated sets for the next run")
    parser.add_argument("--write-docs", action="store_true", help="write the docs in quick mode too")
    options = parser.parse_args()
    _WORK[0] = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    free = shutil.disk_usage(options.work).free / 2**30
    need = 1 if options.quick else 8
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
