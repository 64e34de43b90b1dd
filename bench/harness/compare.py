#!/usr/bin/env python3
"""Side-by-side comparison of the library with peer editor components.

Generates the inputs from files every Debian machine with g++ 12 has, runs every case of
every program in a process of its own (bounded in time), and prints one table with the
library's figure, each peer's figure and the ratio. With --readme it also writes the table
and the machine it ran on into that file.

  compare.py --build BUILD-DIR [--inputs DIR] [--readme FILE] [--peers a,b,c]
"""
import argparse
import datetime
import os
import platform
import random
import re
import signal
import subprocess
import sys
import time

HEADERS = "/usr/include/c++/12"
MB = 1000 * 1000

# Program name, table heading, path below the build directory.
PROGRAMS = [
    ("library", "KestoMemo", "bench/bench_compare_library"),
    ("qscintilla", "QScintilla (Qt 6)", "bench/peers/peer_qscintilla"),
    ("plaintextedit", "QPlainTextEdit (Qt 6)", "bench/peers/peer_plaintextedit"),
    ("ktexteditor", "KTextEditor (Qt 5)", "bench/peers/ktexteditor/peer_ktexteditor"),
]

CASE_LIMIT_S = 60  # a case that runs longer is stopped and shown as "> 60 s"
RATE_REPEATS = 5  # runs of B2 per program; the median is shown
RSS_LIMIT = 8e9  # B9: a program whose resident memory passes this is stopped
LIBRARY_ROUNDS = 3  # runs of the library's other cases (B9 once); the table shows their spread


