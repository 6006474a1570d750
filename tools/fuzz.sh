#!/usr/bin/env bash
# Builds the fuzz targets with clang under the sanitizers and runs each one.
#   tools/fuzz.sh                 fixed seed and a fixed number of runs per
#                                 target: the same inputs every time (CI)
#   tools/fuzz.sh --explore SECS  a random seed for SECS seconds per target
# Every target runs even when one fails; a failure prints the sanitizer's
# report, keeps the input under build-fuzz/findings/, and the script exits 1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=(-seed=1 -runs=100000)
if [ "${1:-}" = "--explore" ]; then
  mode=(-max_total_time="${2:-60}")
fi
build="$top/build-fuzz"
findings="$build/findings"
"$top/tools/install-packages.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DMARROWVALE_FUZZ=ON -DMARROWVALE_SANITIZE=ON \
  -DMARROWVALE_TESTS=OFF -DMARROWVALE_BENCH=OFF -DMARROWVALE_PACK_DATA=OFF
cmake --build "$build" -j"$(nproc)"
mkdir -p "$findings"
failed=()
for target in "$build"/bin/fuzz_*; do
  name=$(basename "$target")
  echo "fuzzing $name (${mode[*]})"
  corpus=$(mktemp -d)
  # Seeds kept in the repository start the run; what it finds stays in the temp folder.
  seeds="$top/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/
  log=$(mktemp)
  # An input that runs past -timeout seconds is a finding, not a wait of
  # libFuzzer's default twenty minutes.
  if "$target" "${mode[@]}" -timeout=30 -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" "$corpus" >"$log" 2>&1; then
    tail -5 "$log"
  else
    grep -v -E '^(INFO|#[0-9]+)' "$log" | tail -60
    failed+=("$name")
  fi
  rm -rf "$corpus" "$log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}; inputs in $findings"
  exit 1
fi
