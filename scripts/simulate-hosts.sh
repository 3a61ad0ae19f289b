#!/usr/bin/env bash
# Spreads the runs of `garrison simulate` over several hosts with GNU parallel, then merges them
# and writes the balance report here.
#
#   scripts/simulate-hosts.sh HOSTS SIMULATE-OPTIONS...
#   scripts/simulate-hosts.sh host1,host2 --levels 1-20 --runs 12 --report /shared/sim --minutes 200
#   scripts/simulate-hosts.sh : --levels 1-2 --runs 2 --report /tmp/sim     (":" is this host alone)
#
# HOSTS is GNU parallel's -S list (user@host, N/host for N jobs there, ":" for the local host); by
# default each host runs as many runs at once as it has cores. Every host must reach, at the same
# paths as here, the garrison binary (with its assets beside it) and the report folder: a shared
# file system, as on a build farm. The runs' own exit statuses stay on the hosts; the merge reads
# how each run ended from the last line of its stage log (a run with none crashed).
#
# Steps: `garrison simulate ... --commands` prepares the report folder and prints one command line
# per run; parallel runs them over ssh; `garrison simulate --report DIR --merge-only` merges,
# reports and exits 0 only if every run reached the level after the last one asked for.
# The binary is $GARRISON, else build/garrison under the repository.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
hosts="$1"
shift

here="$(cd "$(dirname "$0")/.." && pwd)"
garrison="${GARRISON:-$here/build/garrison}"
command -v parallel >/dev/null || { echo "simulate-hosts: GNU parallel is missing (Debian: apt-get install parallel)" >&2; exit 2; }
[ -x "$garrison" ] || { echo "simulate-hosts: $garrison is not a built garrison binary (set GARRISON)" >&2; exit 2; }

report=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --report) report="${args[i + 1]:-}" ;;
    --report=*) report="${args[i]#--report=}" ;;
  esac
done
[ -n "$report" ] || { echo "simulate-hosts: --report DIR is required" >&2; exit 2; }

commands="$(mktemp)"
trap 'rm -f "$commands"' EXIT
"$garrison" simulate "$@" --commands >"$commands"
mkdir -p "$report"
# Each line is one run; a failed run is reported by the merge, so parallel's status is not ours.
parallel --will-cite -S "$hosts" --joblog "$report/parallel-joblog.txt" <"$commands" || true
exec "$garrison" simulate --report "$report" --merge-only
