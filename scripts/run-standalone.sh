#!/usr/bin/env bash
# Installs what is missing, builds the standalone program (Release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
      -DFERVOR_BUILD_TESTS=OFF -DFERVOR_BUILD_BENCHMARKS=OFF
cmake --build "$root/build/release" -j"$(nproc)" --target FervorSynth_Standalone

app="$root/build/release/FervorSynth_artefacts/Release/Standalone/QM Fervor Synth"
if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting under a virtual X server (xvfb-run)."
    exec xvfb-run -a "$app"
fi
exec "$app"
