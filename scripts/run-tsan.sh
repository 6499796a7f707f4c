#!/usr/bin/env bash
# Builds the core, params, fxrack, synth and online test suites with ThreadSanitizer (build/tsan) and runs
# them (under a virtual X server when there is no display). Every test process writes its reports
# to build/tsan/tsan-reports; the script ends with one line per distinct report. Suppressions:
# tests/support/tsan.supp. Extra arguments go to ctest (for example -R SynthProcessor). FERVOR_JOBS
# sets the number of parallel build and test jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build="$root/build/tsan"
jobs=${FERVOR_JOBS:-$(nproc)}
suites=(core_tests params_tests fxrack_tests synth_tests online_tests)

export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFERVOR_TSAN=ON -DFERVOR_SANITIZE=OFF \
      -DFERVOR_BUILD_BENCHMARKS=OFF -DFERVOR_PLUGINVAL=
cmake --build "$build" -j"$jobs" --target "${suites[@]}"

reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:log_path=$reports/tsan:history_size=7:second_deadlock_stack=1:halt_on_error=0"

. "$root/scripts/start-xvfb.sh"

cd "$build"
status=0
ctest --output-on-failure -j"$jobs" --timeout 1200 -L "^(core|params|fxrack|synth|online)$" "$@" || status=$?

# One line per distinct report: its summary and the first frame of each stack in it.
if compgen -G "$reports/tsan.*" >/dev/null; then
    echo
    echo "ThreadSanitizer reports (in $reports):"
    grep -h "^SUMMARY: ThreadSanitizer" "$reports"/tsan.* | sort | uniq -c | sort -rn
    status=1
else
    echo "No ThreadSanitizer reports."
fi

exit $status
