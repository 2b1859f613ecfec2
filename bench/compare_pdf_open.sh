#!/usr/bin/env bash
# Start to first page drawn, as a user waits for it: the application (`Runner FILE.pdf`, signed
# in) beside Okular, Evince and Zathura from Debian, on the same PDF and the same Xvfb screen,
# one after the other in one run. Builds nothing.
#
#   bench/compare_pdf_open.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release, the optimised benchmark build of the README) holds
# Runner with the application, the stand-in hz_backend and the helper hz_bench_sign_in. The
# generator and the measuring script are the shared ones beside the checkout (../shared/peers;
# PEERS_DIR overrides), whose README lists the Debian packages they need (xdotool, imagemagick,
# python3-xlib, time); the peers are Debian's okular, evince, zathura and zathura-pdf-poppler,
# and the application's session needs gnome-keyring.
#
#   PDF=FILE        the document (default: 300 pages from gen_pdf.py, made in the work folder)
#   RUNS=3          timed starts of each program, after one untimed start of each
#   PROGS="ours ours-cold okular evince zathura"  ours-cold: the application in a copy of its
#                   home as signed in, before any start (each peer starts in an empty home)
#   PEERS_ROOT=DIR  the peers' Debian packages unpacked under DIR (dpkg -x) instead of
#                   installed: their programs, libraries and plugins are taken from there
#   KEEP=0          1 keeps the work folder (screenshots, traces, raw results)
#   SCROLL=1        1 also scrolls each program through the document (CLICKS=300 wheel
#                   clicks) and gives its CPU and peak memory (bench/scroll_cpu.py)
#   PEERS_DISPLAY=:N          the X screen of the run (default: DISPLAY, else the first free
#                             from :97; started there unless it answers)
#   BENCH_PORT=N              the stand-in's port (default: HZ_BACKEND_PORT, else a free one)
#
# The application starts in a temporary HOME, signed in to a stand-in started here, with its
# session in a secret service unlocked for the run on a session bus of the run's own; the file
# given at start opens in its reader after the start page. Each peer starts in a fresh empty
# HOME. Figures are those of measure_gui_open.py: t_window (a window with the title shows),
# t_drawn (the last damage on screen before screen and program go quiet: the first page's
# pixels) and the peak memory of the largest process; medians of the runs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
peers=$(cd "${PEERS_DIR:-$repo/../shared/peers}" && pwd)
RUNS=${RUNS:-3}
PROGS=${PROGS:-ours ours-cold okular evince zathura}
PEERS_ROOT=${PEERS_ROOT:-}
# shellcheck source=bench/bench_env.sh
source "$repo/bench/bench_env.sh"

peer_env=()
zathura_plugins=/usr/lib/x86_64-linux-gnu/zathura
if [[ -n $PEERS_ROOT ]]; then
  r=$(cd "$PEERS_ROOT" && pwd)
  lib=$r/usr/lib/x86_64-linux-gnu
  peer_env=(PATH="$r/usr/bin:$PATH" LD_LIBRARY_PATH="$lib:$r/usr/lib" QT_PLUGIN_PATH="$lib/qt5/plugins"
            XDG_DATA_DIRS="$r/usr/share:/usr/share" EV_BACKENDS_DIR="$lib/evince/4/backends")
  zathura_plugins=$lib/zathura
fi
peer_has() { env "${peer_env[@]}" bash -c 'command -v "$1"' _ "$1" >/dev/null 2>&1; }

need=(Xvfb xdpyinfo xdotool import dbus-daemon dbus-send /usr/bin/python3 /usr/bin/time)
for p in $PROGS; do
  case $p in
    ours|ours-cold) need+=("$build/bin/Runner" "$build/bin/hz_backend" "$build/bin/hz_bench_sign_in" gnome-keyring-daemon) ;;
    okular|evince|zathura) peer_has "$p" || { echo "missing: $p" >&2; exit 2; } ;;
    *) echo "unknown program: $p" >&2; exit 2 ;;
  esac
done
need_tools "${need[@]}"
if [[ " $PROGS " == *" zathura "* && ! -e $zathura_plugins/libpdf-poppler.so ]]; then
  echo "missing: zathura's PDF plugin (zathura-pdf-poppler)" >&2; exit 2
fi

work_folder compare-pdf
load_line "start"

# The document, at one path every program opens.
if [[ -n ${PDF:-} ]]; then
  cp "$PDF" "$work/doc.pdf"
else
  /usr/bin/python3 "$peers/gen_pdf.py" "$work/doc.pdf" --pages 300 >/dev/null
fi
pdf=$work/doc.pdf

