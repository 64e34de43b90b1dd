#!/usr/bin/env python3
"""Exporting 10 MB of C++ to HTML and to RTF: kestoexport beside the converters Debian ships
(highlight, pygmentize, source-highlight), each run as a whole process on the same file,
bounded in time. The programs take turns, round after round, so a machine busy with other
work slows them alike; the table gives each one's median seconds and the spread over the
rounds (fastest to slowest), throughput and peak memory, and the speed-up from the medians.

  export_compare.py --kestoexport PATH [--inputs DIR] [--size BYTES] [--rounds N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import header_text  # noqa: E402  (the same input as the other cases)

LIMIT_S = 300


def run(cmd, out_path, cwd):
    """Wall seconds and peak resident MB of one process, or None when it fails or runs over.
    It runs in cwd, so files a converter writes beside its output (style sheets) stay there."""
    with open(out_path, "wb") as out:
        t0 = time.monotonic()
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL, cwd=cwd)
        deadline = t0 + LIMIT_S
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                return None, None
            time.sleep(0.005)
        t = time.monotonic() - t0
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return None, None
    return t, usage.ru_maxrss / 1024.0


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kestoexport", required=True)
    ap.add_argument("--inputs", default="/tmp/kesto-bench-inputs")
    ap.add_argument("--size", type=int, default=10 * 1000 * 1000)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    kestoexport = os.path.abspath(a.kestoexport)
    os.makedirs(a.inputs, exist_ok=True)
    src = header_text(os.path.join(a.inputs, "export-10MB.cpp"), a.size)
    out = os.path.join(a.inputs, "export-out")
    programs = {
        "html": [
            ("kestoexport", [kestoexport, "--format", "html", src]),
            ("highlight", ["highlight", "-S", "cpp", "-O", "html", "-i", src]),
            ("pygmentize", ["pygmentize", "-l", "cpp", "-f", "html", "-O", "full", src]),
            ("source-highlight", ["source-highlight", "-s", "cpp", "-f", "html", "-i", src, "-o", "STDOUT"]),
        ],
        "rtf": [
            ("kestoexport", [kestoexport, "--format", "rtf", src]),
            ("highlight", ["highlight", "-S", "cpp", "-O", "rtf", "-i", src]),
            ("pygmentize", ["pygmentize", "-l", "cpp", "-f", "rtf", src]),
        ],
    }
    mb = a.size / 1e6
    print(f"| format | program | median s | spread s | MB/s | peak MB | kestoexport's speed-up |")
    print(f"|---|---|---|---|---|---|---|")
    for fmt, progs in programs.items():
        # name -> list of (seconds, peak MB); None once a run failed or ran over
        runs = {name: [] for name, _ in progs}
        for _ in range(a.rounds):
            for name, cmd in progs:
                if runs[name] is None or shutil.which(cmd[0]) is None:
                    runs[name] = None
                    continue
                t, peak = run(cmd, out, a.inputs)
                runs[name] = None if t is None else runs[name] + [(t, peak)]
        ours = median([t for t, _ in runs["kestoexport"]]) if runs["kestoexport"] else None
        for name, _ in progs:
            r = runs[name]
            if not r:
                print(f"| {fmt} | {name} | > {LIMIT_S} s or failed | | | | |")
                continue
            times = [t for t, _ in r]
            t = median(times)
            peak = max(p for _, p in r)
            ratio = "" if name == "kestoexport" or not ours else f"{t / ours:.1f}x"
            print(f"| {fmt} | {name} | {t:.2f} | {min(times):.2f}-{max(times):.2f} | {mb / t:.1f} | {peak:.0f} | {ratio} |")


if __name__ == "__main__":
    main()