def header_text(path, size):
    """The C++ headers, concatenated in name order and repeated until SIZE bytes."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    files = []
    for d, _, names in os.walk(HEADERS):
        for n in names:
            p = os.path.join(d, n)
            if os.path.isfile(p) and not os.path.islink(p):
                files.append(p)
    files.sort()
    if not files:
        sys.exit(f"no headers under {HEADERS}: install g++-12")
    tmp = path + ".part"
    written = 0
    with open(tmp, "wb") as out:
        while written < size:
            for p in files:
                with open(p, "rb") as f:
                    data = f.read()
                data = data[: size - written]
                out.write(data)
                written += len(data)
                if written >= size:
                    break
    os.replace(tmp, path)
    return path


def sample_text(path, sample, size):
    """A sample file of the highlighters' tests, repeated until SIZE bytes."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    with open(sample, "rb") as f:
        one = f.read()
    data = (one * (size // len(one) + 1))[:size]
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.replace(path + ".part", path)
    return path


WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
         "sigma tau upsilon phi chi psi omega quick brown fox jumps over the lazy dog").split()


def json_paragraph(path, size):
    """One paragraph of minified JSON-like records, the same bytes on every run."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    rnd = random.Random(20261221)
    parts, total, i = ["["], 1, 0
    while total < size:
        words = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(2, 9)))
        tags = ",".join('"%s"' % rnd.choice(WORDS) for _ in range(rnd.randint(0, 4)))
        rec = ('{"id":%d,"name":"%s","score":%d.%02d,"active":%s,"tags":[%s],"ref":{"k":"%s%d","n":%d}},'
               % (i, words, rnd.randint(0, 9999), rnd.randint(0, 99), "true" if rnd.random() < .5 else "false",
                  tags, rnd.choice(WORDS), rnd.randint(0, 999), rnd.randint(-99999, 99999)))
        parts.append(rec)
        total += len(rec)
        i += 1
    data = "".join(parts).encode("ascii")[: size - 1] + b"]"
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.replace(path + ".part", path)
    return path


def run(program, case, input_path, limit, env):
    """Runs one case; returns (figures, notes, stopped-after-seconds or None, error text)."""
    start = time.monotonic()
    proc = subprocess.Popen([program, case, input_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, text=True, start_new_session=True)
    stopped = None
    try:
        out, err = proc.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        stopped = time.monotonic() - start
    figures, notes = {}, []
    for line in out.splitlines():
        f = line.split(None, 3)
        if len(f) >= 3 and f[0] == "KBENCH":
            if f[2] == "n/a":
                figures[f[1]] = ("n/a", " ".join(f[3:]) if len(f) > 3 else "")
            else:
                figures[f[1]] = (float(f[2]), f[3] if len(f) > 3 else "")
        elif line.startswith("KBENCH-NOTE "):
            notes.append(line[len("KBENCH-NOTE "):])
    error = None
    if stopped is None and proc.returncode != 0:
        error = (err.strip().splitlines() or ["exit status %d" % proc.returncode])[-1]
    return figures, notes, stopped, error


def run_watched(program, case, input_path, limit, env, first_key, first_limit, rss_limit):
    """run() for the case that may outgrow the machine: stopped as after the time limit when
    FIRST_KEY has not been printed within FIRST_LIMIT seconds, and with an error when the
    resident memory passes RSS_LIMIT bytes."""
    import threading
    start = time.monotonic()
    proc = subprocess.Popen([program, case, input_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, text=True, start_new_session=True)
    lines, errs = [], []
    readers = [threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True),
               threading.Thread(target=lambda: errs.extend(proc.stderr), daemon=True)]
    for t in readers:
        t.start()
    stopped = error = None
    while proc.poll() is None:
        time.sleep(0.2)
        elapsed = time.monotonic() - start
        seen = any(l.startswith("KBENCH %s " % first_key) for l in list(lines))
        if elapsed > limit or (not seen and elapsed > first_limit):
            stopped = elapsed
        try:
            with open("/proc/%d/status" % proc.pid) as f:
                rss = next((int(l.split()[1]) * 1024 for l in f if l.startswith("VmRSS:")), 0)
        except OSError:
            rss = 0
        if rss > rss_limit:
            error = "stopped above %.0f GB resident after %.0f s" % (rss_limit / 1e9, elapsed)
        if stopped is not None or error:
            os.killpg(proc.pid, signal.SIGKILL)
            break
    proc.wait()
    for t in readers:
        t.join()
    figures, notes = {}, []
    for line in lines:
        f = line.split(None, 3)
        if len(f) >= 3 and f[0] == "KBENCH":
            figures[f[1]] = ("n/a", " ".join(f[3:]).strip()) if f[2] == "n/a" else (float(f[2]), f[3].strip() if len(f) > 3 else "")
        elif line.startswith("KBENCH-NOTE "):
            notes.append(line[len("KBENCH-NOTE "):].rstrip("\n"))
    if stopped is None and not error and proc.returncode != 0:
        error = ("".join(errs).strip().splitlines() or ["exit status %d" % proc.returncode])[-1]
    return figures, notes, stopped, error


# The rows of the table: label, run (case, input), figure key, kind.
#   kind "time": lower is better; "rate": higher is better; "mem": lower is better;
#   "pair": a median and a 99th percentile, compared by the median.
def rows():
    r = [("B1 load to first paint, 100 MB", ("B1", "text100"), "time_ms", "time"),
         ("B1 peak memory, 100 MB", ("B1", "text100"), "peak_mb", "mem"),
         ("B2 highlight 10 MB to the last line", ("B2", "text10"), "mb_per_s", "rate"),
         # The library through its C++ highlighter component, next to the same peer figures.
         ("B2 through TCPPHighlighter", ("B2", "text10"), ("cpp_mb_per_s", "mb_per_s"), "rate"),
         ("B2 typing /* at the top of 10 MB + repaint (TCPPHighlighter)", ("B2", "text10"),
          ("cpp_comment_ms", None), "time")]
    for size in ("10", "100"):
        for pct in ("0", "50", "100"):
            r.append(("B3 keystroke + repaint, %s MB at %s %% (median / p99)" % (size, pct),
                      ("B3", "text" + size), pct + ".", "pair"))
    for size in ("10", "100"):
        for key, what in (("return.", "Return"), ("backspace.", "Backspace joining two lines")):
            for pct in ("0", "50", "100"):
                r.append(("B3 %s + repaint, %s MB at %s %% (median / p99)" % (what, size, pct),
                          ("B3", "text" + size), pct + "." + key, "pair"))
    for inp, lang, component in (("pas10", "Object Pascal", "TOOPHighlighter"),
                                 ("sql10", "SQL", "TSQLHighlighter"), ("html10", "HTML", "THtmlHighlighter")):
        r.append(("B2 highlight 10 MB of %s (%s)" % (lang, component), ("B2L", inp), "mb_per_s", "rate"))
    r.append(("B4 8 MB paragraph wrapped at 1,000 px: first paint", ("B4", "para8"), "first_ms", "time"))
    r.append(("B4 typing at its end (median / p99)", ("B4", "para8"), "type_", "pair"))
    for step, title in (("replace", "replace all 'const' by 'constexpr' as one step"), ("undo", "undo of that step"),
                        ("redo", "redo of that step")):
        r.append(("B5 %s, 10 MB" % title, ("B5", "text10"), step + "_ms", "time"))
        r.append(("B5 %s: peak memory" % title, ("B5", "text10"), step + "_peak_mb", "mem"))
    r.append(("B6 find every \"const\", any case, whole words, 100 MB", ("B6", "text100"), "find_ci_mb_per_s", "rate"))
    r.append(("B6 find every \"const\", match case, 100 MB", ("B6", "text100"), "find_cs_mb_per_s", "rate"))
    r.append(("B6 one search for an absent word, match case, 100 MB", ("B6", "text100"), "scan_cs_mb_per_s", "rate"))
    r.append(("B7 Replace All \"const\", any case, whole words, 10 MB", ("B7", "text10"), "replace_mb_per_s", "rate"))
    r.append(("B8 ten regular expressions over 10 MB", ("B8", "text10"), "mb_per_s", "rate"))
    r.append(("B9 load 10 MB to first paint", ("B1", "text10"), "time_ms", "time"))
    r.append(("B9 load 1 GB to first paint", ("B9", "text1000"), "time_ms", "time"))
    r.append(("B9 peak memory, 1 GB", ("B9", "text1000"), "peak_mb", "mem"))
    r.append(("B9 peak memory per byte of the 1 GB file", ("B9", "text1000"), "peak_per_file_byte", "factor"))
    for pct in ("0", "50", "100"):
        r.append(("B9 keystroke + repaint, 1 GB at %s %% (median / p99)" % pct, ("B9", "text1000"), pct + ".", "pair"))
    r.append(("B9 Return + repaint, 1 GB at 0 % (median / p99)", ("B9", "text1000"), "0.return.", "pair"))
    r.append(("B9 Backspace joining two lines + repaint, 1 GB at 0 % (median / p99)", ("B9", "text1000"),
              "0.backspace.", "pair"))
    r.append(("B10 fold all (outermost blocks) + repaint, 100 MB", ("B10", "text100"), "fold_ms", "time"))
    r.append(("B10 unfold all + repaint", ("B10", "text100"), "unfold_ms", "time"))
    r.append(("B10 fold every level + repaint (kestoedit's Fold all)", ("B10", "text100"), ("fold_every_ms", None),
              "time"))
    for pct in ("0", "50", "100"):
        r.append(("B10 keystroke + repaint in a folded block's first line at %s %% (median / p99)" % pct,
                  ("B10", "text100"), "fold" + pct + ".", "pair"))
    return r


def fmt_ms(v):
    if v >= 1000:
        return "%.2f s" % (v / 1000)
    if v >= 10:
        return "%.0f ms" % v
    if v >= 1:
        return "%.1f ms" % v
    return "%.2f ms" % v


def cell(result, key, kind):
    """(text, number compared or None) of one program's figure."""
    figures, _, stopped, error = result
    def missing():
        if stopped is not None:
            if kind in ("mem", "factor"):
                return "stopped", None
            # A single timed step that was stopped took at least the limit.
            return "> %d s" % CASE_LIMIT_S, (-CASE_LIMIT_S * 1000.0 if kind == "time" else None)
        if error and error.startswith("stopped above"):
            return ("> %.0f GB" if kind in ("mem", "factor") else "stopped at %.0f GB") % (RSS_LIMIT / 1e9), None
        return ("failed" if error else "n/a"), None
    if kind == "pair":
        m, p = figures.get(key + "median_ms"), figures.get(key + "p99_ms")
        if m is None or p is None:
            return missing()
        if m[0] == "n/a":
            return "n/a %s" % m[1], None
        n = figures.get(key + "n")
        few = " (%d)" % int(n[0]) if n and n[0] != "n/a" and n[0] < 10 else ""
        return "%s / %s%s" % (fmt_ms(m[0]), fmt_ms(p[0]), few), m[0]
    v = figures.get(key)
    if v is None:
        return missing()
    if v[0] == "n/a":
        return "n/a %s" % v[1], None
    if kind == "time":
        if v[0] > CASE_LIMIT_S * 1000:
            return "> %d s" % CASE_LIMIT_S, -CASE_LIMIT_S * 1000.0
        return fmt_ms(v[0]), v[0]
    if kind == "mem":
        return ("%.0f MB" if v[0] >= 10 else "%.1f MB") % v[0], v[0]
    if kind == "factor":
        return "%.2f×" % v[0], v[0]
    return "%.1f MB/s" % v[0], v[0]


def figure_of(result, key, kind):
    """The number a row compares from one run, or None."""
    v = result[0].get(key + "median_ms" if kind == "pair" else key)
    return v[0] if v and isinstance(v[0], float) else None


def library_cell(runs, key, kind):
    """The library's cell over its rounds: the median round, then the lowest and highest."""
    good = [r for r in runs if r[2] is None and not r[3] and figure_of(r, key, kind) is not None]
    if len(good) < 2:
        return cell(good[0] if good else runs[-1], key, kind)
    good.sort(key=lambda r: figure_of(r, key, kind))
    text, v = cell(good[len(good) // 2], key, kind)
    lo, hi = figure_of(good[0], key, kind), figure_of(good[-1], key, kind)
    if kind in ("time", "pair"):
        span = "%s–%s" % (fmt_ms(lo), fmt_ms(hi))
    elif kind == "rate":
        span = "%.1f–%.1f" % (lo, hi)
    elif kind == "factor":
        span = "%.2f–%.2f" % (lo, hi)
    else:
        span = "%.0f–%.0f" % (lo, hi)
    return "%s (%s)" % (text, span), v


def ratio(lib, peer, kind):
    """How many times better the library is (above 1: the library is better). A negative
    peer figure is a lower bound: the peer ran over the case's time limit."""
    if lib is None or peer is None or lib <= 0 or peer == 0:
        return "–"
    bound = peer < 0
    peer = abs(peer)
    r = lib / peer if kind == "rate" else peer / lib
    text = ("%.0f×" % r) if r >= 100 else ("%.1f×" % r) if r >= 10 else ("%.2f×" % r)
    return "> " + text if bound else text


def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = 0
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    mem = int(line.split()[1]) * 1024
    except OSError:
        pass
    return "%d cores (nproc), %s, %.1f GB memory, %s" % (os.cpu_count() or 0, cpu, mem / 1e9, platform.platform())


def versions():
    """Versions of the packages the peers come from, as installed."""
    out = []
    for pkg in ("libqt6widgets6", "libqscintilla2-qt6-15", "libkf5texteditor5", "libqt5widgets5"):
        try:
            v = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True)
        except OSError:
            break
        if v.returncode == 0 and v.stdout:
            out.append("%s %s" % (pkg, v.stdout))
    return ", ".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    ap.add_argument("--inputs")
    ap.add_argument("--readme")
    ap.add_argument("--peers", default="qscintilla,plaintextedit,ktexteditor")
    ap.add_argument("--cases", help="only these cases, e.g. B3,B5 (the README is then left alone)")
    a = ap.parse_args()
    only = set(a.cases.split(",")) if a.cases else None
    if only:
        a.readme = None
    chosen = [r for r in rows() if not only or r[1][0] in only]

    inputs = a.inputs or os.path.join(a.build, "bench-inputs")
    os.makedirs(inputs, exist_ok=True)
    makers = {"text10": lambda: header_text(os.path.join(inputs, "headers-10MB.txt"), 10 * MB),
              "text100": lambda: header_text(os.path.join(inputs, "headers-100MB.txt"), 100 * MB),
              # Made only when B9 runs, and kept for the next run.
              "text1000": lambda: header_text(os.path.join(inputs, "headers-1GB.txt"), 1000 * MB),
              "para8": lambda: json_paragraph(os.path.join(inputs, "paragraph-8MB.json"), 8 * MB)}
    samples = os.path.join(a.source, "tests", "highlighters")
    for key, sample, name in (("pas10", "oop/data/shapes.pas", "pascal-10MB.pas"),
                              ("sql10", "sql/data/orders.sql", "sql-10MB.sql"),
                              ("html10", "html/data/page.html", "html-10MB.html")):
        makers[key] = (lambda n=name, smp=sample: sample_text(os.path.join(inputs, n), os.path.join(samples, smp), 10 * MB))
    paths = {name: make() for name, make in makers.items() if any(r[1][1] == name for r in chosen)}

    wanted = ["library"] + [p for p in a.peers.split(",") if p]
    programs = []
    for name, title, rel in PROGRAMS:
        exe = os.path.join(a.build, rel)
        if name not in wanted:
            continue
        if os.access(exe, os.X_OK):
            programs.append((name, title, exe))
        else:
            print("not built, left out: %s (%s)" % (title, exe), file=sys.stderr)

    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["FONTCONFIG_FILE"] = os.path.join(a.source, "tests", "fonts.conf")
    # Per process: the case's own budget plus room for loading the text before it.
    limits = {"B1": CASE_LIMIT_S, "B2": CASE_LIMIT_S + 30, "B2L": CASE_LIMIT_S + 30, "B3": 2 * CASE_LIMIT_S + 30,
              "B4": CASE_LIMIT_S + 40, "B5": CASE_LIMIT_S + 30, "B6": CASE_LIMIT_S + 30, "B7": CASE_LIMIT_S + 10,
              "B8": CASE_LIMIT_S + 30, "B9": CASE_LIMIT_S + 240, "B10": 3 * CASE_LIMIT_S + 60}
    results, notes = {}, []
    runs = sorted({r[1] for r in chosen}, key=lambda x: (x[0], x[1]))
    # A rate case is short enough to run several times: the programs take turns, each run
    # in a fresh process, and the median run stands, so that a moment of load on a shared
    # machine does not decide the row.
    repeated = {}
    for rep in range(RATE_REPEATS):
        for name, title, exe in programs:
            for case, inp in runs:
                if not (case.startswith("B2") or case == "B8"):
                    continue
                res = run(exe, case, paths[inp], limits[case], env)
                repeated.setdefault((name, case, inp), []).append(res)
    rounds = {key: list(all_runs) for key, all_runs in repeated.items()}
    for key, all_runs in repeated.items():
        good = [r for r in all_runs if r[2] is None and not r[3] and isinstance(r[0].get("mb_per_s", ("n/a",))[0], float)]
        if good:
            good.sort(key=lambda r: r[0]["mb_per_s"][0])
            repeated[key] = good[len(good) // 2]
        else:
            repeated[key] = all_runs[-1]
    for name, title, exe in programs:
        for case, inp in runs:
            t0 = time.monotonic()
            res = repeated.get((name, case, inp))
            if res is None and case == "B9":
                res = run_watched(exe, case, paths[inp], limits[case], env, "time_ms", CASE_LIMIT_S, RSS_LIMIT)
            elif res is None:
                res = run(exe, case, paths[inp], limits[case], env)
                if name == "library":
                    rounds[(name, case, inp)] = [res] + [run(exe, case, paths[inp], limits[case], env)
                                                         for _ in range(LIBRARY_ROUNDS - 1)]
            results[(name, case, inp)] = res
            state = "stopped" if res[2] is not None else ("failed: " + res[3]) if res[3] else "done"
            print("  %-22s %s %-8s %6.1f s  %s" % (title, case, inp, time.monotonic() - t0, state), file=sys.stderr)
            for n in res[1]:
                if n not in notes:
                    notes.append(n)
            if res[2] is not None:
                notes.append("%s, %s on %s: stopped after %.0f s" % (title, case, inp, res[2]))
            if res[3]:
                notes.append("%s, %s on %s: %s" % (title, case, inp, res[3]))

    peers = [p for p in programs if p[0] != "library"]
    head = ["Case", "KestoMemo"]
    for _, title, _ in peers:
        head += [title, "ratio"]
    table = [head, ["---"] * len(head)]
    for label, (case, inp), key, kind in chosen:
        # A key pair names the library's figure and the peers' (None: the peers have none).
        lib_key, peer_key = key if isinstance(key, tuple) else (key, key)
        lib_text, lib_v = library_cell(rounds.get(("library", case, inp)) or [results[("library", case, inp)]],
                                       lib_key, kind) \
            if programs and programs[0][0] == "library" else ("–", None)
        line = [label, lib_text]
        for name, _, _ in peers:
            if peer_key is None:
                line += ["–", "–"]
                continue
            t, v = cell(results[(name, case, inp)], peer_key, kind)
            line += [t, ratio(lib_v, v, kind)]
        table.append(line)
    text = "\n".join("| " + " | ".join(r) + " |" for r in table)
    legend = ("ratio: how many times better KestoMemo's figure is than the peer's (above 1: KestoMemo is "
              "better; B3 and B4 typing compare medians). A number in brackets after a B3/B4 figure is the "
              "count of keystrokes measured when the time budget allowed fewer than 10. KestoMemo's figure is "
              "the median of its rounds (%d for B2 and B8, %d for the others, one for B9), the lowest and "
              "highest round in brackets; for typing, of the rounds' medians." % (RATE_REPEATS, LIBRARY_ROUNDS))
    print()
    print(text)
    print()
    print(legend)
    for n in notes:
        print("- " + n)
    mach = machine()
    print("\nMachine: " + mach)
    vers = versions()
    if vers:
        print("Packages: " + vers)
        mach += "; packages: " + vers

    if a.readme:
        write_readme(a.readme, text, legend, notes, mach)
    return 0


def kept_sections(path):
    """The sections of the README after the last run's that other scripts write (printing,
    export): every "## " section but the last run's, kept as they are."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return ""
    parts = re.split(r"(?m)^(?=## )", text)[1:]
    return "".join("\n" + p.rstrip() + "\n" for p in parts if not p.startswith("## Last run"))


def write_readme(path, table, legend, notes, mach):
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    body = README_HEAD + "\n## Last run\n\n%s, on %s.\n\n%s\n\n%s\n" % (stamp, mach, table, legend)
    if notes:
        body += "\n" + "\n".join("- " + n for n in notes) + "\n"
    body += kept_sections(path)
    with open(path, "w") as f:
        f.write(body)


README_HEAD = """# Benchmarks

Two kinds of programs live here:

- Google Benchmark programs, one per `.cpp` file in this folder (`bench_<name>`), for the
  library's own figures: store, navigator, layout, highlighting, load and save, controls.
  `compare_library.cpp` is the one plain program among them: the library's side of the
  comparison below.
- The side-by-side comparison: `scripts/bench` installs the peer components from Debian
  packages (QScintilla for Qt 6, the KDE text editor part, which Debian 12 builds on Qt 5
  only, and Qt's own `QPlainTextEdit`, already there with qt6-base-dev), configures a Release
  build with `KESTO_BUILD_PEER_BENCH=ON`, and runs `bench/harness/compare.py`. That script
  generates the inputs, runs `bench_compare_library` (`compare_library.cpp`) and the peer
  programs of `peers/` on the same inputs in the same run, one process per case, and prints
  the table below. The test command never builds or needs the peers.

`bench_collapse_bench` folds the 100 MB C++ text with every brace block that spans paragraphs
made a static collapsible block: fold all and unfold all, each with a repaint of the window, and
a keystroke with a repaint in the first paragraph of a folded block at 0 %, 50 % and 100 % of the
text; B10 below folds the way kestoedit does, side by side with the peers.
`bench_caret_keys_bench` times the caret movement keys (Down, Page Down, Ctrl+End, End,
Ctrl+Right) on about 100 MB of generated lines in a shown window, each key with a synchronous
repaint, at 0 %, 50 % and 100 % of the text.

Inputs, generated at run time: 10 MB, 100 MB and (for B9 only) 1 GB of the C++ headers under
`/usr/include/c++/12` (concatenated in name order, repeated until the size is reached; 100 MB is
about 3 million lines, 1 GB about 31 million), and one 8 MB paragraph of minified JSON-like records
(the same bytes on every run). They are kept under the build folder and reused by later runs.
Every program runs under `QT_QPA_PLATFORM=offscreen` with `tests/fonts.conf`, in a window with a
text area 1,000 pixels wide and 700 high, Liberation Sans at 13 pixels.

Cases:

- B1: from reading the 100 MB file to the end of the first synchronous repaint; peak memory is
  the peak resident size (`VmHWM`) above what the shown, empty window used.
- B2: highlighting the 10 MB text from scratch to its last line. QScintilla: its C++ lexer,
  `SCI_COLOURISE` over the whole text. QPlainTextEdit: a `QSyntaxHighlighter` with a C-like rule
  set (keywords, line and block comments, string and character literals), `rehighlight()`.
  KTextEditor: its C++ mode set on the loaded text (the part then highlights every line).
  KestoMemo: the same keywords and start-stop keys in the control's lists, parsed by its engine
  over the whole store; and, in the row "through TCPPHighlighter", the same text highlighted by
  the C++ highlighter component with the control's own lists empty, set beside the same peer
  figures. The row after it times typing "/*" at the very top of the text (which makes all of it
  a comment) with a synchronous repaint, through the C++ highlighter; the peers have no figure
  there. The rows "of Object Pascal", "of SQL" and "of HTML" highlight 10 MB made of the sample
  file of each highlighter's tests, repeated: KestoMemo through the named component, QScintilla
  through its Pascal, SQL and HTML lexers; the other peers have no figure there. Each program
  runs B2 five times, in fresh processes taking turns with the others; the median run is shown. B1, B3 and B4 run without highlighting in every program.
- B3: one character inserted at the caret at 0 %, 50 % and 100 % of the 10 MB and 100 MB texts,
  each followed by a synchronous repaint of the window (median and 99th percentile of up to 41
  keystrokes, at most 15 s per position). What a component queues for later runs between
  keystrokes, untimed. Then, at the same place, Return (a line break typed, one line more)
  and Backspace at the start of a line (the break deleted, two lines joined), which takes back
  the breaks the Returns made; each with a synchronous repaint, measured the same way.
  KestoMemo: `SetSelTextBuf` of CR LF and the Backspace key (`WM_KEYDOWN` with `VK_BACK`);
  QScintilla: `SCI_ADDTEXT` of LF and `SCI_DELETEBACK`; QPlainTextEdit: `insertPlainText` of
  LF and `QTextCursor::deletePreviousChar`; KTextEditor: `View::insertText` of LF and
  `Document::removeText` of the character or break before the cursor. KestoMemo scrolls
  without its animation (`ScrollTime` 0), as the peers do.
- B4: the 8 MB paragraph with word wrap at 1,000 pixels: load to first paint, then typing at
  its end, each keystroke with a synchronous repaint.
- B5: in the 10 MB text every whole word `const` becomes `constexpr` as one undoable step
  (replacements made from the end of the text towards its start), then one undo and one redo
  of that step, each followed by a synchronous repaint; time and peak resident memory above
  what was in use before the step. KestoMemo: `SetSelTextBuf` for each word inside one
  `BeginUpdate`/`EndUpdate` (limits of the history lifted), `Undo`, `Redo`. QScintilla:
  `SCI_REPLACETARGET` for each word between `SCI_BEGINUNDOACTION` and `SCI_ENDUNDOACTION`,
  `SCI_UNDO`, `SCI_REDO`. QPlainTextEdit: one `QTextCursor` edit block, the document's
  `undo()` and `redo()`. KTextEditor does not take part. The library also prints the size of
  its history against the size of the replaced text.
- B6: every occurrence of "const" in the 100 MB text, one search call per match from the
  start: any case with whole words, then match case; and one match-case search for a word the
  text does not hold (the pure scanning rate). KestoMemo: `FindTxt` in a loop on the control
  without a window; QScintilla: `SCI_SEARCHINTARGET` in a loop; QPlainTextEdit:
  `QTextDocument::find` in a loop. Counts differ where the components' word characters differ.
- B7: Replace All of "const" by "CONSTANT" (any case, whole words) in the 10 MB text as one undo
  step. KestoMemo: the replace action's step (`ksReplaceText`); QScintilla:
  `SCI_SEARCHINTARGET` and `SCI_REPLACETARGET` in one undo action; QPlainTextEdit:
  `QTextDocument::find` and `insertText` in one edit block.
- B8: ten regular expressions (identifiers, calls, macros, numbers, string and character
  literals, included headers; bench/harness/Figures.h) over the whole 10 MB text, from scratch,
  every match laid or formatted on its own. KestoMemo: `TRegExHighlighter` with the patterns
  as its keywords, `DoDynParse` over the store. QPlainTextEdit: a `QSyntaxHighlighter` running
  the same patterns through `QRegularExpression::globalMatch`, `rehighlight()`. The others have
  no highlighter of their own patterns and do not take part. Run five times like B2.

- B9: the 1 GB text: B1 (load to first paint, peak memory, also per byte of the file), then B3
  (a character, Return and Backspace at 0 %, 50 % and 100 %), in one process per program; the row
  "load 10 MB" is B1 on the 10 MB text, so that the growth from 10 MB to 100 MB to 1 GB is seen. A
  program that has not painted the text after 60 s is stopped ("> 60 s"), one whose resident
  memory passes 8 GB too ("> 8 GB"). KestoMemo runs B9 once.
- B10: folding the 100 MB text. KestoMemo: every `{ }` block and block comment collapsible,
  as kestoedit folds C-like sources (the C++ highlighter with its brace sub-highlighter), the
  whole text parsed first, untimed; `CollapseAll` of the outermost blocks, `ExpandAll`, and
  `CollapseAll` of every level (kestoedit's View > Fold all), each followed by a synchronous
  repaint. QScintilla: its C++ lexer with fold=1, fold.comment=1, fold.compact=0 and
  fold.preprocessor=0, the whole text lexed first; `SCI_FOLDALL` contracting (it folds the
  top-level folds) and expanding. KTextEditor: its C++ mode, highlighted to the end first; the
  view's "Fold Toplevel Nodes" and "Unfold Toplevel Nodes" actions (the part has no folding
  interface; its folds include preprocessor conditionals). QPlainTextEdit has no folding.
  Then keystrokes, each with a synchronous repaint, inside the first word of the first line
  of a folded block near 0 %, 50 % and 100 % of the folded text (KTextEditor: no way to find
  a folded block through its interface).

Each case runs in a process of its own; a case that takes more than 60 s is stopped and shown as
"> 60 s" (a ratio against such a figure is a lower bound). KestoMemo runs every case three times
(B2 and B8 five times, taking turns with the peers) and shows the median with the lowest and
highest round beside it, so that an unsteady figure is seen. Every program checks that its
repaints really painted (paint events delivered to the peer's widgets, lines copied to the
control's window) and says so under the table when one did not. The library's B1, B3 and B4 go
through `TKestoMemo` in a shown window (update mode on need, word wrap off except in B4),
inserting with `SetSelTextBuf` and repainting with `Repaint()`. The KDE text editor part gives
no access to its text area, so its window is sized like the others (1,040 pixels) and its text
area is about 1,000 pixels wide rather than exactly.
"""

if __name__ == "__main__":
    sys.exit(main())
