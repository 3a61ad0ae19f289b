#!/usr/bin/env bash
# The kill campaign: the game is killed (SIGKILL) at random moments of an autoplay run, again
# and again on one save, and after every kill `garrison check-save` must find the save whole.
#
#   scripts/kill-campaign.sh [N=50] [--seed S]
#
# GARRISON_BIN names the binary to use (default: build/garrison, built if missing);
# GARRISON_ASSETS an asset folder other than the one beside it.
# Each run continues the save of the last, so the kills fall in loading, paying, fighting and
# level changes as the campaign moves on. Last line: "kill campaign: H/N held". Exit 0 when
# every kill held. Not part of CI's default run: it takes some wall minutes.
set -u
cd "$(dirname "$0")/.."

kills=50
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="${2:?--seed needs a value}"; shift 2 ;;
    --seed=*) seed="${1#--seed=}"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *[!0-9]*|'') echo "kill-campaign: unexpected argument '$1'" >&2; exit 2 ;;
    *) kills="$1"; shift ;;
  esac
done
case "$seed" in *[!0-9]*|'') echo "kill-campaign: --seed takes a number" >&2; exit 2 ;; esac

bin="${GARRISON_BIN:-}"
if [ -z "$bin" ]; then
  bin=build/garrison
  if [ ! -x "$bin" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build build || exit 2
  fi
fi
[ -x "$bin" ] || { echo "kill-campaign: $bin is not an executable" >&2; exit 2; }
assets=()
[ -n "${GARRISON_ASSETS:-}" ] && assets=(--assets "$GARRISON_ASSETS")

work="$(mktemp -d "${TMPDIR:-/tmp}/garrison-kill-XXXXXX")"
data="$work/data"
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; fi
  if [ "${keep:-0}" = 1 ]; then echo "kill-campaign: the save and logs are kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

RANDOM=$seed
held=0
for ((i = 1; i <= kills; i++)); do
  # Wall times spread over three bands, so some kills land while the level still loads,
  # others in the middle of a base or a battle, and some after long play.
  case $((RANDOM % 3)) in
    0) ms=$((200 + RANDOM % 800)) ;;
    1) ms=$((1000 + RANDOM % 3000)) ;;
    *) ms=$((4000 + RANDOM % 4001)) ;;
  esac
  at="$((ms / 1000)).$(((ms % 1000) / 100))"
  "$bin" --headless --autoplay "${assets[@]}" --data-dir "$data" --seed "$((seed * 1000 + i))" \
    >>"$work/game.log" 2>&1 &
  game_pid=$!
  sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -9 "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    ended=""
  else
    wait "$game_pid"
    ended=" (the game had stopped by itself with status $?)"
  fi
  game_pid=""
  level="$("$bin" prefs get recentlevel --data-dir "$data" 2>/dev/null || echo 1)"
  report="$("$bin" check-save "${assets[@]}" --data-dir "$data" 2>&1)"
  status=$?
  if [ $status -eq 0 ] && [ -z "$ended" ]; then
    held=$((held + 1))
    echo "kill $i at $at s (level $level): held"
  else
    keep=1
    first="$(printf '%s\n' "$report" | head -n 1)"
    echo "kill $i at $at s (level $level): broken: ${first:-check-save exited $status}$ended"
    printf '%s\n' "$report" >"$work/check-$i.txt"
  fi
done
echo "kill campaign: $held/$kills held"
[ "$held" -eq "$kills" ]
