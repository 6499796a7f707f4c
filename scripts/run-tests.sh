#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test suite (under a virtual X server when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/test"
jobs=$(nproc)
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$root"
# FERVOR_PLUGINVAL (the path of the pluginval binary) adds the host-validator test of the VST3.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFERVOR_SANITIZE=ON -DFERVOR_PLUGINVAL="${FERVOR_PLUGINVAL:-}"
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

. "$root/scripts/start-xvfb.sh"
# Each test process gets its own virtual X server (see tests/support/run_isolated.sh).
export FERVOR_PRIVATE_DISPLAY=1

cd "$build"
rm -f Testing/Temporary/LastTestsFailed.log
status=0
ctest --output-on-failure -j"$jobs" --timeout 600 || status=$?
[ $status -eq 0 ] || "$root/scripts/print-failures.sh" Testing/Temporary
exit $status
