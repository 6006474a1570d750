#!/usr/bin/env bash
# Builds Marrowvale and starts it on the bundled demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-packages.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j"$(nproc)" --target marrowvale data_archives
cd "$top/build" && exec ./bin/marrowvale "$@"
