#!/usr/bin/env bash
# Every benchmark of bench/ from an optimised build, five repetitions each, with the median
# and the spread (lowest and highest repetition) of wall and CPU time and of every counter.
#
#   bench/run_figures.sh [BUILD_DIR] [BINARY_REGEX] [BENCHMARK_FILTER]
#
# BUILD_DIR (default build/bench-release) is configured with -DCMAKE_BUILD_TYPE=Release
# -DHZ_BUILD_BENCH=ON (see the README); BINARY_REGEX picks the programs (default: all
# `*_bench`), BENCHMARK_FILTER is passed as --benchmark_filter. The load (`uptime`), the
# cores this run may use (`nproc` and the `taskset` mask) are printed before each program and
# after the last: figures taken with a load above 2 are not comparable with a quiet run.
#   REPS=5       repetitions
#   OUT=DIR      keeps each program's JSON there (default: a temporary folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/bench-release}
pick=${2:-.}
filter=${3:-.}
reps=${REPS:-5}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
[ -d "$build/bin" ] || { echo "no $build/bin: build the benchmarks first" >&2; exit 2; }

# shellcheck source=bench/bench_env.sh
source "$here/bench_env.sh"
load_line "before"
for b in "$build"/bin/*_bench; do
  name=$(basename "$b")
  [[ $name =~ $pick ]] || continue
  load_line "$name"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null 2>"$out/$name.err" ||
    echo "$name failed: $(tail -1 "$out/$name.err")" >&2
done
load_line "after"

python3 - "$out" <<'EOF'
import json, pathlib, statistics, sys
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "time_unit", "family_index", "per_family_instance_index", "aggregate_name", "aggregate_unit",
        "label", "error_occurred", "error_message", "real_time", "cpu_time"}
def fmt(v):
    return f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}"
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    runs = {}
    for b in json.loads(f.read_text()).get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        runs.setdefault(b["run_name"], []).append(b)
    if not runs:
        continue
    print(f"\n## {f.stem}")
    for name, rs in runs.items():
        unit = rs[0].get("time_unit", "ns")
        cols = [("wall", [r["real_time"] for r in rs], unit), ("cpu", [r["cpu_time"] for r in rs], unit)]
        for k in rs[0]:
            if k not in skip and isinstance(rs[0][k], (int, float)):
                cols.append((k, [r[k] for r in rs if k in r], ""))
        parts = [f"{c} {fmt(statistics.median(v))}{u} [{fmt(min(v))}–{fmt(max(v))}]" for c, v, u in cols]
        print(f"{name} (n={len(rs)}): " + "; ".join(parts))
EOF
