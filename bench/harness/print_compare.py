#!/usr/bin/env python3
"""Printing the 10 MB C++ text to PDF: the library's printer component, Qt's
QTextDocument::print, and enscript piped to ps2pdf where both are installed.
Each runs in its own process; pages are counted in the PDF each wrote.

    bench/harness/print_compare.py BUILD_DIR [MEGABYTES]
"""
import os
import resource
import subprocess
import sys
import tempfile
import time


def pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def run_measured(cmd):
    """Wall time and the peak resident size (MB) of the largest process of a shell pipeline,
    measured by a fresh interpreter whose only children are the pipeline's."""
    probe = ("import resource, subprocess, sys\n"
             "subprocess.run(sys.argv[1], shell=True, check=True)\n"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    t0 = time.monotonic()
    out = subprocess.run([sys.executable, "-c", probe, cmd], check=True, capture_output=True, text=True).stdout
    return time.monotonic() - t0, int(out.split()[-1]) / 1024.0


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    mb = sys.argv[2] if len(sys.argv) > 2 else "10"
    prog = os.path.join(build, "bench", "bench_print_compare")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("FONTCONFIG_FILE", os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fonts.conf"))
    os.environ.update(env)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        enscript_row = None
        have = all(subprocess.run(["which", t], capture_output=True).returncode == 0 for t in ("enscript", "ps2pdf"))
        if have:
            txt = os.path.join(tmp, "text.txt")
            subprocess.run([prog, "dump", txt, mb], check=True)
            pdf = os.path.join(tmp, "enscript.pdf")
            secs, peak = run_measured("enscript -q -B -f Courier10 -M A4 -p - '%s' | ps2pdf - '%s'" % (txt, pdf))
            enscript_row = ("enscript | ps2pdf", pdf_pages(pdf), secs, peak)
        for mode, name in (("kesto", "KestoMemo printer"), ("qtextdocument", "QTextDocument::print")):
            pdf = os.path.join(tmp, mode + ".pdf")
            out = subprocess.run([prog, mode, pdf, mb], check=True, capture_output=True, text=True, env=env).stdout
            _, _, secs, _, peak = out.split()
            pages = pdf_pages(pdf)
            rows.append((name, pages, float(secs), float(peak)))
        if enscript_row:
            rows.append(enscript_row)
    print("| Program (%s MB of C++ to PDF) | pages | seconds | pages/s | peak MB |" % mb)
    print("| --- | --- | --- | --- | --- |")
    for name, pages, secs, peak in rows:
        print("| %s | %d | %.2f | %.0f | %.0f |" % (name, pages, secs, pages / secs if secs else 0, peak))
    ours = rows[0][1] / rows[0][2]
    best = max(r[1] / r[2] for r in rows[1:])
    print("\nKestoMemo pages/s against the faster peer: %.2fx" % (ours / best))


if __name__ == "__main__":
    main()
