#!/usr/bin/env python3
"""CPU and memory of a document viewer scrolled through a document, as a user scrolls it.

    scroll_cpu.py --title REGEX [--clicks 300] [--rate 20] [--settle 4] --label NAME --json OUT -- CMD...

Starts CMD under the X screen of $DISPLAY, waits for a visible window whose title matches,
lets it settle, then sends CLICKS wheel-down clicks at RATE a second with the pointer over
that window (xdotool through XTEST, as a mouse gives them) and waits a second more. Reports the CPU time (user + system, the whole process tree) spent
from the first click to the end, the process tree's peak resident memory (VmHWM of each
process, summed) over the whole run, and the load average at the start; one JSON line is
appended to OUT. The program is ended with SIGTERM.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def tree(pid):
    out = [pid]
    try:
        for child in open(f"/proc/{pid}/task/{pid}/children").read().split():
            out += tree(int(child))
    except OSError:
        pass
    return out


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12]) + int(fields[13]) + int(fields[14])
        except (OSError, IndexError, ValueError):
            pass
    return total / TICK


def peak_kb(pids):
    total = 0
    for p in pids:
        try:
            for line in open(f"/proc/{p}/status"):
                if line.startswith("VmHWM:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def window_of(title, deadline):
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], capture_output=True, text=True)
        ids = r.stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.05)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--title", required=True)
    ap.add_argument("--clicks", type=int, default=300)
    ap.add_argument("--rate", type=float, default=20)
    ap.add_argument("--settle", type=float, default=4)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--label", required=True)
    ap.add_argument("--json")
    ap.add_argument("cmd", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.cmd[1:] if a.cmd and a.cmd[0] == "--" else a.cmd
    row = {"label": a.label, "loadavg1_start": os.getloadavg()[0], "clicks": a.clicks}
    t0 = time.time()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        win = window_of(a.title, t0 + a.timeout)
        if not win:
            row["error"] = "no window"
        else:
            time.sleep(a.settle)
            subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
            geo = dict(l.split("=", 1) for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", win],
                                                               capture_output=True, text=True).stdout.split())
            x = int(geo.get("X", 0)) + int(geo.get("WIDTH", 800)) // 2
            y = int(geo.get("Y", 0)) + int(geo.get("HEIGHT", 600)) * 2 // 3
            # Real pointer events through XTEST at the window's middle (toolkits drop sent ones).
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], capture_output=True)
            before = cpu_seconds(tree(proc.pid))
            t1 = time.time()
            subprocess.run(["xdotool", "click", "--repeat", str(a.clicks), "--delay", str(int(1000 / a.rate)), "5"],
                           capture_output=True)
            time.sleep(1.0)
            pids = tree(proc.pid)
            row["cpu_scroll_s"] = round(cpu_seconds(pids) - before, 3)
            row["scroll_wall_s"] = round(time.time() - t1, 3)
            row["peak_rss_mb"] = round(peak_kb(pids) / 1024.0, 1)
    finally:
        for p in reversed(tree(proc.pid)):
            try:
                os.kill(p, signal.SIGTERM)
            except OSError:
                pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    print(json.dumps(row))
    if a.json:
        with open(a.json, "a") as f:
            f.write(json.dumps(row) + "\n")
    return 0 if "error" not in row else 1


if __name__ == "__main__":
    sys.exit(main())
