#!/usr/bin/env bash
# Builds Marrowvale and runs every test headless (Xvfb, SDL's dummy audio driver).
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build="$top/build-sanitize"
  flags+=(-DMARROWVALE_SANITIZE=ON -DMARROWVALE_BENCH=OFF)
  # Mesa's software renderer draws on worker threads of its own; the leak
  # checker's stop-the-world at exit now and then faults on a worker that is
  # ending. Drawing on the calling thread leaves it nothing to trip over.
  export LP_NUM_THREADS=0
  # The shader cache writes from a thread of its own as well.
  export MESA_SHADER_CACHE_DISABLE=true
  sanitize=1
fi
"$top/tools/install-packages.sh"
cmake -S "$top" -B "$build" "${flags[@]}"
cmake --build "$build" -j"$(nproc)"
export SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
# The shared display must not reset when its last client leaves: a test that
# connects while it resets is refused, and SDL then falls back to a driver
# without X11 windows.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
cd "$build"
"${xvfb[@]}" ctest -j"$(nproc)" --output-on-failure && exit 0
# The leak checker's own stop-the-world faults now and then at exit, after
# the test has passed (it trips over a dynamic TLS block of the GL driver's);
# such tests run once more. Where it faults again, they run a last time with
# the address and undefined-behaviour checks but without the leak checker,
# whose own fault leaves nothing to judge. A test that fails for itself fails
# again without the leak checker's fault, and ends the run.
faulted() { grep -q "LeakSanitizer has encountered a fatal error" Testing/Temporary/LastTest.log; }
[ -n "${sanitize:-}" ] && faulted || exit 1
echo "tests: the leak checker faulted at exit; running the failed tests again"
"${xvfb[@]}" ctest --rerun-failed --output-on-failure && exit 0
faulted || exit 1
echo "tests: the leak checker faulted again; running these without it:"
cat Testing/Temporary/LastTestsFailed.log
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${xvfb[@]}" ctest --rerun-failed --output-on-failure
