#!/usr/bin/env python3
"""Writes docs/performance.md from the page's templates and one run's measurements.

performance_page.sh measures; this fills the templates in (tools/measure/page/*.md.in, in the
order of their names, so a new section is a new file). A template is Markdown with placeholders:

  {{bench NAME [cpu|real|COUNTER] [ns|us|ms|s]}}  the median over the repetitions of benchmark
                                                  NAME (its full name as --benchmark_list_tests
                                                  prints it): CPU time unless told, in the
                                                  benchmark's own unit unless told
  {{app SCREEN FIELD AUDIO}}   app_figures.sh: SCREEN menu, play or trip (the round trip), FIELD
                               first, rss, hwm, ticks, cpu, wake or peak, AUDIO none or dummy;
                               the median with the range of the runs
  {{threads SCREEN GROUP FIELD AUDIO}}  app_figures.sh's still screen split by thread: SCREEN menu
                               or play, GROUP main (the frame loop), audio (SDL's audio thread)
                               or other, FIELD cpu (ms per 10 s) or wake (wakeups/s)
  {{keys KEY}}                 the time from KEY to the first changed picture (tests/e2e/keys.sh)
  {{meta FIELD}}               date, machine, cpu, cores, memory, system, sdl, load_before,
                               load_after, command, bench_repetitions, app_runs, keys_runs
  {{verdict_layouts}}          the layouts whose verdicts take longest, a table
  {{peers}}                    the side-by-side table, or what to give to get one

Any figure placeholder may end in "| < 4 ms" (or <=, ≤): it then fills two table cells, the
figure and the goal with "met" or "not met", so the prose cannot claim a goal the run missed.
A figure the run did not measure is an error, unless --quick (then it reads "not run").
"""

import argparse
import glob
import json
import os
import re
import statistics
import sys

PLACEHOLDER = re.compile(r"\{\{(.*?)\}\}")
TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "µs": 1e-6, "ms": 1e-3, "s": 1.0}
NOT_RUN = "not run"


class Missing(Exception):
    pass


class Figure:
    """A number with its unit as written, so that a goal can be compared in the same unit."""

    def __init__(self, value, unit, text):
        self.value = value
        self.unit = unit
        self.text = text


def number(x):
    """Three significant digits, no exponent: 0.42, 26, 1.11, 138, 2485."""
    if x == 0:
        return "0"
    magnitude = abs(x)
    if magnitude >= 100:
        return f"{x:.0f}"
    if magnitude >= 10:
        return f"{x:.1f}".rstrip("0").rstrip(".")
    if magnitude >= 1:
        return f"{x:.2f}".rstrip("0").rstrip(".")
    return f"{x:.3g}"


def spread(values, unit, digits=number):
    mid = statistics.median(values)
    text = f"{digits(mid)} {unit}".rstrip()
    lo, hi = min(values), max(values)
    # the range only where the runs differ by more than the noise of a shared machine
    if len(values) > 1 and digits(lo) != digits(hi) and hi - lo > 0.05 * abs(mid):
        text += f" ({digits(lo)}–{digits(hi)})"
    return Figure(mid, unit, text)


# ---------------------------------------------------------------- the run's measurements


def read_bench(path):
    """Benchmark name -> list of its repetitions (Google Benchmark's JSON, iterations only)."""
    runs = {}
    if not os.path.exists(path):
        return runs
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        runs.setdefault(b.get("run_name", b["name"]), []).append(b)
    return runs


THREAD_GROUPS = ("main", "audio", "other")


def read_app(path):
    """app_figures.sh's raw lines: (screen, field) -> values."""
    fields = ["first", "rss", "hwm", "ticks", "cpu", "wake"]
    out = {}
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "trip" and len(parts) == 3:
                out.setdefault(("trip", "peak"), []).append(float(parts[2]))
            elif parts[0] == "threads" and len(parts) == 9:
                for i, group in enumerate(THREAD_GROUPS):
                    out.setdefault(("threads", parts[1], group, "cpu"), []).append(float(parts[3 + 2 * i]))
                    out.setdefault(("threads", parts[1], group, "wake"), []).append(float(parts[4 + 2 * i]))
            elif len(parts) == 2 + len(fields):
                for name, value in zip(fields, parts[2:]):
                    out.setdefault((parts[0], name), []).append(float(value))
    return out


def read_keys(path):
    out = {}
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"key (\S+): (\d+) ms", line)
            if m:
                out.setdefault(m.group(1), []).append(float(m.group(2)))
    return out


def read_meta(path):
    meta = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    meta[key] = value
    return meta


