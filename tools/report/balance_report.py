#!/usr/bin/env python3
"""The balance report of a simulation: reads DIR/stages.jsonl (and DIR/runs.jsonl when there is
one), writes DIR/index.html, one self-contained page (plots inlined as SVG, no scripts, nothing
fetched), and prints the balance table as Markdown.

    python3 tools/report/balance_report.py DIR

Gold in the table and the gold curve is the carried gold (Gold_1 + Gold_2); ad gold is a
separate balance and gets its own column only when some run earned or spent any.
Exit status: 0 written; 2 unreadable input; 3 matplotlib missing (the table is still printed).
"""

import html
import importlib.util
import io
import json
import os
import re
import statistics
import sys
from collections import defaultdict
from pathlib import Path

CARRIED = ("Gold_1", "Gold_2")


def read_lines(path):
    """JSON objects, one a line; blank lines skipped, a broken line is an error naming its place."""
    out = []
    with open(path, encoding="utf-8") as f:
        for n, text in enumerate(f, 1):
            text = text.strip()
            if not text:
                continue
            try:
                value = json.loads(text)
            except json.JSONDecodeError as e:
                raise ValueError(f"{path}:{n}: not JSON: {e.msg}") from None
            if not isinstance(value, dict):
                raise ValueError(f"{path}:{n}: not a JSON object")
            out.append(value)
    return out


def carried(gold):
    return sum(int((gold or {}).get(k, 0)) for k in CARRIED)


def strikes(stage):
    s = stage.get("strikesUsed") or {}
    return int(s.get("gunship", 0)), int(s.get("nuclear", 0))


def level_runs(stages):
    """{level: {run: [stages of that run at that level, by base]}}"""
    by_level = defaultdict(lambda: defaultdict(list))
    for s in stages:
        by_level[int(s["level"])][s.get("run", 0)].append(s)
    for runs in by_level.values():
        for lst in runs.values():
            lst.sort(key=lambda s: (s.get("startSeconds", 0), s.get("base", 0)))
    return by_level


def won_level(run_stages):
    """The run won the level's last base."""
    bases = max(int(s.get("bases", 0)) for s in run_stages)
    wins = {int(s.get("base", 0)) for s in run_stages if s.get("result") == "win"}
    return bool(wins) and (bases <= 0 or (bases - 1) in wins)


def median(values):
    return statistics.median(values) if values else None


def balance_rows(stages):
    """One row per level, in level order."""
    rows = []
    ad_gold = any((s.get("goldEarned") or {}).get("ADsGold", 0) or (s.get("goldSpent") or {}).get("ADsGold", 0)
                  for s in stages)
    for level, runs in sorted(level_runs(stages).items()):
        minutes, earned, spent, deaths, lost, gunship, nuclear, ads = [], [], [], [], [], [], [], []
        wins = 0
        bases = 0
        for lst in runs.values():
            bases = max(bases, max(int(s.get("bases", 0)) for s in lst), len({s.get("base") for s in lst}))
            won = won_level(lst)
            wins += won
            if won:  # the time a level takes is only known for a run that finished it
                minutes.append(sum(float(s.get("gameSeconds", 0)) for s in lst) / 60.0)
            earned.append(sum(carried(s.get("goldEarned")) for s in lst))
            spent.append(sum(carried(s.get("goldSpent")) for s in lst))
            deaths.append(sum(int(s.get("deaths", 0)) for s in lst))
            lost.append(sum(int(s.get("soldiersLost", 0)) for s in lst))
            g = [strikes(s) for s in lst]
            gunship.append(sum(x for x, _ in g))
            nuclear.append(sum(y for _, y in g))
            ads.append(sum(int((s.get("goldSpent") or {}).get("ADsGold", 0)) for s in lst))
        row = {
            "level": level,
            "bases": bases,
            "runs": len(runs),
            "median_min": median(minutes),
            "min_min": min(minutes) if minutes else None,
            "max_min": max(minutes) if minutes else None,
            "median_earned": median(earned),
            "median_spent": median(spent),
            "deaths": sum(deaths) / len(deaths),
            "soldiers_lost": sum(lost) / len(lost),
            "win_rate": wins / len(runs),
            "gunship": sum(gunship) / len(gunship),
            "nuclear": sum(nuclear) / len(nuclear),
        }
        if ad_gold:
            row["median_ads_spent"] = median(ads)
        rows.append(row)
    return rows


COLUMNS = [
    ("level", "level", "{}"),
    ("bases", "bases", "{}"),
    ("runs", "runs", "{}"),
    ("median_min", "median min", "{:.1f}"),
    ("min_min", "min min", "{:.1f}"),
    ("max_min", "max min", "{:.1f}"),
    ("median_earned", "median gold earned", "{:g}"),
    ("median_spent", "median gold spent", "{:g}"),
    ("deaths", "deaths per run", "{:.2f}"),
    ("soldiers_lost", "soldiers lost per run", "{:.1f}"),
    ("win_rate", "win rate", "{:.0%}"),
    ("gunship", "gunship per run", "{:.2f}"),
    ("nuclear", "nuclear per run", "{:.2f}"),
    ("median_ads_spent", "median ad gold spent", "{:g}"),
]


