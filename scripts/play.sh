#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Extra arguments go to the game
# (for example --headless --frames 600, or --lang Chinese).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build_dir="${GARRISON_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target garrison
exec "$build_dir/garrison" "$@"
