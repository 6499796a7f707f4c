#!/usr/bin/env bash
# Runs the host validator pluginval on the built VST3 bundle at the strictest level, once per seed
# (a fresh validator process each time), and stops at the first run that fails, printing its log.
#
#   run_pluginval.sh <pluginval> <VST3 binary folder or bundle> <output folder> <seed>...
#
# The environment may give FERVOR_PRELOAD (the sanitizer runtime a sanitized plug-in needs in an
# uninstrumented host) and FERVOR_PLUGINVAL_SEEDS (seeds that replace the ones given). The
# validator needs an X display for its editor tests: without DISPLAY it runs under xvfb-run.
#
# The acceptance is ten clean runs in a row; from the build folder:
#   FERVOR_PLUGINVAL_SEEDS="1 2 3 4 5 6 7 8 9 10" ctest -R PluginDeliverable.Pluginval --output-on-failure
# Exit codes: 0 all runs passed, 1 a run failed, 77 the validator cannot run here (test skipped).
set -u

skip=77
pluginval=${1:?pluginval path}
bundle=${2:?VST3 bundle}
out=${3:?output folder}
shift 3
seeds=("$@")

if [ -n "${FERVOR_PLUGINVAL_SEEDS:-}" ]; then
    read -r -a seeds <<< "$FERVOR_PLUGINVAL_SEEDS"
fi
[ ${#seeds[@]} -gt 0 ] || seeds=(1)

if [ ! -x "$pluginval" ]; then
    echo "pluginval not found or not executable at '$pluginval': skipped"
    exit $skip
fi

# CMake hands over the folder of the bundle's binary: the bundle is two folders up.
case "$bundle" in
    *.vst3) ;;
    *) bundle=$(cd "$bundle/../.." && pwd) ;;
esac

if [ ! -d "$bundle" ]; then
    echo "no VST3 bundle at '$bundle'"
    exit 1
fi

display=()
if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null 2>&1; then
        echo "no X display and no xvfb-run: skipped"
        exit $skip
    fi
    display=(xvfb-run -a)
fi

mkdir -p "$out"

for seed in "${seeds[@]}"; do
    run="$out/seed-$seed"
    rm -rf "$run"
    mkdir -p "$run"
    echo "pluginval seed $seed: $bundle"

    # The sanitizer runtime is preloaded into the validator process only (not into xvfb-run).
    # Mesa's llvmpipe JIT frees with free() what LLVM allocated with new, which AddressSanitizer
    # stops at once when the editor renders through OpenGL; Mesa's softpipe draws the same without
    # a JIT, so every sanitizer check stays on.
    # The validator unloads the plug-in before it exits, so a leak report at its exit names no
    # code of ours ("<unknown module>") and cannot be told from the validator's own: the leak check
    # stays with the test processes, which load our code for their whole life.
    "${display[@]}" env ${FERVOR_PRELOAD:+LD_PRELOAD="$FERVOR_PRELOAD"} GALLIUM_DRIVER=softpipe \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        "$pluginval" --strictness-level 10 --random-seed "$seed" --timeout-ms 120000 \
                     --output-dir "$run" --validate "$bundle" > "$run/console.txt" 2>&1
    status=$?

    if [ $status -ne 0 ]; then
        # The console output holds the validator's whole log and, besides, the framework's
        # assertions and the sanitizer reports (a crash leaves the log file itself empty).
        # Repeated lines are shown once, with their count.
        echo "pluginval seed $seed failed (exit status $status); its log ($run):"
        uniq -c "$run/console.txt" | sed -E 's/^ +1 //; s/^ +([0-9]+) /[x\1] /'
        exit 1
    fi

    echo "pluginval seed $seed passed"
done

exit 0
