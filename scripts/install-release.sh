#!/usr/bin/env bash
# Installs what is missing, builds the VST3 plug-in and the standalone program in Release (no
# sanitizer, no tests) in build/release, and installs the VST3 bundle into ~/.vst3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$root"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DFERVOR_BUILD_TESTS=OFF -DFERVOR_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)" --target FervorSynth_VST3 FervorSynth_Standalone

artefacts="$build/FervorSynth_artefacts/Release"
bundle="$artefacts/VST3/QM Fervor Synth.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/QM Fervor Synth.vst3"
cp -R "$bundle" "$HOME/.vst3/"

echo "VST3 plug-in:       $HOME/.vst3/QM Fervor Synth.vst3 (built in $bundle)"
echo "Standalone program: $artefacts/Standalone/QM Fervor Synth"
