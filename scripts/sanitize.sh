#!/usr/bin/env bash
# Runs the tests under the sanitizers.
#   scripts/sanitize.sh [address|thread|all]     (default: address)
# address: the whole suite under the address and undefined-behaviour sanitizers (build-asan).
# thread:  the parts that run on another thread (the sound mixer, fed by the device's
#          thread) under the thread sanitizer (build-tsan).
# SANITIZE_BUILD_JOBS and SANITIZE_TEST_JOBS limit the parallel build jobs and test processes.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-address}"
case "$mode" in
    address|thread|all) ;;
    *) echo "usage: scripts/sanitize.sh [address|thread|all]" >&2; exit 2 ;;
esac
jobs="${SANITIZE_BUILD_JOBS:-$(nproc)}"

bash scripts/setup.sh

run_address() {
    local start=$SECONDS
    local build_dir="${GARRISON_BUILD_DIR:-build-asan}"
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGARRISON_SANITIZE=ON
    cmake --build "$build_dir" -j "$jobs"
    # LeakSanitizer cannot follow the display driver's threads; leaks in our code show as
    # heap-use-after-free or in the engine tests, which link no display stack.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir "$build_dir" --output-on-failure -j "${SANITIZE_TEST_JOBS:-$(nproc)}"
    echo "sanitize address: passed in $((SECONDS - start)) s"
}

run_thread() {
    local start=$SECONDS
    local build_dir="${GARRISON_TSAN_BUILD_DIR:-build-tsan}"
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARRISON_SANITIZE=thread
    cmake --build "$build_dir" --target render_tests -j "$jobs"
    # Every report fails the run; only system libraries' own races are suppressed, each with its reason.
    SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt" \
        "$build_dir/render_tests" --gtest_filter='Audio*'
    echo "sanitize thread: passed in $((SECONDS - start)) s"
}

case "$mode" in
    address) run_address ;;
    thread) run_thread ;;
    all) run_thread; run_address ;;
esac
