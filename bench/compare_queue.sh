#!/usr/bin/env bash
# Today's queue of a 100,000-card deck beside Mnemosyne (Debian package), on the same deck,
# in one run, each side timed the same two ways. Builds nothing.
#
#   bench/compare_queue.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release) is an optimised build with the tests' fixtures
# (-DCMAKE_BUILD_TYPE=Release -DHZ_BUILD_TESTS=ON -DHZ_BUILD_BENCH=ON) holding flashcards_bench
# and hz_today_queue. The deck is one file written by the peers' generator (gen_cards_tsv.py,
# ../shared/peers; PEERS_DIR overrides). Mnemosyne imports it with its own importer and its
# plan is set by mnemosyne_deck.py (four in five cards studied, one in fifty due today, the
# rest new); our card store is filled from the same file with the same shares (flashcards_bench,
# HZ_BENCH_CARDS_TSV), and its file kept (HZ_BENCH_CARDS_DB_OUT).
#
# Timed on both sides, each round on a fresh copy of the deck's file:
#   - as a process: the wall time from the process's start to its end, measured here alike
#     for both: Mnemosyne's `mnemosyne_deck.py open` (Python's start and imports, the library
#     opened, the review started and its counters, the library closed) and ours
#     `hz_today_queue` (the program's start, the card store opened on the file, the day's
#     queue counted and read), at the default daily limit of 20 and with none;
#   - inside that process, its first look at the deck: Mnemosyne's t_open_and_queue_s +
#     t_counters_s, ours t_open_and_queue_ms (the store opened, the queue counted and read).
# Beside them ours warm in a process that has just built the deck (BM_TodayQueueOfTsvDeck*,
# every repetition opening the store again): what a second look costs.
#
#   CARDS=100000   deck size
#   REPS=5         rounds (median and spread of these)
#   PEERS=mnemosyne  the peers to run; empty: ours only (where Mnemosyne is not installed)
#
# Mnemosyne and ours take turns: one Mnemosyne open, then one round of ours, REPS times.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
peers=$(cd "${PEERS_DIR:-$repo/../shared/peers}" && pwd)
CARDS=${CARDS:-100000}
REPS=${REPS:-5}
PEERS=${PEERS-mnemosyne}
bench=$build/bin/flashcards_bench
queue=$build/bin/hz_today_queue
# shellcheck source=bench/bench_env.sh
source "$repo/bench/bench_env.sh"
need=("$bench" "$queue" /usr/bin/python3 "$peers/gen_cards_tsv.py")
[[ " $PEERS " == *" mnemosyne "* ]] && need+=(mnemosyne "$peers/mnemosyne_deck.py")
need_tools "${need[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-queue.XXXXXX")
trap 'rm -rf "$work"' EXIT
tsv=$work/cards$CARDS.tsv
load_line "start"
echo "writing $CARDS cards and building the decks ..." >&2
python3 "$peers/gen_cards_tsv.py" "$CARDS" "$tsv" >/dev/null
if [[ " $PEERS " == *" mnemosyne "* ]]; then
  /usr/bin/python3 -W ignore "$peers/mnemosyne_deck.py" build "$work/mnemo" "$tsv" > "$work/mnemo-build.json"
fi

# wall LABEL CMD...: one JSON line {label, wall_ms, out: the program's last line}, the wall time
# from the process's start to its end.
wall() {
  local label=$1 t0 t1 last; shift
  t0=$(date +%s%N)
  last=$("$@" | tail -n 1)
  t1=$(date +%s%N)
  printf '{"label": "%s", "wall_ms": %s, "out": %s}\n' "$label" "$(( (t1 - t0) / 1000 ))e-3" "${last:-null}"
}

for i in $(seq 1 "$REPS"); do
  echo "round $i of $REPS ..." >&2
  load_line "round $i" >> "$work/load.log"
  if [[ " $PEERS " == *" mnemosyne "* ]]; then
    rm -rf "$work/mnemo-run" && cp -a "$work/mnemo" "$work/mnemo-run"
    wall mnemosyne /usr/bin/python3 -W ignore "$peers/mnemosyne_deck.py" open "$work/mnemo-run" >> "$work/runs.jsonl"
  fi
  # The warm figures; the first round also keeps the deck's file.
  keep=(); [[ $i == 1 ]] && keep=(HZ_BENCH_CARDS_DB_OUT="$work/deck.db")
  env HZ_BENCH_CARDS_TSV="$tsv" "${keep[@]}" "$bench" --benchmark_filter='^BM_TodayQueueOfTsvDeck' \
    --benchmark_format=json --benchmark_out="$work/ours-$i.json" --benchmark_out_format=json >/dev/null
  for limit in 20 0; do
    cp "$work/deck.db" "$work/run.db"
    wall "ours-$limit" "$queue" "$work/run.db" "$limit" >> "$work/runs.jsonl"
  done
done
load_line "end"

python3 - "$work" "$REPS" <<'EOF'
import json, os, statistics, sys
work, reps = sys.argv[1], int(sys.argv[2])
def line(label, ms, extra=""):
    print(f"{label:<52} {statistics.median(ms):10.2f} ({min(ms):9.2f}-{max(ms):9.2f})  {extra}")
runs = [json.loads(l) for l in open(f"{work}/runs.jsonl") if l.strip()]
def of(label):
    return [r for r in runs if r["label"] == label]
if os.path.exists(f"{work}/mnemo-build.json"):
    build = json.load(open(f"{work}/mnemo-build.json"))
    print(f"deck: {build['cards']} cards, {build['learned']} studied, {build['due_today']} due today")
print(f"{'':<52} {'median ms':>10} {'(spread)':>21}")
mn = of("mnemosyne")
print("as a process, from its start to its end:" if mn else "as a process, from its start to its end (no peer run):")
if mn:
    out = mn[-1]["out"]
    line("Mnemosyne: open, queue, counters, close", [r["wall_ms"] for r in mn],
         f"scheduled {out['scheduled']}, new {out['non_memorised']}, queue {out['queue_len']}")
ours_labels = (("20", "ours: open, queue, count (daily limit 20)"), ("0", "ours: the same, no daily limit"))
for limit, label in ours_labels:
    rs = of(f"ours-{limit}")
    line(label, [r["wall_ms"] for r in rs], f"queue {rs[-1]['out']['queue']}")
print("inside that process, its first look at the deck:")
if mn:
    line("Mnemosyne: open and queue, counters", [1000 * (r["out"]["t_open_and_queue_s"] + r["out"]["t_counters_s"]) for r in mn])
for limit, label in ours_labels:
    line(label, [r["out"]["t_open_and_queue_ms"] for r in of(f"ours-{limit}")])
ours = {}
for i in range(1, reps + 1):
    for b in json.load(open(f"{work}/ours-{i}.json"))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        ours.setdefault(b["run_name"].split("/")[0], []).append(b)
print("ours again in the process that has just built the deck (warm):")
for name, label in (("BM_TodayQueueOfTsvDeck", ours_labels[0][1]), ("BM_TodayQueueOfTsvDeckNoLimit", ours_labels[1][1])):
    rs = ours[name]
    line(label, [b["real_time"] for b in rs], f"queue {int(rs[-1]['queue'])} of {int(rs[-1]['cards'])} cards")
if mn:
    slowest = max(statistics.median([r["wall_ms"] for r in of(f"ours-{l}")]) for l, _ in ours_labels)
    print("ahead as a process:", "ours" if slowest < statistics.median([r["wall_ms"] for r in mn]) else "Mnemosyne")
print(open(f"{work}/load.log").read().rstrip())
EOF
