// The preset library of one processor: rebuilding the preset index from 10,000 preset files (on
// the "Preset Searching" thread, budget 1 s), and loading one preset on the message thread among
// those files (budget 5 ms; the parameters are then set on the state thread).
// Run with a scratch home folder: the presets folder lies below it.
//   HOME=$(mktemp -d) build/rel/benchmarks/fervor_bench --benchmark_filter=BM_Preset

#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/factory/UpperLayers.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/processor/PresetFile.h"
#include "core/processor/PresetIndexRebuild.h"
#include "synth/FervorSynthAP.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int numFiles = 10000;
constexpr int numPacks = 20;

/** 10,000 synth presets in 20 pack folders, each with the synth's whole state, made once. */
void makeTenThousandPresets (FervorSynthAP& synth)
{
    const auto folder = synth.getPresetFolder();

    if (folder.getChildFile ("Pack 19").getNumberOfChildFiles (juce::File::findFiles, "*.fx") == numFiles / numPacks)
        return;

    folder.deleteRecursively();
    synth.resetPresetInfo();
    synth.getPresetInfo().setProperty ("name", "Template", nullptr);
    synth.savePresetFile();
    auto preset = PresetFile::read (synth.findPresetFile ("Template")).tree;
    synth.findPresetFile ("Template").deleteFile();

    for (int i = 0; i < numFiles; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 5);
        preset.setProperty ("name", name, nullptr).setProperty ("preset_name", name, nullptr)
              .setProperty ("pack", "Pack " + juce::String (i % numPacks), nullptr)
              .setProperty ("tags", "bass, warm, " + juce::String (i % 7), nullptr);
        PresetFile::write (preset, folder.getChildFile ("Pack " + juce::String (i % numPacks)).getChildFile (name + ".fx"));
    }
}

void BM_PresetIndexRebuildTenThousandFiles (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    installUpperLayers();
    auto shared = getSharedData();
    FervorSynthAP synth;
    synth.loadDefaultPreset = false;
    makeTenThousandPresets (synth);

    // The first rebuild makes every entry; later ones (state.range (0) == 1) reconcile a full index.
    PresetIndexRebuild::Result previous;
    PresetIndexRebuild::run (juce::ValueTree ("presets"), synth.getPresetFolder(), previous, [] { return false; });
    const auto snapshot = state.range (0) == 0 ? juce::ValueTree ("presets") : previous.index;

    for (auto _ : state)
    {
        PresetIndexRebuild::Result result;
        PresetIndexRebuild::run (snapshot, synth.getPresetFolder(), result, [] { return false; });
        benchmark::DoNotOptimize (result);
        state.counters["entries"] = result.index.getNumChildren();
    }

    synth.shutDownThreads();
}

void BM_PresetLoadOneAmongTenThousand (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    installUpperLayers();
    auto shared = getSharedData();
    FervorSynthAP synth;
    synth.loadDefaultPreset = false;
    makeTenThousandPresets (synth);
    synth.refreshPresetList (true);
    int next = 0;

    for (auto _ : state)
    {
        // Message-thread time of the load itself; the state thread's work is waited for outside it.
        synth.setPendingPresetName ({});
        synth.loadPresetByName ("Preset " + juce::String ((next++ * 997) % numFiles).paddedLeft ('0', 5));

        state.PauseTiming();
        synth.getPresetInfo();

        while (synth.isBusy())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        state.ResumeTiming();
    }

    synth.shutDownThreads();
}
} // namespace

BENCHMARK (BM_PresetIndexRebuildTenThousandFiles)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_PresetLoadOneAmongTenThousand)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (50);
