#!/usr/bin/env python3
"""The table of a bench/run: for every row, the median of its figure and of
its baseline over every round and repetition, their ratio, the goals and
whether the medians meet them, and beside them the medians of the row's
other measures (its "beside" field).

    table.py RESULTS ROWS     RESULTS: the folder of <program>.<round>.json
                              ROWS: the rows, one a line (see bench/run)
"""
import glob
import json
import os
import statistics
import sys

SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}  # to milliseconds


def load(results):
    """{program: {benchmark name: [entry of every round and repetition]}}"""
    runs = {}
    for path in sorted(glob.glob(os.path.join(results, "*.json"))):
        program = os.path.basename(path).split(".")[0]
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for entry in data.get("benchmarks", []):
            if entry.get("run_type", "iteration") != "iteration":
                continue
            name = entry.get("run_name", entry["name"])
            runs.setdefault(program, {}).setdefault(name, []).append(entry)
    return runs


def samples(runs, program, measure):
    """The samples of `measure` (a benchmark name, name@counter or a number),
    its kind ("time", "counter", "number"), or None and why not."""
    if measure == "-":
        return None, "-"
    try:
        return [float(measure)], "number"
    except ValueError:
        pass
    base, _, counter = measure.partition("@")
    found = [entries for name, entries in runs.get(program, {}).items()
             if name == base or name.startswith(base + "/")]
    if not found:
        return None, "missing"
    entries = found[0]
    if any(e.get("error_occurred") for e in entries):
        return None, "FAILED"
    if counter:
        values = [float(e[counter]) for e in entries if counter in e]
        return (values, "counter:" + counter) if values else (None, "missing")
    return [float(e["real_time"]) * SCALE[e.get("time_unit", "ns")] for e in entries], "time"


def show(value, kind):
    if kind.startswith("counter:"):
        name = kind[len("counter:"):]
        if name.endswith("_ms"):
            kind = "time"
        elif name.endswith("_mib"):
            return "%.0f MiB" % value
        else:
            return "%.1f" % value
    if kind == "number":
        return "%g" % value
    if value < 0.01:
        return "%.0f ns" % (value * 1e6)
    if value < 1:
        return "%.2f us" % (value * 1e3)
    return "%.1f ms" % value


def main():
    results, rows_file = sys.argv[1], sys.argv[2]
    runs = load(results)
    print("%-72s %11s %6s %11s %8s %-14s %-6s %s" % ("figure", "median", "spread", "baseline", "ratio", "goal", "", "beside"))
    missed = 0
    for line in open(rows_file):
        line = line.rstrip("\n")
        if not line.strip():
            continue
        fields = line.split("|")
        title, program, figure, baseline, goals = fields[:5]
        beside = fields[6] if len(fields) > 6 else ""
        f, fkind = samples(runs, program, figure)
        b, bkind = samples(runs, program, baseline)
        fm = statistics.median(f) if f else None
        bm = statistics.median(b) if b else None
        ratio = fm / bm if fm is not None and bm else None
        # How far the samples of the figure lie apart, against their median.
        spread = "%.0f%%" % (100 * (max(f) - min(f)) / fm) if f and len(f) > 1 and fm else ""
        verdicts, texts = [], []
        for goal in goals.split(","):
            goal = goal.strip()
            if goal.startswith("x"):
                limit = float(goal[1:])
                texts.append("<= %gx" % limit)
                verdicts.append(ratio is not None and ratio <= limit)
            elif goal.startswith("<="):
                limit = float(goal[2:])
                texts.append("<= %g" % limit)
                verdicts.append(fm is not None and fm <= limit)
        verdict = "" if not verdicts else "met" if all(verdicts) else "MISSED"
        if verdict == "MISSED":
            missed += 1
        others = []
        for pair in filter(None, beside.split(",")):
            label, _, measure = pair.partition("=")
            o, okind = samples(runs, program, measure)
            others.append("%s %s" % (label, show(statistics.median(o), okind) if o else okind))
        line = "%-72s %11s %6s %11s %8s %-14s %-6s %s" % (
            title[:72],
            show(fm, fkind) if fm is not None else fkind,
            spread,
            show(bm, bkind) if bm is not None else bkind,
            "%.2fx" % ratio if ratio is not None else "-",
            ", ".join(texts) if texts else "-",
            verdict,
            ", ".join(others))
        print(line.rstrip())
    n = max((len(v) for p in runs.values() for v in p.values()), default=0)
    print("\nmedians of up to %d samples a figure (every round and repetition); spread: (max - min) / median" % n)
    if missed:
        print("%d goal(s) missed" % missed)


if __name__ == "__main__":
    main()
