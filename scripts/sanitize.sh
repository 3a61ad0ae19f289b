#!/usr/bin/env bash
# Builds the tests with the address and undefined-behaviour sanitizers and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir="${GARRISON_BUILD_DIR:-build-asan}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGARRISON_SANITIZE=ON
cmake --build "$build_dir"
# LeakSanitizer cannot follow the display driver's threads; leaks in our code show as
# heap-use-after-free or in the engine tests, which link no display stack.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
