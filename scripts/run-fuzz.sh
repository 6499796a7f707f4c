#!/usr/bin/env bash
# Runs one libFuzzer target for a number of inputs, split over parallel jobs that share one corpus
# folder, and prints the total number of inputs run and whether anything was found.
#   scripts/run-fuzz.sh <target without _fuzz> [inputs, default 1000000] [jobs, default 4]
# Needs the fuzz build: CC=clang CXX=clang++ cmake -S . -B build/fuzz -DFERVOR_FUZZ=ON ...
# Leak checks are left to the test suite (LeakSanitizer after each input would make a run of a
# million inputs take hours); AddressSanitizer and UndefinedBehaviorSanitizer stay on.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=$1
inputs=${2:-1000000}
jobs=${3:-4}
binary="$root/build/fuzz/fuzz/${target}_fuzz"
[[ -x $binary ]] || { echo "no fuzz target $binary: build with -DFERVOR_FUZZ=ON" >&2; exit 2; }

# Every input writes and removes files: on a memory file system that costs next to nothing.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
work=$(mktemp -d "${TMPDIR:-/tmp}/fervor-fuzz-$target.XXXXXX")
mkdir -p "$work/corpus" "$work/artifacts"
cd "$work"
per_job=$(( (inputs + jobs - 1) / jobs ))

# Every sanitizer report ends the run as a finding (the build does not recover from any either).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# One process per job, each with its own home folder: jobs that shared one would write their
# inputs over each other's files between a reader's steps.
for ((j = 0; j < jobs; ++j)); do
    "$root/tests/support/run_isolated.sh" "$binary" "$work/corpus" "$root/tests/fuzz/corpus/$target" \
        -runs="$per_job" -detect_leaks=0 -timeout=30 -rss_limit_mb=4096 -seed=$((j + 1)) \
        -artifact_prefix="$work/artifacts/" > "$work/fuzz-$j.log" 2>&1 &
done
wait

total=0
for log in "$work"/fuzz-*.log; do
    done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1 || true)
    [[ -n $done_line ]] && total=$(( total + $(awk '{print $2}' <<< "$done_line") ))
done

findings=$(find "$work/artifacts" -type f | wc -l)
echo "$target: $total inputs in $jobs jobs, $findings findings (logs: $work)"
[[ $findings -eq 0 && $total -ge $inputs ]]