def cell(row, key, fmt):
    value = row.get(key)
    return "–" if value is None else fmt.format(value)


def table_columns(rows):
    return [c for c in COLUMNS if c[0] != "median_ads_spent" or any("median_ads_spent" in r for r in rows)]


def markdown_table(rows):
    cols = table_columns(rows)
    lines = ["| " + " | ".join(title for _, title, _ in cols) + " |",
             "|" + "|".join("---:" for _ in cols) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(cell(r, k, f) for k, _, f in cols) + " |")
    return "\n".join(lines)


def html_table(rows):
    cols = table_columns(rows)
    head = "".join(f"<th>{html.escape(t)}</th>" for _, t, _ in cols)
    body = "".join("<tr>" + "".join(f"<td>{html.escape(cell(r, k, f))}</td>" for k, _, f in cols) + "</tr>"
                   for r in rows)
    return f"<table><thead><tr>{head}</tr></thead><tbody>{body}</tbody></table>"


# ---------------------------------------------------------------- plots


def svg_of(fig, salt):
    import matplotlib.pyplot as plt
    from matplotlib import rcParams
    # Ids inside one SVG are hashed; a salt per figure keeps two inlined plots from sharing one.
    rcParams["svg.hashsalt"] = salt
    buf = io.StringIO()
    fig.savefig(buf, format="svg", bbox_inches="tight", metadata={"Date": None})
    plt.close(fig)
    text = buf.getvalue()
    text = text[text.index("<svg"):]
    # The metadata block names schema addresses; the page must not point anywhere.
    text = re.sub(r"<metadata>.*?</metadata>", "", text, flags=re.S)
    # Ids are per SVG file, but one page holds all plots: prefix each plot's ids and the
    # references to them, or one plot's clip paths and markers would be found in another.
    text = re.sub(r'\bid="([^"]+)"', lambda m: f'id="{salt}-{m.group(1)}"', text)
    text = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{salt}-{m.group(1)}"', text)
    return re.sub(r"url\(#([^)]+)\)", lambda m: f"url(#{salt}-{m.group(1)})", text)


def stage_order(stages):
    keys = sorted({(int(s["level"]), int(s.get("base", 0))) for s in stages})
    return keys


def plot_minutes(stages):
    import matplotlib.pyplot as plt
    keys = stage_order(stages)
    data = [[float(s["gameSeconds"]) / 60 for s in stages
             if (int(s["level"]), int(s.get("base", 0))) == k and s.get("result") == "win"] for k in keys]
    fig, ax = plt.subplots(figsize=(max(6, 0.35 * len(keys) + 2), 4))
    if keys:
        ax.boxplot([d if d else [float("nan")] for d in data], positions=range(len(keys)), widths=0.6,
                   showfliers=False)
        for i, d in enumerate(data):
            ax.plot([i] * len(d), d, "o", color="tab:blue", alpha=0.5, markersize=3)
        ax.set_xticks(range(len(keys)))
        ax.set_xticklabels([f"{lv}.{b + 1}" for lv, b in keys], rotation=90, fontsize=7)
    ax.set_xlabel("stage (level.base)")
    ax.set_ylabel("game minutes to win")
    ax.set_title("Minutes per stage, across runs")
    ax.grid(axis="y", alpha=0.3)
    return fig


def plot_gold(stages):
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 4))
    by_run = defaultdict(list)
    for s in stages:
        by_run[s.get("run", 0)].append(s)
    colors = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for n, (run, lst) in enumerate(sorted(by_run.items(), key=lambda kv: str(kv[0]))):
        lst.sort(key=lambda s: s.get("startSeconds", 0))
        t = [float(lst[0].get("startSeconds", 0)) / 60]
        earned, spent = [0], [0]
        for s in lst:
            t.append(float(s.get("endSeconds", 0)) / 60)
            earned.append(earned[-1] + carried(s.get("goldEarned")))
            spent.append(spent[-1] + carried(s.get("goldSpent")))
        c = colors[n % len(colors)]
        ax.plot(t, earned, "-", color=c, label=f"run {run} earned")
        ax.plot(t, spent, "--", color=c, label=f"run {run} spent")
    ax.set_xlabel("game minutes of the run")
    ax.set_ylabel("gold (cumulative, carried kinds)")
    ax.set_title("Gold earned (solid) and spent (dashed), per run")
    ax.grid(alpha=0.3)
    if by_run and len(by_run) <= 8:
        ax.legend(fontsize=7, ncol=2)
    return fig


