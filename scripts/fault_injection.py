#!/usr/bin/env python3
"""Runs imports, exports and applies of a fault-injection build of kelvane with the Nth
allocation of the module's tracked allocator, or the Nth file call of the platform,
failing, for every N that the command reaches (sampled when the range is large), and
checks that no failure crashes, leaks, damages the file already at the output path or
is reported as success.

    fault_injection.py KELVANE [--max-runs N] [--jobs J]

KELVANE is the program of a build configured with -DKELV_FAULT_INJECTION=ON (and the
sanitizers). Prints one line per command and kind, and exits 1 on any finding.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT.parent / "shared" / "fixtures"
SANITIZER_EXITS = {86: "address error", 87: "leak", 88: "undefined behaviour"}
REPORT = re.compile(r"kelv-fault: alloc (\d+) (\d+) file (\d+) (\d+)")
SENTINEL = b"the previous output, which a failed command must leave as it was\n"


def png(width, height):
    rows = b"".join(
        b"\0" + bytes(v for x in range(width)
                      for v in (x * 9 % 256, y * 13 % 256, (x + y) * 5 % 256, 255 - x))
        for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def environment(registry, extra):
    env = dict(os.environ)
    env.update({
        "KELVANE_REGISTRY": registry,
        "KELV_FAULT_REPORT": "1",
        "ASAN_OPTIONS": "detect_leaks=1:exitcode=86:allocator_may_return_null=1",
        "LSAN_OPTIONS": f"exitcode=87:suppressions={ROOT / 'scripts' / 'lsan.supp'}",
        "UBSAN_OPTIONS": "halt_on_error=1:exitcode=88:print_stacktrace=1",
    })
    env.update(extra)
    return env


def run(kelvane, args, registry, extra, cwd):
    p = subprocess.run([kelvane] + args, env=environment(registry, extra), cwd=cwd,
                       capture_output=True, timeout=300)
    counts = REPORT.search(p.stderr.decode(errors="replace"))
    counts = tuple(int(v) for v in counts.groups()) if counts else None
    return p.returncode, p.stdout, p.stderr.decode(errors="replace"), counts


def sample(count, limit):
    if count <= limit:
        return list(range(1, count + 1))
    # Every one of the first calls (opening, headers), then evenly over the rest.
    head = limit // 3
    rest = limit - head
    step = (count - head) / rest
    return sorted(set(list(range(1, head + 1)) + [head + 1 + int(i * step) for i in range(rest)]))


def same_picture(kelvane, registry, path, reference):
    """Whether a file that differs from the reference in its bytes holds the same picture
    (a writer may fall back to another encoding when memory runs short)."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="kelv-fault-cmp-"))
    try:
        other = folder / ("reference" + path.suffix)
        other.write_bytes(reference)
        decoded = []
        for source in (path, other):
            png_path = folder / (source.stem + ".decoded.png")
            rc, _, _, _ = run(kelvane, ["convert", str(source), str(png_path)], registry, {}, folder)
            if rc != 0:
                return False
            decoded.append(png_path.read_bytes())
        return decoded[0] == decoded[1]
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class Scenario:
    def __init__(self, name, args, output=None):
        self.name = name
        self.args = args  # may name "{out}"
        self.output = output  # the output file name, or None for a command that only reads


