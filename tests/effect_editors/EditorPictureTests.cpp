// A picture of every effect editor in its frame (saved under <build>/snapshots), each checked for
// one thing it must show there.

#include "effect_editors/EffectEditorTestSupport.h"

#include "editor/AP_Editor.h"
#include "effect_editors/DynFilterDisplay.h"
#include "effect_editors/ParaFreqGraph.h"
#include "effect_editors/StutterUI.h"
#include "effect_editors/VaultsongUI.h"
#include "effects/ModulatedEffectRig.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/CompressorProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/VaultsongProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"
#include "synth/lfo/WaveGenProcessor.h"

namespace
{
using namespace fervor::test;

/** What the picture must show: in the area of one child (by key, see findChild), either at least
    `count` pixels near a colour, or (without a colour) at least `count` distinct colours. */
struct Shows
{
    const char* key;
    int count;
    juce::uint32 colour = 0;
    int tolerance = 40;
};

struct PictureCase
{
    const char* name;
    std::function<EditorRig()> make;
    Shows shows;
};

/** The equaliser with its third band at 1 kHz, +6 dB, so its handle lies inside the graph. */
EditorRig parametricEq()
{
    auto rig = makeRig<ParametricEQProcessor>();
    auto& band = static_cast<ParametricEQProcessor&> (*rig.processor).getBand (2);
    band.getParam (DynFilterProcessor::freqIndex)->setPlainValue (1000.0f);
    band.getParam (DynFilterProcessor::gainIndex)->setPlainValue (6.0f);
    return rig;
}

/** A rhythm effect with a staircase of step chances drawn. */
template <typename Processor>
EditorRig withSteps()
{
    auto rig = makeRig<Processor>();
    for (int step = 0; step < ChanceSequence::numSteps; ++step)
        static_cast<Processor&> (*rig.processor).sequence.setProbability (step, (float) (step % 4 + 1) / 4.0f);
    return rig;
}

/** The stutter after a second of noise: its measure view shows the waveform recorded so far. */
EditorRig stutterWithInput()
{
    auto rig = makeRig<StutterProcessor>();
    {
        EffectRig driver (*rig.processor, 44100.0, 512, 120.0);
        driver.runStereo (whiteNoise (44100, 3));
        rig.processor->setPlayHead (nullptr);
    }

    if (auto* editor = dynamic_cast<StutterUI*> (rig.editor.get()))
        editor->measureView.renderNewColumns();

    return rig;
}

/** The convolution echo with its knob panel folded out. */
EditorRig vaultsongWithControls()
{
    auto rig = makeRig<VaultsongProcessor>();
    if (auto* editor = dynamic_cast<VaultsongUI*> (rig.editor.get()))
    {
        editor->controlsButton.setToggleState (true, juce::dontSendNotification);
        editor->resized();
    }
    return rig;
}

const std::vector<PictureCase>& pictureCases()
{
    static const std::vector<PictureCase> cases {
        { "gain", makeRig<GainProcessor>, { "p0", 20 } },                                   // the knob
        { "reverb", makeRig<ReverbProcessor>, { "tt filter control", 40 } },              // the filter's chart and LFO
        { "vocoder", makeRig<Vocoder>, { "p1", 20 } },                                    // "Pitch Shift"
        { "tremolo", makeRig<TremoloProcessor>, { "graph", 6 } },                         // the LFO trace
        { "flanger", makeRig<FlangerProcessor>, { "goniometer", 6 } },
        { "vibrato", makeRig<VibratoProcessor>, { "graph", 6 } },
        { "chorus", makeRig<ChorusProcessor>, { "graph", 6 } },
        { "delay", makeRig<DelayProcessor>, { "chart 1", 20 } },                          // the echo filter's curve
        { "lfo", makeRig<WaveGenProcessor>, { "graph", 6 } },
        { "impulse tester", makeRig<ConvolutionProcessor>, { "load", 6 } },               // the folder icon
        { "envelope follower", makeRig<EnvFollowerProcessor>, { "graph", 6 } },           // level and envelope paths
        { "auto filter", makeRig<AutoFilterProcessor>, { "chart", 20 } },
        { "graphic eq", makeRig<GraphicEQProcessor>, { "p20", 3 } },                       // a band's fader
        { "three band eq", makeRig<MultiBandEQProcessor>, { "spectrum", 40, 0xff808080, 24 } },   // the grey response
        { "parametric eq", parametricEq, { "graph", 6, 0xffff8c00, 90 } },                         // a band's handle
        { "dynamic filter", makeRig<DynFilterProcessor>, { "display", 30, 0xffdaa520, 60 } },      // the goldenrod response
        { "bit crusher", makeRig<BitCrusherProcessor>, { "chart", 20 } },
        { "skewbox", makeRig<SkewboxProcessor>, { "envelope", 6 } },
        { "glitch machine", withSteps<GlitchProcessor>, { "steps", 6 } },                       // the chance bars
        { "chance gate", withSteps<GaterProcessor>, { "steps", 6 } },
        { "stutter", stutterWithInput, { "measure", 6 } },                                      // the recorded waveform
        { "compressor", makeRig<CompressorProcessor>, { "curve", 6 } },                         // the transfer curve
        { "embertine", makeRig<EmbertineProcessor>, { "equaliser", 3 } },
        { "overdrive", makeRig<OverdriveProcessor>, { "curve", 6 } },
        { "multiband compressor", makeRig<MBandCompressorProcessor>, { "meters", 6 } },
        { "limiter", makeRig<LimiterProcessor>, { "controls", 10 } },                           // the tinted stage rows
        { "ring modulator", makeRig<RingModProcessor>, { "Flanger", 3 } },
        { "vaultsong", vaultsongWithControls, { "panel", 10 } },                                 // the folded-out knobs
    };

    return cases;
}

/** The graphs build their curves on their timers: run one tick of each. */
void tickGraphs (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
    {
        if (auto* graph = dynamic_cast<ParaFreqGraph*> (child))
            graph->timerCallback();
        if (auto* display = dynamic_cast<DynFilterDisplay*> (child))
            display->timerCallback();
    }
}

class EditorPictureTest : public EffectEditorTest {};

TEST_F (EditorPictureTest, EveryEditorInItsFrameShowsWhatItMust)
{
    for (const auto& c : pictureCases())
    {
        SCOPED_TRACE (c.name);
        auto rig = c.make();
        ASSERT_NE (rig.editor, nullptr);

        auto* inner = rig.editor.release();
        {
            AP_Editor frame (inner, *rig.processor);
            ASSERT_EQ (frame.getInnerEditor(), inner);
            tickGraphs (*inner);

            auto* child = findChild (*inner, *rig.processor, c.shows.key);
            ASSERT_NE (child, nullptr);

            const auto picture = render (frame);
            savePng (picture, juce::String ("effect editor ") + c.name);

            const auto area = frame.getLocalArea (child, child->getLocalBounds()).getIntersection (picture.getBounds());
            ASSERT_FALSE (area.isEmpty());

            if (c.shows.colour != 0)
                EXPECT_GE (pixels::countNear (picture, area, juce::Colour (c.shows.colour), c.shows.tolerance), c.shows.count);
            else
                EXPECT_GE (pixels::distinctColours (picture, area), c.shows.count);
        }
    }
}
} // namespace
