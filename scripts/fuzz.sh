#!/usr/bin/env bash
# Fuzzes the readers of outside input (fuzz/*.cpp) with libFuzzer under the address and
# undefined-behaviour sanitizers.
#   scripts/fuzz.sh [--ci] [SECONDS_PER_TARGET=60] [TARGET...]
# Each target runs for the given time on the seeds made from the shipped assets
# (fuzz/seed_corpus.sh) and the kept corpus fuzz/corpus/<target>/; a crash input is written to
# fuzz/crashes/<target>/ and fails the run. Inputs kept in fuzz/crashes/ are replayed first,
# so a mended fault stays mended. Unless --ci is given, the inputs found that reach what the
# seeds do not are merged into the kept corpus, minimised.
# FUZZ_CORES="2 3 4 5 6" runs the targets side by side, each pinned to one of those cores.
set -euo pipefail
cd "$(dirname "$0")/.."

ci=0
if [ "${1:-}" = --ci ]; then
    ci=1
    shift
fi
seconds="${1:-60}"
[ $# -gt 0 ] && shift
all_targets=(json_codec saved_lists tables language templates)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

bash scripts/setup.sh
# -O1 with line tables: the usual fuzzing build, stacks still name the line. A CI run instruments
# only the readers and builds the rest of the tree unoptimised, in its own directory, as that
# takes a fraction of the time.
if [ "$ci" = 1 ]; then
    build_dir="${GARRISON_FUZZ_BUILD_DIR:-build-fuzz/ci}"
    scope=readers
    flags="-O0"
else
    build_dir="${GARRISON_FUZZ_BUILD_DIR:-build-fuzz}"
    scope=all
    flags="-O1 -gline-tables-only"
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DGARRISON_FUZZ=ON -DGARRISON_FUZZ_SCOPE="$scope" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS_FUZZ="$flags" -DCMAKE_CXX_FLAGS_FUZZ="$flags" >/dev/null
cmake --build "$build_dir" --target fuzz_all -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
work="$(realpath -m "$build_dir/fuzz-work")"
mkdir -p "$work"
bash fuzz/seed_corpus.sh "$work/seeds" >/dev/null

# Phones and browsers give about 1 MB of stack; the readers must live within it (the
# sanitizers' larger frames make this the stricter test).
stack_kb="${FUZZ_STACK_KB:-1024}"

# Runs one target; leaves "<execs> <crashes>" in $work/<target>.result.
run_target() {
    local t="$1" pin="$2"
    local bin="$build_dir/fuzz/$t" corpus="fuzz/corpus/$t" crashes="fuzz/crashes/$t" fresh="$work/$t.new"
    local log="$work/$t.log" crashed=0
    mkdir -p "$corpus" "$crashes"
    rm -rf "$fresh" && mkdir -p "$fresh"
    # Inputs that once crashed must now be read without harm.
    local old=()
    while IFS= read -r -d '' f; do old+=("$f"); done < <(find "$crashes" -type f ! -name '.*' -print0)
    if [ ${#old[@]} -gt 0 ] && ! (ulimit -s "$stack_kb"; exec $pin "$bin" "${old[@]}") >"$work/$t.replay.log" 2>&1; then
        echo "$t: a kept crash input crashes again (see $work/$t.replay.log)" >&2
        crashed=1
    fi
    local before
    before=$(find "$crashes" -type f | wc -l)
    local seeds="$work/seeds/$t" dict=()
    [ -f "$work/seeds/$t.dict" ] && dict=(-dict="$work/seeds/$t.dict")
    local status=0
    (ulimit -s "$stack_kb"
     exec $pin "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$crashes/" "$fresh" "$corpus" "$seeds") >"$log" 2>&1 || status=$?
    local after execs
    after=$(find "$crashes" -type f | wc -l)
    crashed=$((crashed + after - before))
    # A target that dies before any input (a broken start, say) leaves no input behind: still a failure.
    if [ "$status" -ne 0 ] && [ "$after" -eq "$before" ]; then
        echo "$t: the fuzzer stopped with status $status and no crash input (see $log)" >&2
        crashed=$((crashed + 1))
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [ -z "$execs" ] && execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
    # Keep the corpus small: the seeds are made afresh each run, so only the inputs that reach
    # code beyond them are kept, the fewest that do (by edges, not by hit counts).
    if [ "$ci" = 0 ]; then
        local merged="$work/$t.merged"
        rm -rf "$merged" && cp -r "$seeds" "$merged"
        if $pin "$bin" -merge=1 -use_counters=0 "$merged" "$corpus" "$fresh" "$crashes" >"$work/$t.merge.log" 2>&1; then
            (cd "$seeds" && find . -type f -exec rm -f "$merged/{}" \;)
            find "$corpus" -type f -delete
            cp "$merged"/* "$corpus"/ 2>/dev/null || true
        fi
    fi
    echo "${execs:-0} $crashed" >"$work/$t.result"
}

cores=(${FUZZ_CORES:-})
pids=()
i=0
for t in "${targets[@]}"; do
    if [ ! -x "$build_dir/fuzz/$t" ]; then
        echo "unknown fuzz target: $t (known: ${all_targets[*]})" >&2
        exit 2
    fi
    if [ ${#cores[@]} -gt 0 ]; then
        run_target "$t" "taskset -c ${cores[$((i % ${#cores[@]}))]}" &
        pids+=($!)
    else
        run_target "$t" ""
    fi
    i=$((i + 1))
done
for p in "${pids[@]}"; do wait "$p"; done

total_execs=0
total_crashes=0
for t in "${targets[@]}"; do
    read -r execs crashes <"$work/$t.result"
    echo "$t: $execs execs, $crashes crashes"
    [ "$crashes" -gt 0 ] && echo "  log: $work/$t.log; inputs: fuzz/crashes/$t/"
    total_execs=$((total_execs + execs))
    total_crashes=$((total_crashes + crashes))
done
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $total_execs execs, $total_crashes crashes"
[ "$total_crashes" -eq 0 ]
