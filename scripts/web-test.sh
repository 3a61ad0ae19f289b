#!/usr/bin/env bash
# Builds the browser build and runs its tests in Debian's chromium (headless, software GL) through
# playwright-core; ends with "N passed, M failed". Exit status 0 only when nothing failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/web.sh" --build
export NODE_PATH="$root/build-web/deps/node_modules"
export GARRISON_WEB_ROOT="$root/build-web/www"
exec node "$root/tests/web/browser-tests.mjs" "$@"
