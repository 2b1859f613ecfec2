#!/usr/bin/env bash
# The library's search beside ripgrep (`rg -lF`) over the same texts written as files, at
# 1,000 / 10,000 / 50,000 notes, in one run. Builds nothing.
#
#   bench/compare_search.sh [BUILD_DIR]
#
# BUILD_DIR (default build/bench-release) is an optimised build with the tests' fixtures
# (-DCMAKE_BUILD_TYPE=Release -DHZ_BUILD_TESTS=ON -DHZ_BUILD_BENCH=ON) holding library_bench.
# For each size one process of library_bench (HZ_BENCH_NOTES) builds the library once: the
# notes in the store and, beside them, each note's searched text as a file; then it times our
# search and rg over the files (BM_FileSearch*, one process per query, as a user runs it) on
# the same queries: two rare terms (every 500th note) and 万, a character about 7 in 10 notes
# hold. Both sides are timed the same way: a process started per query, from its start to its
# end, listing the notes hit (ours hz_library_list on the store's file, BM_ProcessList*; rg has
# no library form to time in a process). Beside that ours inside the process that holds the
# library, as the view takes it: the hits listed from the index (BM_List*), the first page of
# cards read (BM_SearchCommonCharFirstPage, goal under 50 ms) and every hit completed with its
# snippet (BM_Search*). The notes each side lists must be as many on both, for every query.
#
#   SIZES="1000 10000 50000"   note counts
#   REPS=5                     repetitions of each benchmark (median and spread of these)
#
# Prints for each size and query: the median wall time and the spread (lowest to highest
# repetition) of each, the notes our search hit and the files rg listed, and who is ahead as a
# process; the load before each size.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/bench-release}" && pwd)
SIZES=${SIZES:-1000 10000 50000}
REPS=${REPS:-5}
bench=$build/bin/library_bench
[[ -x $bench ]] || { echo "missing: $bench" >&2; exit 2; }
command -v rg >/dev/null 2>&1 || { echo "missing: rg" >&2; exit 2; }
command -v python3 >/dev/null 2>&1 || { echo "missing: python3" >&2; exit 2; }

# shellcheck source=bench/bench_env.sh
source "$repo/bench/bench_env.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "rg: $(rg --version | head -1)"
for n in $SIZES; do
  echo "building $n notes and timing ..." >&2
  load_line "$n notes"
  HZ_BENCH_NOTES=$n "$bench" --benchmark_filter='^BM_((File)?Search|(Process)?List)(SixChars|TwoChars|CommonChar|CommonCharFirstPage)(/manual_time|/real_time)?$' \
    --benchmark_repetitions="$REPS" --benchmark_format=json --benchmark_out="$work/$n.json" \
    --benchmark_out_format=json >/dev/null
done
load_line "end"

python3 - "$work" $SIZES <<'EOF'
import json, statistics, sys
work, sizes = sys.argv[1], sys.argv[2:]
def span(rs):
    t = [b["real_time"] for b in rs]
    return f"{statistics.median(t):8.2f} ({min(t):7.2f}-{max(t):7.2f})", statistics.median(t)
print(f"{'notes':>6} {'query':<10} {'ours as a process ms':>24} {'rg -lF ms':>24} {'ours':>6} {'rg':>6}  ahead"
      f"   {'ours listed in-process':>24} {'all complete ms':>24} {'first page ms':>24}")
bad = False
for n in sizes:
    runs = {}
    for b in json.load(open(f"{work}/{n}.json"))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/")[0]
        runs.setdefault(name, []).append(b)
    for query in ("SixChars", "TwoChars", "CommonChar"):
        listed, rg, full = runs[f"BM_List{query}"], runs[f"BM_FileSearch{query}"], runs[f"BM_Search{query}"]
        proc = runs[f"BM_ProcessList{query}"]
        s_proc, m_proc = span(proc)
        s_rg, m_rg = span(rg)
        s_list, _ = span(listed)
        s_full, _ = span(full)
        s_first = span(runs["BM_SearchCommonCharFirstPage"])[0] if query == "CommonChar" else ""
        ours = int(proc[-1]["files"])
        files = int(rg[-1]["files"])
        ahead = "ours" if m_proc < m_rg else "rg"
        if {ours, int(listed[-1]["files"]), int(full[-1]["files"])} != {files}:
            ahead += " (hit counts differ)"
            bad = True
        print(f"{n:>6} {query:<10} {s_proc:>24} {s_rg:>24} {ours:>6} {files:>6}  {ahead:<5}   {s_list:>24} {s_full:>24} {s_first:>24}")
sys.exit(1 if bad else 0)
EOF
