#!/usr/bin/env bash
# Builds the fuzz targets with clang under the sanitizers and runs each for a
# short fixed time (seconds, default 30).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$top/build-fuzz"
"$top/tools/install-packages.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DMARROWVALE_FUZZ=ON -DMARROWVALE_SANITIZE=ON \
  -DMARROWVALE_TESTS=OFF -DMARROWVALE_BENCH=OFF -DMARROWVALE_PACK_DATA=OFF
cmake --build "$build" -j"$(nproc)"
for target in "$build"/bin/fuzz_*; do
  echo "fuzzing $(basename "$target") for ${seconds}s"
  corpus=$(mktemp -d)
  # Seeds kept in the repository start the run; what it finds stays in the temp folder.
  seeds="$top/fuzz/corpus/$(basename "$target" | sed 's/^fuzz_//')"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/
  "$target" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 "$corpus" 2>&1 | tail -5
  rm -rf "$corpus"
done
