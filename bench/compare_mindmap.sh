#!/usr/bin/env bash
# Start to map drawn, as a user waits for it: the application (`Runner FILE`, signed in)
# beside vym, Freeplane and Minder from Debian, on the same generated tree, interleaved in
# one run under Xvfb.
#
#   bench/compare_mindmap.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release, the optimised benchmark build of the README) holds
# Runner with the application, the stand-in hz_backend and the helpers hz_bench_sign_in and
# hz_bench_outline_map. The peers' generators and the measuring script are the shared ones
# beside the checkout (../shared/peers; PEERS_DIR overrides), whose README lists the Debian
# packages they need (vym, freeplane, minder, xdotool, imagemagick, python3-xlib, time);
# the application's session needs gnome-keyring as well.
#
#   SIZES="1000 10000 50000"  map sizes (topics)
#   RUNS=3                    timed starts of each program and size, after one untimed start
#   PROGS="ours ours-cold vym fp minder"  ours-cold: the application in a copy of its home as
#                             signed in, before any start (as each peer starts in an empty home)
#   PEERS_LARGE=0             vym and Minder take minutes beyond 10,000 topics: left out there
#   PEERS_DISPLAY=:N          the X screen of the run (default: DISPLAY, else the first free
#                             from :97; started there unless it answers)
#   BENCH_PORT=N              the stand-in's port (default: HZ_BACKEND_PORT, else a free one)
#   KEEP=0                    1 keeps the work folder (maps, screenshots, raw results)
#   LOGS=0                    1 keeps each start's log in the work folder (logs/), every line
#                             with its time since the process started: the start's timeline
#
# The application starts in a temporary HOME, signed in to a stand-in started here: an
# account made for the run, its session kept in a secret service unlocked for the run on a
# session bus of the run's own. Each figure is t_drawn of measure_gui_open.py (the last
# damage on screen before screen and program go quiet), the median of the runs; the
# application's includes its splash page's fixed 0.5 s and the success toast that fades in
# over 0.25 s once the map shows. A second table gives the application's map drawn: the last
# damage before that toast (damage_rects.py records the rectangles drawn; the toast is the
# small rectangle the last paints repeat), on the same clock as t_drawn.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
peers=$(cd "${PEERS_DIR:-$repo/../shared/peers}" && pwd)
SIZES=${SIZES:-1000 10000 50000}
RUNS=${RUNS:-3}
PROGS=${PROGS:-ours ours-cold vym fp minder}
PEERS_LARGE=${PEERS_LARGE:-0}
# shellcheck source=bench/bench_env.sh
source "$repo/bench/bench_env.sh"

need=("$build/bin/Runner" "$build/bin/hz_backend" "$build/bin/hz_bench_sign_in" "$build/bin/hz_bench_outline_map"
      Xvfb xdpyinfo xdotool import dbus-daemon dbus-send gnome-keyring-daemon /usr/bin/python3 /usr/bin/time)
for p in $PROGS; do
  case $p in
    vym) need+=(vym) ;;
    fp) need+=(java /usr/share/freeplane/freeplanelauncher.jar) ;;
    minder) need+=(com.github.phase1geo.minder) ;;
    ours|ours-cold) ;;
    *) echo "unknown program: $p" >&2; exit 2 ;;
  esac
done
need_tools "${need[@]}"

work_folder compare-mindmap
load_line "start"

own_screen

# The user's home, signed in to a stand-in started here (BENCH_PORT, else HZ_BACKEND_PORT, chooses its port).
# shellcheck source=bench/signed_in_session.sh
source "$repo/bench/signed_in_session.sh"

# Every rectangle drawn on the screen, and when each start of the application began.
/usr/bin/python3 "$repo/bench/damage_rects.py" "$work/damage.txt" &
ours_pids+=($!)
# The application's start, warm (runner.sh, the home of the earlier starts) and cold
# (runner-cold.sh, a copy of the home as signed in that no start has used).
cat >"$work/runner.sh" <<EOF
#!/bin/bash
echo "\$(date +%s.%N) \$1" >>"$work/ours_starts.txt"
if [ "\${HZ_COLD_START:-0}" = 1 ]; then
  HOME=\$(mktemp -d "$work/cold-home-XXXXXX")
  cp -a "$work/fresh-home/." "\$HOME/"
  export HOME
fi
if [ "${LOGS:-0}" = 1 ]; then
  mkdir -p "$work/logs"
  log="$work/logs/\$(date +%s.%N).log"
  date +'start %s.%N' >"\$log"
  QT_MESSAGE_PATTERN='%{time yyyy-MM-ddThh:mm:ss.zzz} %{message}' exec "$build/bin/Runner" "\$@" 2>>"\$log"
fi
exec "$build/bin/Runner" "\$@"
EOF
printf '#!/bin/bash\nHZ_COLD_START=1 exec "%s" "$@"\n' "$work/runner.sh" >"$work/runner-cold.sh"
chmod +x "$work/runner.sh" "$work/runner-cold.sh"

# The same tree for every program.
maps=$work/maps
mkdir -p "$maps"
for n in $SIZES; do
  /usr/bin/python3 "$peers/gen_vym_map.py" "$n" "$maps/map$n.vym" >/dev/null
  /usr/bin/python3 "$peers/gen_peer_maps.py" "$maps/map$n.vym.tree.txt" --mm "$maps/map$n.mm" \
    --minder "$maps/map$n.minder" >/dev/null
  "$build/bin/hz_bench_outline_map" "$maps/map$n.vym.tree.txt" "$maps/map$n.qmind"
