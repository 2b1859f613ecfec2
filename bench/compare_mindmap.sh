#!/usr/bin/env bash
# Start-to-drawn times of the canvas and of vym (Debian's Qt mind-map program) for the same
# generated maps of 1,000 and 10,000 topics, under Xvfb.
#
#   bench/compare_mindmap.sh [BUILD_DIR]     (default build/ci; needs canvas_host,
#                                             i.e. a build with tests, plus vym, xdotool,
#                                             xvfb-run, ImageMagick and python3)
#
# A program counts as drawn once its window is shown, a grab of it holds more than a
# handful of colours (not an empty frame) and the next grab is the same (loading and
# layout are over): the time of the first of those two grabs. Both programs are timed by
# the same poll (a grab takes some 100 ms, which bounds the resolution), each figure is
# the median of three starts.
set -euo pipefail

if [[ -z "${DISPLAY:-}" || "${1:-}" == --in-xvfb ]]; then
  if [[ "${1:-}" != --in-xvfb ]]; then
    # vym wants a session bus.
    exec xvfb-run -a -s '-screen 0 1400x900x24' dbus-run-session -- "$0" --in-xvfb "$@"
  fi
  shift
fi

build=${1:-build/ci}
host="$build/bin/canvas_host"
for tool in "$host" vym xdotool import identify python3 dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }

# Prints the milliseconds from starting "$@" until a window whose name matches $1 is shown
# and drawn; ends the program after.
time_to_drawn() {
  local pattern=$1
  shift
  local start pid win elapsed
  start=$(now_ms)
  QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>&1 &
  pid=$!
  win=""
  while [[ -z "$win" ]]; do
    win=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)
    if (( $(now_ms) - start > 120000 )) || ! kill -0 "$pid" 2>/dev/null; then
      echo "failed"
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return
    fi
    [[ -z "$win" ]] && sleep 0.02
  done
  local previous="" previousAt=0 grab colours signature
  while :; do
    elapsed=$(( $(now_ms) - start ))
    grab=$(import -silent -window "$win" png:- 2>/dev/null | identify -format '%k %#' - 2>/dev/null || echo "0 -")
    colours=${grab%% *}
    signature=${grab#* }
    if (( colours > 16 )) && [[ "$signature" == "$previous" ]]; then
      elapsed=$previousAt
      break
    fi
    previous=$signature
    previousAt=$elapsed
    (( elapsed > 120000 )) && { elapsed=timeout; break; }
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$elapsed"
}

median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

printf '%-8s  %14s  %14s\n' topics canvas_ms vym_ms
for n in 1000 10000; do
  "$host" --generate "$n" --write-qmind "$work/map$n.qmind" --write-vym "$work/map$n.xml" \
    -platform offscreen >/dev/null 2>&1
  # A vym map is a zip archive holding the map's XML.
  python3 - "$work/map$n.xml" "$work/map$n.vym" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[1], "map.xml")
PY
  ours=() theirs=()
  for _ in 1 2 3; do
    ours+=("$(time_to_drawn 'canvas host' "$host" "$work/map$n.qmind")")
    # vym stops at a warning without translations for the locale; it keeps its settings
    # in a home of its own here.
    theirs+=("$(time_to_drawn 'VYM' env HOME="$work/home" LANGUAGE=en LANG=en vym "$work/map$n.vym")")
  done
  printf '%-8s  %14s  %14s\n' "$n" "$(median "${ours[@]}")" "$(median "${theirs[@]}")"
done