def machine():
    cpu, mhz = "unknown CPU", None
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name") and cpu == "unknown CPU":
                    cpu = line.split(":", 1)[1].strip()
                elif line.startswith("cpu MHz") and mhz is None:
                    mhz = float(line.split(":", 1)[1])
    except OSError:
        pass
    memory = "?"
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = f"{int(line.split()[1]) / 1024 / 1024:.0f} GB"
                    break
    except OSError:
        pass
    system = "Linux " + os.uname().release
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    system = line.split("=", 1)[1].strip().strip('"') + ", kernel " + os.uname().release
    except OSError:
        pass
    return {
        "cpu": cpu + (f" at {mhz / 1000:.1f} GHz" if mhz else ""),
        "cores": str(len(os.sched_getaffinity(0))),
        "memory": memory,
        "system": system,
    }


class Run:
    def __init__(self, work, quick):
        self.quick = quick
        self.bench = read_bench(os.path.join(work, "bench.json"))
        self.app = {audio: read_app(os.path.join(work, f"app-{audio}.txt")) for audio in ("none", "dummy")}
        self.keys = read_keys(os.path.join(work, "keys.txt"))
        self.meta = read_meta(os.path.join(work, "meta.txt"))
        self.meta.update(machine())
        self.meta["machine"] = f"{self.meta['cores']} cores of {self.meta['cpu']}, {self.meta['memory']} of memory, {self.meta['system']}"
        self.peers_path = os.path.join(work, "peers.txt")
        self.missing = []


# ---------------------------------------------------------------- placeholders


def bench_figure(run, args):
    if not args or len(args) > 3:
        raise ValueError("bench NAME [cpu|real|COUNTER] [unit]")
    name, what, unit = args[0], "cpu", None
    for a in args[1:]:
        if a in TIME_UNITS:
            unit = a
        else:
            what = a
    reps = run.bench.get(name)
    if not reps:
        raise Missing(f"benchmark {name}")
    if what in ("cpu", "real"):
        own = reps[0]["time_unit"]
        unit = unit or own
        scale = TIME_UNITS[own] / TIME_UNITS[unit]
        values = [r[what + "_time"] * scale for r in reps]
        return spread(values, "µs" if unit == "us" else unit)
    if what not in reps[0]:
        raise Missing(f"counter {what} of benchmark {name}")
    # a counter has no unit of its own: one given is what its name says (mean_ms ms)
    return spread([float(r[what]) for r in reps], "µs" if unit == "us" else (unit or ""))


APP_UNITS = {"first": "ms", "rss": "MB", "hwm": "MB", "ticks": "ms", "cpu": "ms", "wake": "wakeups/s", "peak": "MB"}


