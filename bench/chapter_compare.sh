#!/usr/bin/env bash
# Runs chapter_bench.cpp (the gameplay scene's frame time in each chapter's look, and the start-up
# to the first frame) on this tree's build and on the game as it was before its new look (commit
# d8eae20: the plain strip), one after the other in the same run, and prints the figures side by side.
# The older tree is taken from git and built once, in build-bench/before-look/, with the very same
# bench file and CMake lines added to it: both figures come from the same harness, compiler flags
# and machine. The first run builds that tree (a few minutes); later runs reuse it.
#   bench/chapter_compare.sh [FILTER]    needs build-bench/ built (./dev bench builds it and calls this)
# Environment: SL_BENCH_BEFORE picks another commit to compare with; SL_JOBS the build parallelism.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
filter=${1:-.}
before=${SL_BENCH_BEFORE:-d8eae20}
now_bench=build-bench/bench/sl_bench_chapter
dir=build-bench/before-look
before_bench=$dir/build/bench/sl_bench_chapter
say() { printf 'chapter_compare: %s\n' "$*" >&2; }

[ -x "$now_bench" ] || { say "$now_bench is not built (./dev bench builds it)"; exit 1; }
"$now_bench" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null | grep -q . || exit 0

if [ "$(cat "$dir/commit" 2>/dev/null)" != "$before" ] && ! git cat-file -e "$before^{commit}" 2>/dev/null; then
  say "commit $before is not in this clone (a shallow one?): this tree's figures only"
  exec "$now_bench" --benchmark_filter="$filter"
fi
if [ "$(cat "$dir/commit" 2>/dev/null)" != "$before" ]; then
  say "taking $before into $dir/src"
  rm -rf "$dir"
  mkdir -p "$dir/src"
  git archive "$before" | tar -x -C "$dir/src"
  printf 'include(${CMAKE_CURRENT_SOURCE_DIR}/chapter_bench.cmake)\n' >>"$dir/src/bench/CMakeLists.txt"
  echo "$before" >"$dir/commit"
fi
for f in chapter_bench.cpp chapter_bench.cmake; do
  cmp -s "bench/$f" "$dir/src/bench/$f" || cp "bench/$f" "$dir/src/bench/$f"
done
say "building the bench against $before"
cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DSL_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir/build" -j "${SL_JOBS:-$(nproc)}" --target sl_bench_chapter >/dev/null

say "this tree"
"$now_bench" --benchmark_filter="$filter" --benchmark_out="$dir/now.json" --benchmark_out_format=json
say "before the new look ($before)"
"$before_bench" --benchmark_filter="$filter" --benchmark_out="$dir/before.json" --benchmark_out_format=json

python3 - "$dir/now.json" "$dir/before.json" "$before" <<'PY'
import json, sys
def load(path):
    return {b["name"]: b for b in json.load(open(path))["benchmarks"] if "error_occurred" not in b}
now, before, commit = load(sys.argv[1]), load(sys.argv[2]), sys.argv[3]
def cell(b, key):
    return f"{b[key]:.2f}" if b and key in b else "-"
print(f"\n{'benchmark':<34}{'median ms':>11}{'(' + commit + ')':>11}{'p90 ms':>9}{'(' + commit + ')':>11}"
      f"{'draw calls':>12}{'(' + commit + ')':>11}")
for name, b in now.items():
    o = before.get(name)
    short = name.split("/iterations")[0]
    print(f"{short:<34}{cell(b, 'median_ms'):>11}{cell(o, 'median_ms'):>11}{cell(b, 'p90_ms'):>9}{cell(o, 'p90_ms'):>11}"
          f"{cell(b, 'draw_calls'):>12}{cell(o, 'draw_calls'):>11}")
print("Targets: a chapter frame's median under 12 ms; start to the first frame under 400 ms.")
PY
