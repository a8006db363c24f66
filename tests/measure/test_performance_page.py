#!/usr/bin/env python3
"""The performance page's writer (tools/measure/performance_page.py) on small fixtures, and with
--quick-run BUILD ASSETS the whole command in its quick mode, checking the page it writes."""

import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WRITER = os.path.join(ROOT, "tools", "measure", "performance_page.py")
COMMAND = os.path.join(ROOT, "tools", "measure", "performance_page.sh")


def bench_entry(name, cpu, unit="ms", real=None, **counters):
    e = {"name": name, "run_name": name, "run_type": "iteration", "cpu_time": cpu,
         "real_time": cpu if real is None else real, "time_unit": unit}
    e.update(counters)
    return e


# What the peers tool prints: a header, its own table (ignored) and the raw rows the page reads.
PEERS_OUTPUT = """\
# measure-peers.sh  2027-01-03 02:00 UTC
# host: 15 cpus, Some CPU, kernel 6.1
# load average at start 3.10 2.00 1.50, at end 4.20 3.00 2.00

metric | game-x | game-y | jade | jade-menu
# raw rows: game run t_map t_drawn cpu_map cpu_drawn rss hwm pss gl_rss threads helpers helper_rss idle_cpu idle_wake new_ms new_cpu hint_ms hint_cpu
#   game-x 1 510 520 430 430 41062 41062 28672 0 5 8 66867 0.0 0.0 419 100 49 10
#   game-y 1 194 196 170 170 120627 120627 86323 0 9 0 0 10.7 4.0 44 30 196 40
#   jade 1 35 1530 20 260 36864 39117 30413 0 4 0 0 4.6 1.0 15 5 16 4
#   jade 2 31 1500 20 250 37888 39117 30413 0 4 0 0 5.0 2.0 17 5 15 4
#   jade 3 39 1510 20 250 36864 39117 30413 0 4 0 0 4.4 1.0 15 5 17 4
#   jade-menu 1 31 1074 10 150 24678 24678 18329 0 4 0 0 2.5 2.0 NA NA NA NA
"""