def one_run(kelvane, scenario, registry, kind, n, reference):
    work = pathlib.Path(tempfile.mkdtemp(prefix="kelv-fault-"))
    try:
        args = list(scenario.args)
        out = None
        if scenario.output:
            out = work / scenario.output
            out.write_bytes(SENTINEL)
            args = [str(out) if a == "{out}" else a for a in args]
        variable = "KELV_FAULT_ALLOC" if kind == "alloc" else "KELV_FAULT_FILE"
        rc, stdout, stderr, counts = run(kelvane, args, registry, {variable: str(n)}, work)
        failed = None
        if counts is None or rc < 0 or rc in SANITIZER_EXITS:
            what = SANITIZER_EXITS.get(rc, f"signal {-rc}" if rc < 0 else "no report")
            failed = f"{what}: {stderr.strip().splitlines()[-1] if stderr.strip() else ''}"
        else:
            injected = counts[1] if kind == "alloc" else counts[3]
            if not injected:
                return None  # the call was not reached this time
            if rc == 0:
                got = out.read_bytes() if out else stdout
                if got != reference and not (out and same_picture(kelvane, registry, out, reference)):
                    failed = "failure reported as success"
            elif out and out.read_bytes() != SENTINEL:
                failed = "the existing output was changed"
            if not failed:
                left = sorted(p.name for p in work.iterdir() if p != out)
                if left:
                    failed = "files left: " + ", ".join(left)
        return f"{scenario.name} {kind} #{n}: {failed}" if failed else ""
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kelvane")
    parser.add_argument("--max-runs", type=int, default=400,
                        help="most runs per command and kind (the range is sampled above it)")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    opts = parser.parse_args()
    kelvane = str(pathlib.Path(opts.kelvane).resolve())

    data = pathlib.Path(tempfile.mkdtemp(prefix="kelv-fault-data-"))
    registry = str(data / "registry.db")
    try:
        src = data / "source.png"
        src.write_bytes(png(24, 16))
        inputs = {"png": src}
        for ext in ("bmp", "gif", "kvd", "jpg"):
            made = data / f"source.{ext}"
            rc, _, err, _ = run(kelvane, ["convert", str(src), str(made)], registry, {}, data)
            if rc != 0:
                print(f"cannot make the {ext} input: {err.strip()}", file=sys.stderr)
                return 1
            inputs[ext] = made
        psd = FIXTURES / "psd" / "chinedufn-psd" / "luni.psd"
        if psd.exists():
            inputs["psd"] = psd

        scenarios = [Scenario(f"inspect .{ext}", ["inspect", str(path)])
                     for ext, path in inputs.items()]
        scenarios += [Scenario(f"convert .png -> .{ext}", ["convert", str(src), "{out}"],
                               f"out.{ext}") for ext in ("bmp", "gif", "kvd", "png", "jpg")]
        scenarios += [Scenario(f"convert .{ext} -> .png", ["convert", str(inputs[ext]), "{out}"],
                               "out.png") for ext in ("gif", "kvd")]
        scenarios += [Scenario(f"apply {name}", ["apply", name, str(src), "{out}"], "out.png")
                      for name in ("Gaussian Blur", "Emboss")]

        findings = []
        total_runs = 0
        with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
            for scenario in scenarios:
                work = pathlib.Path(tempfile.mkdtemp(prefix="kelv-fault-ref-", dir=data))
                args = [str(work / scenario.output) if a == "{out}" else a for a in scenario.args]
                rc, stdout, err, counts = run(kelvane, args, registry, {}, work)
                if rc != 0 or counts is None:
                    findings.append(f"{scenario.name}: fails without a fault: {err.strip()}")
                    continue
                reference = (work / scenario.output).read_bytes() if scenario.output else stdout
                for kind, count in (("alloc", counts[0]), ("file", counts[2])):
                    ns = sample(count, opts.max_runs)
                    results = list(pool.map(
                        lambda n: one_run(kelvane, scenario, registry, kind, n, reference), ns))
                    reached = [r for r in results if r is not None]
                    bad = [r for r in reached if r]
                    total_runs += len(ns)
                    note = "" if len(ns) == count else f" (sampled {len(ns)} of {count})"
                    print(f"{scenario.name:28} {kind:5} calls {count:5}{note}: "
                          f"{len(reached)} failures injected, {len(bad)} findings", flush=True)
                    findings += bad
        print(f"fault injection: {total_runs} runs, {len(findings)} findings")
        for f in findings:
            print("  " + f)
        return 1 if findings else 0
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