def plot_deaths(stages):
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 3.5))
    levels = level_runs(stages)
    xs = sorted(levels)
    per_run = [[sum(int(s.get("deaths", 0)) for s in lst) for lst in levels[lv].values()] for lv in xs]
    ax.bar(xs, [sum(d) / len(d) for d in per_run], color="tab:red", alpha=0.6, label="mean per run")
    for lv, d in zip(xs, per_run):
        ax.plot([lv] * len(d), d, "o", color="black", markersize=3, alpha=0.6)
    ax.set_xlabel("level")
    ax.set_ylabel("commander deaths")
    ax.set_title("Deaths per level (bar: mean, dots: runs)")
    ax.set_xticks(xs)
    # Deaths are counts: the axis starts at none and shows at least one, even when nobody died.
    ax.set_ylim(0, max([1] + [max(d) for d in per_run if d]) * 1.1)
    ax.grid(axis="y", alpha=0.3)
    return fig


# ---------------------------------------------------------------- page

STYLE = """body{font-family:sans-serif;margin:2em;max-width:1200px;color:#222}
table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}
th{background:#eee}figure{margin:1.5em 0}svg{max-width:100%;height:auto}.bad{color:#b00}"""


def runs_section(runs):
    if not runs:
        return ""
    rows = "".join(
        "<tr{}><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{:.1f}</td><td>{}</td><td>{}</td></tr>".format(
            "" if r.get("status") == "reached" else ' class="bad"', r.get("run"), r.get("seed"),
            html.escape(str(r.get("status"))), r.get("level"), float(r.get("gameSeconds") or 0) / 60,
            "–" if r.get("exitStatus") is None else r.get("exitStatus"),
            "–" if r.get("wallSeconds") is None else "{:.0f}".format(r["wallSeconds"]))
        for r in runs)
    return ("<h2>Runs</h2><table><thead><tr><th>run</th><th>seed</th><th>status</th><th>level at end</th>"
            "<th>game minutes</th><th>exit status</th><th>wall s</th></tr></thead><tbody>" + rows +
            "</tbody></table>")


def page(stages, runs, plan, svgs, rows):
    title = "Balance report"
    if plan:
        lv = plan.get("levels", [None, None])
        title += f": levels {lv[0]}-{lv[1]}, {plan.get('runs')} runs"
    figures = "".join(f"<figure>{svg}</figure>" for svg in svgs)
    note = "" if stages else "<p class=\"bad\">No stages were recorded.</p>"
    return (f"<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>{html.escape(title)}</title>"
            f"<style>{STYLE}</style></head><body><h1>{html.escape(title)}</h1>{note}"
            f"<h2>Balance table</h2><p>Minutes: game time of the runs that won the level. Gold: carried kinds "
            f"(Gold_1 + Gold_2), per run over the level's bases. Win rate: runs that won the level's last base "
            f"among the runs that reached the level.</p>{html_table(rows)}{runs_section(runs)}"
            f"<h2>Plots</h2>{figures}</body></html>\n")


def main(argv):
    if len(argv) != 2:
        print("usage: balance_report.py DIR (reads DIR/stages.jsonl, writes DIR/index.html)", file=sys.stderr)
        return 2
    root = Path(argv[1])
    try:
        stages = [s for s in read_lines(root / "stages.jsonl") if "level" in s]
        runs, plan = [], None
        if (root / "runs.jsonl").exists():
            for r in read_lines(root / "runs.jsonl"):
                if "plan" in r:
                    plan = r["plan"]
                else:
                    runs.append(r)
    except (OSError, ValueError) as e:
        print(f"balance_report: {e}", file=sys.stderr)
        return 2
    rows = balance_rows(stages)
    print(markdown_table(rows))
    try:
        import matplotlib
        matplotlib.use("svg")
        matplotlib.rcParams["svg.fonttype"] = "none"
    except ImportError:
        print(f"balance_report: matplotlib is missing (Debian: apt-get install python3-matplotlib): "
              f"{root / 'index.html'} not written", file=sys.stderr)
        return 3
    svgs = [svg_of(plot_minutes(stages), "minutes"), svg_of(plot_gold(stages), "gold"),
            svg_of(plot_deaths(stages), "deaths")]
    (root / "index.html").write_text(page(stages, runs, plan, svgs, rows), encoding="utf-8")
    return 0


def use_system_python_for_matplotlib():
    """Debian's matplotlib is installed for Debian's python3; a python3 of another install earlier
    on the PATH goes on in that one instead of reporting it missing."""
    system = "/usr/bin/python3"
    if importlib.util.find_spec("matplotlib") is not None or not os.path.exists(system):
        return
    if os.path.realpath(sys.executable) == os.path.realpath(system):
        return
    os.execv(system, [system] + sys.argv)


if __name__ == "__main__":
    use_system_python_for_matplotlib()
    sys.exit(main(sys.argv))
