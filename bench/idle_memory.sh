#!/usr/bin/env bash
# The memory the signed-in home frame holds once the start is over: `Runner` with no file,
# signed in to a stand-in started here, under Xvfb, read from /proc/PID/smaps_rollup when the
# home frame has said it is ready and the process has used no CPU for a while.
#
#   bench/idle_memory.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release, the optimised benchmark build of the README) holds
# Runner, hz_backend and hz_bench_sign_in; the screen and bus come from the peers' xenv.sh
# (../shared/peers beside the checkout; PEERS_DIR overrides).
#
#   RUNS=3           starts of each kind: cold (a copy of the home as signed in, no start
#                    before) and warm (the same home again, after one untimed start)
#   QUIET=3          seconds without CPU that count as idle (at most 60 s are waited)
#   HEAPTRACK=0      1 also runs one cold start under heaptrack (its file kept in the work folder)
#   PEERS_DISPLAY=:N the X screen of the run (default: the first free from :97)
#   BENCH_PORT=N     the stand-in's port (default: a free one)
#   KEEP=0           1 keeps the work folder
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
peers=$(cd "${PEERS_DIR:-$repo/../shared/peers}" && pwd)
RUNS=${RUNS:-3}
QUIET=${QUIET:-3}
# shellcheck source=bench/bench_env.sh
source "$repo/bench/bench_env.sh"
need_tools "$build/bin/Runner" "$build/bin/hz_backend" "$build/bin/hz_bench_sign_in" Xvfb xdpyinfo dbus-daemon \
  dbus-send gnome-keyring-daemon /usr/bin/python3

work_folder idle-memory
own_screen
# shellcheck source=bench/signed_in_session.sh
source "$repo/bench/signed_in_session.sh"

# One start: waits for the home frame's word and for the quiet, prints the rollup as JSON.
res=$work/results.jsonl
start() {  # start KIND HOME [PREFIX...]
  local kind=$1 home=$2; shift 2
  local log=$work/$kind-$(date +%s%N).log
  HOME=$home "$@" "$build/bin/Runner" >"$log" 2>&1 &
  local pid=$!
  local ready=0
  for _ in $(seq 600); do
    grep -q '底层主页面已就绪通知到达' "$log" 2>/dev/null && { ready=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # The heaptrack wrapper's child is the program.
  local prog=$pid
  if [[ $# -gt 0 ]]; then prog=$(pgrep -P "$pid" -n || echo "$pid"); fi
  /usr/bin/python3 - "$prog" "$QUIET" "$kind" "$ready" "$(cut -d' ' -f1 /proc/loadavg)" >>"$res" <<'PY'
import json, os, sys, time
pid, quiet, kind, ready, load = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4] == "1", sys.argv[5]
tick = os.sysconf("SC_CLK_TCK")
def cpu():
    f = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick
row = {"kind": kind, "ready": ready, "load": float(load)}
try:
    last, since, begun = cpu(), time.time(), time.time()
    while time.time() - since < quiet and time.time() - begun < 60:
        time.sleep(0.25)
        now = cpu()
        if now - last > 0.02:
            last, since = now, time.time()
    row["cpu_s"] = cpu()
    for line in open("/proc/%d/smaps_rollup" % pid):
        f = line.split()
        if len(f) == 3 and f[2] == "kB":
            row[f[0].rstrip(":")] = int(f[1])
    # What each file (or anonymous memory) holds resident, largest first; the whole map is
    # kept in the work folder (smaps-KIND.txt, the last start of each kind).
    smaps = open("/proc/%d/smaps" % pid).read()
    open(os.path.join(os.environ["OUT"], "smaps-%s.txt" % kind), "w").write(smaps)
    held, name = {}, None
    for line in smaps.splitlines():
        f = line.split()
        if f and "-" in f[0] and not f[0].endswith(":"):
            name = f[5] if len(f) > 5 else "[anonymous]"
        elif f and f[0] == "Rss:":
            held[name] = held.get(name, 0) + int(f[1])
    row["held"] = sorted(held.items(), key=lambda kv: -kv[1])[:15]
except (FileNotFoundError, ProcessLookupError):
    row["error"] = "the program ended"
print(json.dumps(row))
PY
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

start untimed "$HOME"
for r in $(seq "$RUNS"); do
  h=$(cold_home)
  start cold "$h"
  rm -rf "$h"
  start warm "$HOME"
done
if [[ ${HEAPTRACK:-0} == 1 ]]; then
  h=$(cold_home)
  (cd "$work" && start heaptrack "$h" heaptrack -o "$work/heaptrack.runner")
fi

/usr/bin/python3 - "$res" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
print("the signed-in home frame at rest: medians of the starts (MiB; MB in brackets), goal under 100 MB")
print("%-6s%5s%16s%16s%16s%16s%8s" % ("start", "runs", "Rss", "Pss", "Anonymous", "Private", "CPU s"))
for kind in ("cold", "warm"):
    mine = [r for r in rows if r["kind"] == kind and "error" not in r and r["ready"]]
    def med(key):
        vals = [r[key] for r in mine if key in r]
        return statistics.median(vals) if vals else None
    def mem(key):
        v = med(key)
        return "-" if v is None else "%.1f (%.1f)" % (v / 1024, v * 1.024 / 1000)
    priv = [r.get("Private_Clean", 0) + r.get("Private_Dirty", 0) for r in mine]
    p = statistics.median(priv) if priv else None
    cpu = med("cpu_s")
    print("%-6s%5d%16s%16s%16s%16s%8s" % (kind, len(mine), mem("Rss"), mem("Pss"), mem("Anonymous"),
          "-" if p is None else "%.1f (%.1f)" % (p / 1024, p * 1.024 / 1000), "-" if cpu is None else "%.2f" % cpu))
for kind in ("cold", "warm"):
    last = [r for r in rows if r["kind"] == kind and r.get("held")]
    if last:
        print("resident by file, the last %s start (MiB): " % kind +
              ", ".join("%s %.1f" % (name.rsplit("/", 1)[-1], kb / 1024) for name, kb in last[-1]["held"]))
for r in rows:
    if "error" in r or not r["ready"]:
        print("%s start: %s" % (r["kind"], r.get("error", "the home frame never said it was ready")))
print("load average at the starts: %s" % " ".join("%.1f" % r["load"] for r in rows))
PY
