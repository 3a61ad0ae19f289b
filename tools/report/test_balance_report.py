#!/usr/bin/env python3
"""The balance report on a small fixture of stage lines: the table's numbers, the page's plots,
and that the page stands on its own."""

import contextlib
import io
import json
import re
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no cache folder left in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import balance_report  # noqa: E402


def stage(run, level, base, bases, seconds, start, result="win", earned=(0, 0), spent=(0, 0), deaths=0,
          gunship=0, nuclear=0, lost=0):
    return {"run": run, "seed": run + 1, "level": level, "base": base, "bases": bases, "gameSeconds": seconds,
            "startSeconds": start, "endSeconds": start + seconds,
            "goldEarned": {"Gold_1": earned[0], "Gold_2": earned[1], "ADsGold": 0},
            "goldSpent": {"Gold_1": spent[0], "Gold_2": spent[1], "ADsGold": 0},
            "deaths": deaths, "soldiersLost": lost, "strikesUsed": {"gunship": gunship, "nuclear": nuclear}, "result": result}


# Three runs. Level 1: one base, won by all in 2, 4 and 9 minutes. Level 2: two bases; run 0
# wins both, run 1 wins the first and times out in the second, run 2 never reaches it.
FIXTURE = [
    stage(0, 1, 0, 1, 120, 0, earned=(30, 5), spent=(20, 5), deaths=1, lost=4),
    stage(1, 1, 0, 1, 240, 0, earned=(40, 0), spent=(40, 0)),
    stage(2, 1, 0, 1, 540, 0, earned=(50, 10), spent=(30, 0), deaths=2, gunship=1),
    stage(0, 2, 0, 2, 60, 120, earned=(10, 0), spent=(10, 0), nuclear=1),
    stage(0, 2, 1, 2, 180, 180, earned=(20, 0), spent=(15, 0), deaths=1),
    stage(1, 2, 0, 2, 120, 240, earned=(8, 0), spent=(8, 0)),
    stage(1, 2, 1, 2, 600, 360, result="timeout", earned=(2, 0), spent=(0, 0), deaths=3),
]


class BalanceTable(unittest.TestCase):
    def test_numbers_per_level(self):
        rows = {r["level"]: r for r in balance_report.balance_rows(FIXTURE)}
        one, two = rows[1], rows[2]
        cases = [
            (one, "bases", 1), (one, "runs", 3), (one, "median_min", 4.0), (one, "min_min", 2.0),
            (one, "max_min", 9.0), (one, "median_earned", 40), (one, "median_spent", 30), (one, "deaths", 1.0),
            (one, "win_rate", 1.0), (one, "gunship", 1 / 3), (one, "soldiers_lost", 4 / 3),
            # Only run 0 finished level 2 (1 + 3 minutes); run 1's timeout counts for runs, gold and
            # deaths but not for the minutes.
            (two, "bases", 2), (two, "runs", 2), (two, "median_min", 4.0), (two, "min_min", 4.0),
            (two, "max_min", 4.0), (two, "median_earned", 20), (two, "median_spent", 16.5), (two, "deaths", 2.0),
            (two, "win_rate", 0.5), (two, "nuclear", 0.5),
        ]
        for row, key, want in cases:
            with self.subTest(level=row["level"], key=key):
                self.assertAlmostEqual(row[key], want)

    def test_level_nobody_finished_has_no_minutes(self):
        rows = balance_report.balance_rows([stage(0, 3, 0, 1, 300, 0, result="timeout")])
        self.assertIsNone(rows[0]["median_min"])
        self.assertEqual(rows[0]["win_rate"], 0)
        self.assertIn("| 3 | 1 | 1 | – | – | – |", balance_report.markdown_table(rows))

    def test_markdown_has_a_row_per_level(self):
        text = balance_report.markdown_table(balance_report.balance_rows(FIXTURE))
        lines = text.splitlines()
        self.assertTrue(lines[0].startswith("| level | bases | runs | median min"))
        self.assertEqual(lines[2], "| 1 | 1 | 3 | 4.0 | 2.0 | 9.0 | 40 | 30 | 1.00 | 1.3 | 100% | 0.33 | 0.00 |")
        self.assertTrue(lines[3].startswith("| 2 | 2 | 2 | 4.0 | 4.0 | 4.0 | 20 | 16.5 | 2.00 | 0.0 | 50% |"))
        self.assertNotIn("ad gold", lines[0])


class Page(unittest.TestCase):
    def write(self, lines, runs=None):
        self.dir = tempfile.TemporaryDirectory()
        root = Path(self.dir.name)
        (root / "stages.jsonl").write_text("".join(json.dumps(s) + "\n" for s in lines))
        if runs is not None:
            (root / "runs.jsonl").write_text("".join(json.dumps(r) + "\n" for r in runs))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = balance_report.main(["balance_report.py", str(root)])
        return code, out.getvalue(), root

    def tearDown(self):
        self.dir.cleanup()

    def test_page_has_three_plots_and_points_nowhere(self):
        runs = [{"run": 0, "seed": 1, "status": "reached", "level": 3, "gameSeconds": 360, "exitStatus": 0},
                {"run": 1, "seed": 2, "status": "timeout", "level": 2, "gameSeconds": 960, "exitStatus": 3},
                {"plan": {"levels": [1, 2], "runs": 3, "seed": 1, "minutes": 16}}]
        code, out, root = self.write(FIXTURE, runs)
        self.assertEqual(code, 0)
        self.assertIn("| level |", out)
        text = (root / "index.html").read_text()
        self.assertEqual(text.count("<svg"), 3)
        self.assertIn("levels 1-2, 3 runs", text)
        self.assertIn('class="bad"', text)  # the timed-out run stands out
        self.assertNotRegex(text, r"<script|<link|<img|<iframe")
        # Every reference stays inside the page: no src, href or url() that is not a fragment.
        self.assertEqual(re.findall(r"""(?:src|href)\s*=\s*["'](?!#)[^"']*|url\((?!#)[^)]*""", text), [])
        # Each inlined plot has ids of its own, or one plot's clip paths would cut another.
        ids = re.findall(r'\bid="([^"]+)"', text)
        self.assertEqual(len(ids), len(set(ids)))

    def test_no_stages_still_gives_a_page(self):
        code, out, root = self.write([])
        self.assertEqual(code, 0)
        text = (root / "index.html").read_text()
        self.assertIn("No stages were recorded", text)
        self.assertEqual(text.count("<svg"), 3)

    def test_broken_line_is_named(self):
        self.dir = tempfile.TemporaryDirectory()
        root = Path(self.dir.name)
        (root / "stages.jsonl").write_text(json.dumps(FIXTURE[0]) + "\n{not json\n")
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            code = balance_report.main(["balance_report.py", str(root)])
        self.assertEqual(code, 2)
        self.assertIn("stages.jsonl:2: not JSON", err.getvalue())
        self.assertFalse((root / "index.html").exists())


if __name__ == "__main__":
    balance_report.use_system_python_for_matplotlib()
    unittest.main()