def app_figure(run, args):
    if len(args) != 3 or args[2] not in run.app or args[1] not in APP_UNITS:
        raise ValueError("app SCREEN FIELD none|dummy")
    screen, field, audio = args
    values = run.app[audio].get((screen, field))
    if not values:
        raise Missing(f"app figure {screen} {field} ({audio})")
    if field in ("rss", "hwm", "peak"):
        # kB to whole megabytes, rounded down as /proc's figures are read
        return spread([v // 1024 for v in values], "MB", lambda x: f"{x:.0f}")
    if field == "wake":
        return spread(values, APP_UNITS[field], lambda x: f"{x:.1f}")
    if field == "cpu":
        return spread(values, APP_UNITS[field], number)
    return spread(values, APP_UNITS[field], lambda x: f"{x:.0f}")


def threads_figure(run, args):
    if len(args) != 4 or args[0] not in ("menu", "play") or args[1] not in THREAD_GROUPS or args[2] not in ("cpu", "wake") or args[3] not in run.app:
        raise ValueError("threads menu|play main|audio|other cpu|wake none|dummy")
    screen, group, field, audio = args
    values = run.app[audio].get(("threads", screen, group, field))
    if not values:
        raise Missing(f"thread figure {screen} {group} {field} ({audio})")
    if field == "wake":
        return spread(values, "wakeups/s", lambda x: f"{x:.1f}")
    return spread(values, "ms", number)


def keys_figure(run, args):
    if len(args) != 1:
        raise ValueError("keys KEY")
    values = run.keys.get(args[0])
    if not values:
        raise Missing(f"key {args[0]}")
    return spread(values, "ms", lambda x: f"{x:.0f}")


def meta_text(run, args):
    if len(args) != 1:
        raise ValueError("meta FIELD")
    if args[0] not in run.meta:
        raise Missing(f"meta {args[0]}")
    return run.meta[args[0]]


GOAL = re.compile(r"^(<=|≤|<)\s*([0-9.]+)\s*(\S*)$")


def goal_cells(figure, goal):
    m = GOAL.match(goal.strip())
    if not m:
        raise ValueError(f"goal '{goal}': want < N unit")
    op, limit, unit = m.group(1), float(m.group(2)), m.group(3)
    value = figure.value
    if unit in TIME_UNITS and figure.unit in TIME_UNITS:
        value = value * TIME_UNITS[figure.unit] / TIME_UNITS[unit]
    elif unit != figure.unit:
        raise ValueError(f"goal '{goal}' in '{unit}', the figure in '{figure.unit}'")
    met = value < limit if op == "<" else value <= limit
    shown = "≤" if op in ("<=", "≤") else "<"
    return f"{figure.text} | {shown} {m.group(2)} {unit}".rstrip() + (": met" if met else ": **not met**")


def verdict_layouts(run, _args):
    """The five layouts whose verdicts take longest at the 99th percentile, and the rest."""
    rows = []
    for name, reps in run.bench.items():
        m = re.match(r"BM_VerdictOnPlayedPositions/shape:(\d+)", name)
        if m:
            r = reps[0]  # one iteration of fixed games: the counters are the same each repetition
            rows.append((float(r["p99_ms"]), int(m.group(1)), int(r["positions"]), float(r["max_ms"])))
    if not rows:
        raise Missing("benchmark BM_VerdictOnPlayedPositions/shape:*")
    rows.sort(reverse=True)
    out = ["| Layout | positions | p99 ms | longest ms |", "|---|---|---|---|"]
    for p99, shape, positions, longest in rows[:5]:
        out.append(f"| Shape{shape} | {positions} | {number(p99)} | {number(longest)} |")
    rest = rows[5:]
    if rest:
        out.append(
            f"| the other {len(rest)} | {sum(r[2] for r in rest)} | each {number(min(r[0] for r in rest))}–"
            f"{number(max(r[0] for r in rest))} | each at most {number(max(r[3] for r in rest))} |"
        )
    return "\n".join(out)


PEER_ROWS = [
    ("t_map", "exec → window mapped", "ms"),
    ("t_drawn", "exec → picture settled", "ms"),
    ("cpu_map", "CPU exec → mapped", "ms"),
    ("cpu_drawn", "CPU exec → picture settled", "ms"),
    ("rss", "resident memory 3 s after the window", "kB"),
    ("hwm", "peak resident memory (VmHWM) then", "kB"),
    ("pss", "proportional memory (Pss) then", "kB"),
    ("threads", "threads", ""),
    ("helpers", "helper processes started", ""),
    ("helper_rss", "their resident memory", "kB"),
    ("idle_cpu", "idle CPU per 10 s", "ms"),
    ("idle_wake", "idle wakeups per second", ""),
    ("new_ms", "new-game key → changed frame", "ms"),
    ("hint_ms", "hint key → changed frame", "ms"),
]
OUR_COLUMNS = ("jade", "jade-menu")


def peers(run, _args):
    """The peers tool's raw rows as a table; the peers themselves are named by their place."""
    if not os.path.exists(run.peers_path):
        why = run.meta.get("peers", "the peers tool was not given")
        return (
            f"Not made in this run: {why}. Give the workplace's peers tool to the page's command "
            "(`--peers PATH` or `JADE_PEERS_TOOL=PATH`) on a machine where it may install the two peer "
            "games, and this section holds the side-by-side table of that run."
        )
    with open(run.peers_path, encoding="utf-8") as f:
        text = f.read()
    cols = re.search(r"^# raw rows: (.*)$", text, re.M)
    if not cols:
        return "Not made in this run: the peers tool printed no rows of figures."
    cols = cols.group(1).split()
    games, values = [], {}
    for m in re.finditer(r"^#   (\S.*)$", text, re.M):
        parts = m.group(1).split()
        if len(parts) != len(cols):
            continue
        row = dict(zip(cols, parts))
        if row["game"] not in games:
            games.append(row["game"])
        for c in cols[2:]:
            if re.fullmatch(r"-?[0-9.]+", row[c]):
                values.setdefault((row["game"], c), []).append(float(row[c]))
    peer_names = {}
    for g in games:
        if g not in OUR_COLUMNS:
            peer_names[g] = "peer " + "ABCDEFGH"[len(peer_names)]
    header = [peer_names.get(g, g) for g in games]
    load = re.search(r"^# load average at start (.*), at end (.*)$", text, re.M)
    when = re.search(r"^# measure-peers\.sh\s+(.*)$", text, re.M)
    runs = max((len(v) for v in values.values()), default=0)
    out = []
    if when:
        out.append(
            f"Run finished {when.group(1).strip()}, {runs} runs per game"
            + (f", load average {load.group(1)} at its start and {load.group(2)} at its end" if load else "")
            + ". Cells are medians with [min–max]."
        )
        out.append("")
    out.append("| Figure | " + " | ".join(header) + " |")
    out.append("|---|" + "---|" * len(header))
    for key, label, unit in PEER_ROWS:
        cells = []
        for g in games:
            v = values.get((g, key))
            if not v:
                cells.append("–")
                continue
            if unit == "kB":
                v = [x / 1024 for x in v]
                fmt, shown = (lambda x: f"{x:.1f}"), "MB"
            elif key == "idle_wake":
                fmt, shown = (lambda x: f"{x:.1f}"), ""
            else:
                fmt, shown = (lambda x: f"{x:.0f}"), unit
            mid = statistics.median(v)
            cell = f"{fmt(mid)} {shown}".rstrip()
            if len(v) > 1 and fmt(min(v)) != fmt(max(v)):
                cell += f" [{fmt(min(v))}–{fmt(max(v))}]"
            cells.append(cell)
        out.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(out)


FIGURES = {"bench": bench_figure, "app": app_figure, "threads": threads_figure, "keys": keys_figure}
BLOCKS = {"meta": meta_text, "verdict_layouts": verdict_layouts, "peers": peers}


def fill(text, run, source):
    def one(m):
        body, goal = m.group(1), None
        if "|" in body:
            body, goal = body.split("|", 1)
        words = body.split()
        if not words or (words[0] not in FIGURES and words[0] not in BLOCKS):
            raise ValueError(f"{source}: unknown placeholder {{{{{m.group(1)}}}}}")
        try:
            if words[0] in BLOCKS:
                if goal is not None:
                    raise ValueError(f"{source}: {words[0]} takes no goal")
                return BLOCKS[words[0]](run, words[1:])
            figure = FIGURES[words[0]](run, words[1:])
            return goal_cells(figure, goal) if goal is not None else figure.text
        except Missing as e:
            run.missing.append(f"{source}: {e}")
            return NOT_RUN + (f" | {goal.strip()}" if goal is not None else "")
        except ValueError as e:
            raise ValueError(f"{source}: {{{{{m.group(1)}}}}}: {e}") from None

    return PLACEHOLDER.sub(one, text)


def templates(folder):
    files = sorted(glob.glob(os.path.join(folder, "*.md.in")))
    if not files:
        raise ValueError(f"no templates (*.md.in) in {folder}")
    return files


def bench_names(folder):
    names = []
    for path in templates(folder):
        with open(path, encoding="utf-8") as f:
            for m in PLACEHOLDER.finditer(f.read()):
                words = m.group(1).split("|")[0].split()
                if words and words[0] == "bench" and len(words) > 1 and words[1] not in names:
                    names.append(words[1])
                if words and words[0] == "verdict_layouts":
                    names.append("BM_VerdictOnPlayedPositions/shape:[0-9]+/iterations:1")
    return names


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="what", required=True)
    f = sub.add_parser("filter", help="the --benchmark_filter that runs every benchmark the templates show")
    f.add_argument("--templates", required=True)
    c = sub.add_parser("unknown", help="the benchmarks the templates name that a list (--benchmark_list_tests) lacks")
    c.add_argument("--templates", required=True)
    c.add_argument("--listed", required=True)
    w = sub.add_parser("write", help="fill the templates in from a run's folder")
    w.add_argument("--templates", required=True)
    w.add_argument("--work", required=True, help="the folder performance_page.sh measured into")
    w.add_argument("--out", required=True)
    w.add_argument("--quick", action="store_true", help="figures that were not measured read 'not run'")
    a = p.parse_args()
    try:
        if a.what == "filter":
            print("^(" + "|".join(n if "[" in n else re.escape(n) for n in bench_names(a.templates)) + ")$")
            return 0
        if a.what == "unknown":
            with open(a.listed, encoding="utf-8") as f:
                listed = f.read().split()
            unknown = [n for n in bench_names(a.templates) if not any(re.fullmatch(n if "[" in n else re.escape(n), x) for x in listed)]
            for n in unknown:
                print(n)
            return 1 if unknown else 0
        run = Run(a.work, a.quick)
        parts = [
            "<!-- Written by tools/measure/performance_page.sh from tools/measure/page/*.md.in: "
            "change those and run it again, do not edit this file. -->"
        ]
        for path in templates(a.templates):
            with open(path, encoding="utf-8") as t:
                parts.append(fill(t.read(), run, os.path.basename(path)).strip("\n"))
    except ValueError as e:
        print(f"performance_page: {e}", file=sys.stderr)
        return 2
    if run.missing and not a.quick:
        print("performance_page: not measured in this run:\n  " + "\n  ".join(run.missing), file=sys.stderr)
        return 1
    tmp = a.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n\n".join(parts) + "\n")
    os.replace(tmp, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