class Writer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.templates = os.path.join(self.dir.name, "page")
        self.work = os.path.join(self.dir.name, "work")
        self.out = os.path.join(self.dir.name, "performance.md")
        os.makedirs(self.templates)
        os.makedirs(self.work)
        self.bench([
            bench_entry("BM_Frame/copies:1", 1.0), bench_entry("BM_Frame/copies:1", 3.0),
            bench_entry("BM_Frame/copies:1", 2.0),
            bench_entry("BM_Small", 420.0, unit="ns"),
            bench_entry("BM_Save", 26.0, unit="us", real=480.0, bytes=3131.0),
            {"name": "BM_Frame/copies:1_median", "run_name": "BM_Frame/copies:1", "run_type": "aggregate",
             "aggregate_name": "median", "cpu_time": 99.0, "real_time": 99.0, "time_unit": "ms"},
        ])
        self.write("app-none.txt", "menu 1 61 24900 26000 0 2 0.0\nmenu 2 42 25600 26000 10 3 0.2\n"
                   "menu 3 86 24100 26000 0 1 0.1\n")
        self.write("app-dummy.txt", "trip 1 66560\nthreads menu 1 0.00 0.0 4.61 21.7 0.20 0.1\n"
                   "threads menu 2 0.00 0.0 5.20 21.8 0.00 0.0\nthreads menu 3 0.00 0.0 4.90 21.7 0.10 0.0\n")
        self.write("keys.txt", "key h: 7 ms to the first changed picture\nkey h: 10 ms to the first changed picture\n"
                   "key h: 6 ms to the first changed picture\nkey F1: 26 ms to the first changed picture\n")
        self.write("meta.txt", "date=2027-01-03\nload_before=1.00 2.00 3.00\nload_after=4.00 5.00 6.00\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.work, name), "w", encoding="utf-8") as f:
            f.write(text)

    def bench(self, entries):
        self.write("bench.json", json.dumps({"context": {}, "benchmarks": entries}))

    def template(self, name, text):
        with open(os.path.join(self.templates, name), "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))

    def run_writer(self, *extra):
        return subprocess.run([sys.executable, WRITER, "write", "--templates", self.templates, "--work", self.work,
                               "--out", self.out, *extra], capture_output=True, text=True)

    def page(self, *extra):
        r = self.run_writer(*extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.out, encoding="utf-8") as f:
            return f.read()

    def test_figures_are_medians_of_the_runs_in_the_unit_asked_for(self):
        cases = [
            ("{{bench BM_Frame/copies:1}}", "2 ms (1–3)"),  # the aggregate's 99 is not a run
            ("{{bench BM_Frame/copies:1 us}}", "2000 µs (1000–3000)"),
            ("{{bench BM_Small}}", "420 ns"),
            ("{{bench BM_Small us}}", "0.42 µs"),
            ("{{bench BM_Save real ms}}", "0.48 ms"),
            ("{{bench BM_Save bytes}}", "3131"),
            ("{{app menu first none}}", "61 ms (42–86)"),
            ("{{app menu rss none}}", "24 MB (23–25)"),  # kB to whole MB rounded down: 24.3, 25.0, 23.5
            ("{{app menu wake none}}", "0.1 wakeups/s (0.0–0.2)"),
            ("{{app trip peak dummy}}", "65 MB"),
            ("{{threads menu audio cpu dummy}}", "4.9 ms (4.61–5.2)"),
            ("{{threads menu audio wake dummy}}", "21.7 wakeups/s"),
            ("{{threads menu main cpu dummy}}", "0 ms"),
            ("{{keys h}}", "7 ms (6–10)"),
            ("{{meta load_before}}", "1.00 2.00 3.00"),
        ]
        self.template("10-a.md.in", "\n".join(f"{i}: {c[0]}" for i, c in enumerate(cases)) + "\n")
        lines = self.page().splitlines()
        for i, (placeholder, want) in enumerate(cases):
            with self.subTest(placeholder):
                self.assertIn(f"{i}: {want}", lines)

    def test_a_goal_fills_two_cells_and_says_whether_the_run_met_it(self):
        cases = [
            ("{{bench BM_Frame/copies:1 | < 4 ms}}", "2 ms (1–3) | < 4 ms: met"),
            ("{{bench BM_Frame/copies:1 | < 2 ms}}", "2 ms (1–3) | < 2 ms: **not met**"),
            ("{{bench BM_Frame/copies:1 | <= 2 ms}}", "2 ms (1–3) | ≤ 2 ms: met"),
            ("{{bench BM_Small | < 0.4 µs}}", "420 ns | < 0.4 µs: **not met**"),
            ("{{bench BM_Frame/copies:1 | < 2500 us}}", "2 ms (1–3) | < 2500 us: met"),
            ("{{app menu wake none | ≤ 0 wakeups/s}}", "0.1 wakeups/s (0.0–0.2) | ≤ 0 wakeups/s: **not met**"),
            ("{{keys F1 | < 17 ms}}", "26 ms | < 17 ms: **not met**"),
        ]
        self.template("10-a.md.in", "\n".join(f"| {i} | {c[0]} |" for i, c in enumerate(cases)) + "\n")
        lines = self.page().splitlines()
        for i, (placeholder, want) in enumerate(cases):
            with self.subTest(placeholder):
                self.assertIn(f"| {i} | {want} |", lines)

    def test_sections_come_in_the_order_of_their_file_names(self):
        self.template("20-later.md.in", "## Later\n")
        self.template("05-first.md.in", "# First\n")
        self.template("10-middle.md.in", "## Middle {{bench BM_Small}}\n")
        self.template("notes.md", "## Not a template\n")
        page = self.page()
        self.assertLess(page.index("# First"), page.index("## Middle 420 ns"))
        self.assertLess(page.index("## Middle"), page.index("## Later"))
        self.assertNotIn("Not a template", page)

    def test_a_figure_the_run_lacks_fails_the_page_and_keeps_the_old_one(self):
        with open(self.out, "w", encoding="utf-8") as f:
            f.write("the old page\n")
        self.template("10-a.md.in", "| x | {{bench BM_Renamed | < 4 ms}} |\n{{app play cpu dummy}}\n")
        r = self.run_writer()
        self.assertEqual(r.returncode, 1)
        self.assertIn("BM_Renamed", r.stderr)
        self.assertIn("play cpu", r.stderr)
        with open(self.out, encoding="utf-8") as f:
            self.assertEqual(f.read(), "the old page\n")
        # The quick check measures little: the rest reads "not run", the table keeps its cells.
        self.assertIn("| x | not run | < 4 ms |", self.page("--quick"))

    def test_a_mistaken_placeholder_is_an_error_even_when_quick(self):
        for bad in ["{{bnech BM_Small}}", "{{app menu first loud}}", "{{bench BM_Small | about 4 ms}}",
                    "{{bench BM_Small | < 4 MB}}", "{{peers | < 2}}"]:
            with self.subTest(bad):
                self.template("10-a.md.in", bad + "\n")
                r = self.run_writer("--quick")
                self.assertEqual(r.returncode, 2, r.stderr)

    def test_the_benchmark_filter_is_what_the_templates_show(self):
        self.template("10-a.md.in", "{{bench BM_Frame/copies:1}} {{bench BM_Small | < 1 ms}} {{bench BM_Frame/copies:1 real}}\n")
        self.template("20-b.md.in", "{{verdict_layouts}}\n")
        r = subprocess.run([sys.executable, WRITER, "filter", "--templates", self.templates],
                           capture_output=True, text=True, check=True)
        pattern = re.compile(r.stdout.strip())
        for name in ["BM_Frame/copies:1", "BM_Small", "BM_VerdictOnPlayedPositions/shape:12/iterations:1"]:
            self.assertTrue(pattern.search(name), name)
        for name in ["BM_Frame/copies:10", "BM_SmallX", "BM_Frame/copies:0", "BM_VerdictOnPlayedPositionsAllLayouts"]:
            self.assertFalse(pattern.search(name), name)

    def test_benchmarks_the_templates_name_but_the_program_lacks_are_named_before_the_run(self):
        self.template("10-a.md.in", "{{bench BM_Frame/copies:1}} {{bench BM_Gone}}\n{{verdict_layouts}}\n")
        listed = os.path.join(self.dir.name, "listed.txt")
        with open(listed, "w", encoding="utf-8") as f:
            f.write("BM_Frame/copies:1\nBM_Frame/copies:10\nBM_VerdictOnPlayedPositions/shape:0/iterations:1\n")
        r = subprocess.run([sys.executable, WRITER, "unknown", "--templates", self.templates, "--listed", listed],
                           capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (1, "BM_Gone\n"))

    def test_the_peers_table_names_the_peers_by_their_place_and_gives_megabytes(self):
        self.write("peers.txt", PEERS_OUTPUT)
        self.template("80-peers.md.in", "{{peers}}\n")
        page = self.page()
        self.assertIn("| Figure | peer A | peer B | jade | jade-menu |", page)
        self.assertNotIn("game-x", page)
        self.assertNotIn("game-y", page)
        self.assertIn("| exec → window mapped | 510 ms | 194 ms | 35 ms [31–39] | 31 ms |", page)
        self.assertIn("| resident memory 3 s after the window | 40.1 MB | 117.8 MB | 36.0 MB [36.0–37.0] | 24.1 MB |", page)
        self.assertIn("| hint key → changed frame | 49 ms | 196 ms | 16 ms [15–17] | – |", page)
        self.assertIn("Run finished 2027-01-03 02:00 UTC, 3 runs per game, load average 3.10 2.00 1.50 at its start", page)

    def test_without_the_peers_tool_the_page_says_why_and_how_to_get_the_table(self):
        self.write("meta.txt", "peers=no peers tool was given\n")
        self.template("80-peers.md.in", "{{peers}}\n")
        page = self.page()
        self.assertIn("Not made in this run: no peers tool was given.", page)
        self.assertIn("--peers PATH", page)

    def test_the_slowest_layouts_lead_the_verdict_table(self):
        entries = [bench_entry(f"BM_VerdictOnPlayedPositions/shape:{s}/iterations:1", 0.001,
                               positions=100.0 + s, p99_ms=p99, max_ms=p99 * 2)
                   for s, p99 in enumerate([0.3, 6.4, 0.1, 7.4, 0.2, 5.3, 0.25, 0.4])]
        self.bench(entries)
        self.template("40-v.md.in", "{{verdict_layouts}}\n")
        rows = [line for line in self.page().splitlines() if line.startswith("| Shape") or line.startswith("| the other")]
        self.assertEqual([r.split(" | ")[0] for r in rows], ["| Shape3", "| Shape1", "| Shape5", "| Shape7", "| Shape0", "| the other 3"])
        self.assertEqual(rows[-1], "| the other 3 | 312 | each 0.1–0.25 | each at most 0.5 |")


def check_page(test, text):
    """What every page the command writes must hold, whatever was measured."""
    test.assertNotIn("{{", text)
    test.assertRegex(text, r"This run: \d{4}-\d\d-\d\d \d\d:\d\d UTC to \d{4}-\d\d-\d\d \d\d:\d\d UTC")
    test.assertRegex(text, r"The machine: \d+ cores of .+, \d+ GB of memory")
    test.assertRegex(text, r"Load average \(1, 5, 15 min\): [0-9.]+ [0-9.]+ [0-9.]+ before the run, [0-9.]+ [0-9.]+ [0-9.]+ after it")
    # Every table row has as many cells as its table's header: a goal fills two.
    header = None
    for n, line in enumerate(text.splitlines(), 1):
        if not line.startswith("|"):
            header = None
            continue
        cells = line.strip().strip("|").count("|") + 1
        if header is None:
            header = cells
        else:
            test.assertEqual(cells, header, f"line {n}: {line}")


class QuickRun(unittest.TestCase):
    build = assets = None

    def test_the_quick_run_writes_a_well_formed_page(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "performance.md")
            env = dict(os.environ)
            env.pop("JADE_PEERS_TOOL", None)
            r = subprocess.run(["bash", COMMAND, "--quick", "--build", self.build, "--assets", self.assets,
                                "--out", out], capture_output=True, text=True, env=env, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, encoding="utf-8") as f:
                text = f.read()
        check_page(self, text)
        # The one benchmark and the one short app run are in; the peers are not.
        self.assertRegex(text, r"\(`BM_CompareEqualDrawLists`\) \| [0-9.]+ (ns|µs) \|")
        self.assertRegex(text, r"main-menu frame, no sound card \| \d+ ms \| < 60 ms: (met|\*\*not met\*\*) \|")
        self.assertIn("Not made in this run: the quick check runs no peers.", text)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--quick-run":
        QuickRun.build, QuickRun.assets = sys.argv[2], sys.argv[3]
        suite = unittest.TestLoader().loadTestsFromTestCase(QuickRun)
    else:
        suite = unittest.TestLoader().loadTestsFromTestCase(Writer)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