done

# One untimed start of each first (page cache, the account's first start), then the runs,
# the programs interleaved.
plan=""
for n in $SIZES; do
  progs=""
  for p in $PROGS; do
    if [[ ($p == vym || $p == minder) && $n -gt 10000 && $PEERS_LARGE != 1 ]]; then continue; fi
    progs+=" $p"
  done
  plan+="$n warmup$progs"$'\n'
  for r in $(seq "$RUNS"); do plan+="$n r$r$progs"$'\n'; done
done
# The peers' script, matching the application's window by any title: xdotool does not match its
# Chinese title (Qt gives the window's WM_NAME as UTF-8 bytes typed STRING), and the run's screen
# shows one program at a time.
sed -e "s|^P=.*|P=$peers|" -e "s|'衡知册'|'.'|" "$peers/run_app_vs_peers.sh" >"$work/run_app_vs_peers.sh"
# One program at a time: the cold starts are the peers' script's own starts of ours, with the
# cold runner, their results kept apart.
while read -r n tag progs; do
  [[ -z $n ]] && continue
  for p in $progs; do
    runner=$work/runner.sh res=$work/results.jsonl t=$tag
    if [[ $p == ours-cold ]]; then
      runner=$work/runner-cold.sh res=$work/results-cold.jsonl p=ours
      [[ $tag == warmup ]] || t=$tag-cold  # its screenshots and load lines apart from the warm start's
    fi
    MAPS=$maps RUNNER=$runner RES=$res PLAN="$n $t $p" bash "$work/run_app_vs_peers.sh" </dev/null >>"$work/runs.log" 2>&1 ||
      { tail -n 20 "$work/runs.log" >&2; exit 1; }
  done
done <<<"$plan"

load_line "end"
/usr/bin/python3 - "$work/results.jsonl" "$SIZES" "$work/ours_starts.txt" "$work/damage.txt" "$work/uptime.log" <<'PY'
import json, os, statistics, sys
def read(path):
    return [json.loads(l) for l in open(path) if l.strip()] if os.path.exists(path) else []
rows = read(sys.argv[1])
for r in read(sys.argv[1].replace("results.jsonl", "results-cold.jsonl")):
    r["label"] = r.get("label", "").replace("ours-open-", "ours-cold-open-")
    rows.append(r)
starts = {}
if os.path.exists(sys.argv[3]):
    for line in open(sys.argv[3]):
        t, path = line.split(None, 1)
        starts[path.strip()] = float(t)
rects = []
if os.path.exists(sys.argv[4]):
    for line in open(sys.argv[4]):
        f = line.split()
        if len(f) == 5:
            rects.append((float(f[0]), tuple(int(v) for v in f[1:])))

def map_drawn(row):
    """t_drawn without the success toast: the last damage that is not the toast's own."""
    start = next((t for path, t in starts.items() if path in row.get("cmd", "")), None)
    if start is None or not isinstance(row.get("t_drawn"), (int, float)):
        return None
    seen = [(t - start, r) for t, r in rects if start <= t <= start + row["t_drawn"] + 0.1]
    if not seen:
        return None
    offset = row["t_drawn"] - seen[-1][0]  # measure_gui_open's clock starts a little earlier
    last = seen[-1][1]
    largest = max(w * h for _, (x, y, w, h) in seen)
    toast = last[2] * last[3] < largest / 4 and sum(1 for _, r in seen if r == last) >= 3
    before = [t for t, r in seen if not toast or r != last]
    return (before[-1] if before else seen[-1][0]) + offset

for r in rows:
    if r.get("label", "").startswith(("ours-open-", "ours-cold-open-")):
        r["t_map"] = map_drawn(r)
names = [("ours", "application"), ("ours-cold", "app (cold)"), ("vym", "vym"), ("freeplane", "Freeplane"), ("minder", "Minder")]
def cell(prog, n, key):
    vals = [r[key] for r in rows if r.get("label") == "%s-open-%s" % (prog, n) and isinstance(r.get(key), (int, float))]
    return statistics.median(vals) if vals else None
print("start -> map drawn in seconds (median of the runs), and the peak memory of the largest process in MB")
print("%-8s" % "topics" + "".join("%13s" % label for _, label in names) + "".join("%15s" % (label + " MB") for _, label in names))
for n in sys.argv[2].split():
    line = "%-8s" % n
    for prog, _ in names:
        v = cell(prog, n, "t_drawn")
        line += "%13s" % ("-" if v is None else "%.2f" % v)
    for prog, _ in names:
        v = cell(prog, n, "max_rss_kb")
        line += "%15s" % ("-" if v is None else "%.0f" % (v / 1024))
    print(line)
print("the application's map drawn (the last damage before its success toast fades in), in seconds")
print("%-8s%13s%13s" % ("topics", "warm", "cold"))
for n in sys.argv[2].split():
    v, c = cell("ours", n, "t_map"), cell("ours-cold", n, "t_map")
    print("%-8s%13s%13s" % (n, "-" if v is None else "%.2f" % v, "-" if c is None else "%.2f" % c))
errors = [r for r in rows if r.get("error")]
for r in errors:
    print("error: %s: %s" % (r.get("label"), r["error"]))
if os.path.exists(sys.argv[5]):
    print("load at each start (time, program, tag, load averages):")
    print(open(sys.argv[5]).read().rstrip())
PY