# Unpacked peers: their settings schemas compiled beside the system's (Evince stops without).
if [[ -n $PEERS_ROOT ]]; then
  mkdir -p "$work/schemas"
  cp /usr/share/glib-2.0/schemas/*.xml "$r"/usr/share/glib-2.0/schemas/*.xml "$work/schemas/" 2>/dev/null || true
  cp /usr/share/glib-2.0/schemas/*.override "$work/schemas/" 2>/dev/null || true
  glib-compile-schemas "$work/schemas"
  peer_env+=(GSETTINGS_SCHEMA_DIR="$work/schemas")
fi

# measure_gui_open.py needs python3-xlib, which PEERS_ROOT may hold.
if [[ -n $PEERS_ROOT ]]; then export PYTHONPATH=$r/usr/lib/python3/dist-packages${PYTHONPATH:+:$PYTHONPATH}; fi
# A screen and a session bus of the run's own (PEERS_DISPLAY, else DISPLAY, chooses it).
own_screen

if [[ " $PROGS " == *" ours"* ]]; then
  # The user's home, signed in to a stand-in started here (BENCH_PORT, else HZ_BACKEND_PORT, chooses its port).
  # shellcheck source=bench/signed_in_session.sh
  source "$repo/bench/signed_in_session.sh"
fi

mkdir -p "$work/shots" "$work/traces"
res=$work/results.jsonl
# The application's window by any title: xdotool does not match its Chinese title (Qt gives the
# window's WM_NAME as UTF-8 bytes typed STRING), and the run's screen shows one program at a time.
ours_title='.'

measure() {  # measure PROG TAG TITLE -- CMD...
  local prog=$1 tag=$2 title=$3; shift 3
  local json=(--json "$res"); [[ $tag == warmup ]] && json=()
  /usr/bin/python3 "$peers/measure_gui_open.py" --timeout 300 --idle 2 --title "$title" --label "$prog" \
    --shot "$work/shots/$prog-$tag.png" --trace "$work/traces/$prog-$tag.txt" "${json[@]}" "$@" >>"$work/runs.log" 2>&1 ||
    echo "$prog $tag: measuring failed" >&2
}
run() {  # run PROG TAG
  local h; h=$(mktemp -d "$work/home-$1-XXXXXX")
  case $1 in
    ours) measure ours "$2" "$ours_title" -- "$build/bin/Runner" "$pdf" ;;
    ours-cold) measure ours-cold "$2" "$ours_title" -- env HOME="$(cold_home)" "$build/bin/Runner" "$pdf" ;;
    okular) measure okular "$2" 'doc' -- env "${peer_env[@]}" HOME="$h" okular "$pdf" ;;
    evince) measure evince "$2" 'doc' -- env "${peer_env[@]}" HOME="$h" evince "$pdf" ;;
    zathura) measure zathura "$2" 'doc' -- env "${peer_env[@]}" HOME="$h" zathura -p "$zathura_plugins" "$pdf" ;;
  esac
  rm -rf "$h"
}
for tag in warmup $(seq -f 'r%g' "$RUNS"); do
  for p in $PROGS; do run "$p" "$tag"; done
done

# Scrolling through the document: CPU from the first wheel click to the end and the peak
# memory of the whole run (bench/scroll_cpu.py), the same clicks for every program.
scrolls=$work/scroll.jsonl
if [[ ${SCROLL:-1} == 1 ]]; then
  for tag in $(seq -f 'r%g' "$RUNS"); do
    for p in $PROGS; do
      h=$(mktemp -d "$work/home-$p-XXXXXX")
      case $p in
        ours) cmd=("$build/bin/Runner" "$pdf"); title=$ours_title ;;
        ours-cold) cmd=(env HOME="$(cold_home)" "$build/bin/Runner" "$pdf"); title=$ours_title ;;
        okular) cmd=(env "${peer_env[@]}" HOME="$h" okular "$pdf"); title='doc' ;;
        evince) cmd=(env "${peer_env[@]}" HOME="$h" evince "$pdf"); title='doc' ;;
        zathura) cmd=(env "${peer_env[@]}" HOME="$h" zathura -p "$zathura_plugins" "$pdf"); title='doc' ;;
      esac
      /usr/bin/python3 "$repo/bench/scroll_cpu.py" --title "$title" --clicks "${CLICKS:-300}" --label "$p" --json "$scrolls" \
        -- "${cmd[@]}" >>"$work/runs.log" 2>&1 || echo "$p $tag: scrolling failed" >&2
      rm -rf "$h"
    done
  done
fi

load_line "end"
/usr/bin/python3 - "$res" "$PROGS" "$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/{print $2}')" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
names = {"ours": "application", "ours-cold": "app (cold)", "okular": "Okular", "evince": "Evince", "zathura": "Zathura"}
print("start -> first page drawn, %s-page PDF, same screen: medians of the runs" % (sys.argv[3] or "?"))
print("%-12s%6s%12s%12s%12s" % ("program", "runs", "t_window s", "t_drawn s", "max RSS MB"))
for prog in sys.argv[2].split():
    mine = [r for r in rows if r.get("label") == prog and not r.get("error")]
    def med(key, scale=1.0):
        vals = [r[key] / scale for r in mine if isinstance(r.get(key), (int, float))]
        return "%.2f" % statistics.median(vals) if vals else "-"
    print("%-12s%6d%12s%12s%12s" % (names[prog], len(mine), med("t_window"), med("t_drawn"), med("max_rss_kb", 1024.0)))
for r in rows:
    if r.get("error"):
        print("error: %s: %s" % (r.get("label"), r["error"]))
print("load average at the starts: %s" % " ".join("%.1f" % r["loadavg1_start"] for r in rows if "loadavg1_start" in r))
PY
if [[ -s $scrolls ]]; then
  /usr/bin/python3 - "$scrolls" "$PROGS" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
names = {"ours": "application", "ours-cold": "app (cold)", "okular": "Okular", "evince": "Evince", "zathura": "Zathura"}
print("scrolling %s wheel clicks: medians of the runs" % (rows[0].get("clicks") if rows else "?"))
print("%-12s%6s%14s%14s" % ("program", "runs", "CPU s", "peak RSS MB"))
for prog in sys.argv[2].split():
    mine = [r for r in rows if r.get("label") == prog and not r.get("error")]
    def med(key):
        vals = [r[key] for r in mine if isinstance(r.get(key), (int, float))]
        return "%.2f" % statistics.median(vals) if vals else "-"
    print("%-12s%6d%14s%14s" % (names[prog], len(mine), med("cpu_scroll_s"), med("peak_rss_mb")))
print("load average at the starts: %s" % " ".join("%.1f" % r["loadavg1_start"] for r in rows))
PY
fi
