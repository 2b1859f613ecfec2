#!/usr/bin/env bash
# Today's queue of a 100,000-card deck beside Mnemosyne (Debian package), on the same deck,
# in one run. Builds nothing.
#
#   bench/compare_queue.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release) is an optimised build with the tests' fixtures
# (-DCMAKE_BUILD_TYPE=Release -DHZ_BUILD_TESTS=ON -DHZ_BUILD_BENCH=ON) holding flashcards_bench.
# The deck is one file written by the peers' generator (gen_cards_tsv.py, ../shared/peers;
# PEERS_DIR overrides). Mnemosyne imports it with its own importer and its plan is set by
# mnemosyne_deck.py (four in five cards studied, one in fifty due today, the rest new); our
# card store is filled from the same file with the same shares (flashcards_bench,
# HZ_BENCH_CARDS_TSV).
#
# Timed, as a user waits for it:
#   - Mnemosyne: its library opened on a fresh copy of the deck, the review started (today's
#     queue built and its first card chosen) and the counters it shows (mnemosyne_deck.py
#     open: t_open_and_queue_s + t_counters_s); and the same from the process start
#     (t_process_s, Python's start and imports included).
#   - ours: the card store opened on its file, the day's queue counted and read
#     (BM_TodayQueueOfTsvDeck, at the default daily limit of 20; ...NoLimit, every due card).
#
#   CARDS=100000   deck size
#   REPS=5         repetitions of each (median and spread of these)
#
# Mnemosyne and ours take turns: one Mnemosyne open, then one repetition of ours, REPS times.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
peers=$(cd "${PEERS_DIR:-$repo/../shared/peers}" && pwd)
CARDS=${CARDS:-100000}
REPS=${REPS:-5}
bench=$build/bin/flashcards_bench
for tool in "$bench" /usr/bin/python3 "$peers/gen_cards_tsv.py" "$peers/mnemosyne_deck.py"; do
  [[ -e $tool ]] || { echo "missing: $tool" >&2; exit 2; }
done
command -v mnemosyne >/dev/null 2>&1 || { echo "missing: mnemosyne" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-queue.XXXXXX")
trap 'rm -rf "$work"' EXIT
tsv=$work/cards$CARDS.tsv
echo "load: $(uptime)"
echo "writing $CARDS cards and building Mnemosyne's deck ..." >&2
python3 "$peers/gen_cards_tsv.py" "$CARDS" "$tsv"
/usr/bin/python3 -W ignore "$peers/mnemosyne_deck.py" build "$work/mnemo" "$tsv" > "$work/mnemo-build.json"

for i in $(seq 1 "$REPS"); do
  echo "round $i of $REPS ..." >&2
  rm -rf "$work/mnemo-run" && cp -a "$work/mnemo" "$work/mnemo-run"
  /usr/bin/python3 -W ignore "$peers/mnemosyne_deck.py" open "$work/mnemo-run" >> "$work/mnemo.jsonl"
  HZ_BENCH_CARDS_TSV=$tsv "$bench" --benchmark_filter='^BM_TodayQueueOfTsvDeck' \
    --benchmark_format=json --benchmark_out="$work/ours-$i.json" --benchmark_out_format=json >/dev/null
done
echo "load: $(uptime)"

python3 - "$work" "$REPS" <<'EOF'
import json, statistics, sys
work, reps = sys.argv[1], int(sys.argv[2])
def line(label, ms, extra):
    print(f"{label:<44} {statistics.median(ms):10.2f} ({min(ms):9.2f}-{max(ms):9.2f})  {extra}")
build = json.load(open(f"{work}/mnemo-build.json"))
print(f"deck: {build['cards']} cards, {build['learned']} studied, {build['due_today']} due today")
print(f"{'':<44} {'median ms':>10} {'(spread)':>21}")
mn = [json.loads(l) for l in open(f"{work}/mnemo.jsonl") if l.strip()]
wait = [1000 * (r["t_open_and_queue_s"] + r["t_counters_s"]) for r in mn]
line("Mnemosyne: open, queue, counters", wait,
     f"scheduled {mn[-1]['scheduled']}, new {mn[-1]['non_memorised']}, queue {mn[-1]['queue_len']}")
line("Mnemosyne: the same from its process start", [1000 * r["t_process_s"] for r in mn], "")
ours = {}
for i in range(1, reps + 1):
    for b in json.load(open(f"{work}/ours-{i}.json"))["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        ours.setdefault(b["run_name"].split("/")[0], []).append(b)
for name, label in (("BM_TodayQueueOfTsvDeck", "ours: open, queue, count (daily limit 20)"),
                    ("BM_TodayQueueOfTsvDeckNoLimit", "ours: the same, no daily limit")):
    runs = ours[name]
    line(label, [b["real_time"] for b in runs], f"queue {int(runs[-1]['queue'])} of {int(runs[-1]['cards'])} cards")
slowest = max(statistics.median([b["real_time"] for b in ours[n]]) for n in ours)
print("ahead:", "ours" if slowest < statistics.median(wait) else "Mnemosyne")
EOF
