#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir="${GARRISON_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
# The shipped content must resolve end to end, as a player's install would load it.
"$build_dir/garrison" validate --assets assets
# The generated campaign content must be what its generators make.
python3 tools/content/test_generators.py
# The balance report on its fixture, and one short real simulation spread by GNU parallel over
# the local host (about 2 s on 2 cores).
python3 tools/report/test_balance_report.py
sim_dir="$(mktemp -d)"
GARRISON="$build_dir/garrison" bash scripts/simulate-hosts.sh : --levels 1-2 --runs 2 --report "$sim_dir" >/dev/null
rm -rf "$sim_dir"
# The readers under the fuzzer, briefly: the kept crash inputs, then 10 s per target on its
# corpus (about 7.5 min on 2 cores, most of it the clang build).
bash scripts/fuzz.sh --ci 10
# The browser build and its tests in a real (headless) browser.
bash scripts/web-test.sh
