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
# The browser build and its tests in a real (headless) browser.
bash scripts/web-test.sh
