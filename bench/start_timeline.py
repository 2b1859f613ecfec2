#!/usr/bin/env python3
"""The start's timeline from the logs `LOGS=1 bench/compare_mindmap.sh` keeps.

    bench/start_timeline.py WORK_DIR/logs [--all]
    bench/start_timeline.py --lines LOG     every line of one start, in seconds since it began

Each log begins with the start's clock (`start SECONDS`) and each line with its wall time;
the milestones below are given in seconds since the process started, one row per start
(the first, untimed start left out unless --all), and their medians.
"""
import datetime
import glob
import os
import statistics
import sys

MILESTONES = [
    ("runner", "[Runner] 衡知册"),
    ("splash", "SplashPage 初始化"),
    ("waited", "[SplashPage] 检查登录状态"),
    ("home", "底层主页面已就绪通知到达"),
    ("dispatch", "按扩展名分派到"),
]


def stamped(path):
    """(seconds since the start, text) of each line, and the start's clock."""
    start = None
    out = []
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("start "):
            start = float(line.split()[1])
            continue
        stamp, _, text = line.rstrip("\n").partition(" ")
        try:
            t = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%f").timestamp()
        except ValueError:
            continue
        out.append((t, text))
    return [(t - start, text) for t, text in out] if start is not None else []


def timeline(path):
    seen = {}
    for t, text in stamped(path):
        for name, needle in MILESTONES:
            if name not in seen and needle in text:
                seen[name] = t
    return seen


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if sys.argv[1] == "--lines":
        for t, text in stamped(sys.argv[2]):
            print("%7.3f %s" % (t, text))
        return 0
    logs = sorted(glob.glob(os.path.join(sys.argv[1], "*.log")))
    if "--all" not in sys.argv[2:]:
        logs = logs[1:]
    rows = [timeline(p) for p in logs]
    names = [name for name, _ in MILESTONES]
    print("%-24s" % "start" + "".join("%10s" % n for n in names) + "%12s" % "wait->open")
    def gap(r):
        return r["dispatch"] - r["waited"] if "dispatch" in r and "waited" in r else None
    for path, r in zip(logs, rows):
        g = gap(r)
        print("%-24s" % os.path.basename(path)[:24] +
              "".join("%10s" % ("%.3f" % r[n] if n in r else "-") for n in names) +
              "%12s" % ("-" if g is None else "%.3f" % g))
    med = {}
    for n in names:
        vals = [r[n] for r in rows if n in r]
        med[n] = statistics.median(vals) if vals else None
    gaps = [g for g in map(gap, rows) if g is not None]
    print("%-24s" % "median" + "".join("%10s" % ("-" if med[n] is None else "%.3f" % med[n]) for n in names) +
          "%12s" % ("%.3f" % statistics.median(gaps) if gaps else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
