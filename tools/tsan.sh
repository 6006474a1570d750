#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the audio tests headless:
# the device (SDL's dummy and disk drivers) plays on its own thread while the
# main thread changes voices, groups and songs; and the gateway tests, whose
# extraction searches an area's ground from a pool of threads. Any reported
# race fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-tsan"
"$top/tools/install-packages.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWVALE_TSAN=ON -DMARROWVALE_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target marrowvale_tests marrowvale_blackbox_tests
export SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tools/tsan.supp"
# A display that never resets between its clients (see test.sh).
cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest -j"$(nproc)" --output-on-failure -R '^(Aurex|SoundableGroup|Audio|AreaGateways)'
