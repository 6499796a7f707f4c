// Every effect editor at its design size: the size it comes in, and where each child lies, as one
// table (bounds as x, y, width, height; an empty rectangle for a parameter the editor shows
// nowhere). The editors are made through their processors, so the table also proves that each
// is registered for its processor class.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/AutoFilterUI.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"
#include "synth/lfo/WaveGenProcessor.h"

namespace
{
using namespace fervor::test;
using R = juce::Rectangle<int>;

// One row of a layout: the child to look up and the bounds it must have, in its parent's
// coordinates as getBounds() gives them. A key of "p" and a number stands for the slider of the
// parameter with that index; other keys name the remaining children, and findChild() resolves
// both.
struct Place
{
    const char* key;
    R bounds;
};

// One editor with its expected layout. The list of places need not be complete, and a child
// without a row goes unchecked (the graphic equaliser lists p2, p3 and p32 but none of the faders
// between), so a new control is covered only once it has a row.
struct LayoutCase
{
    const char* name;
    // A factory and not a finished rig, so the table itself holds no processor or editor: each
    // pair is made when the test reaches its row. Both makeRig and the hand-written
    // compactFilter() fit.
    std::function<EditorRig()> make;
    int width, height;                 // the design size
    std::vector<Place> places;
};

// The auto filter's editor in its compact form, made directly because compactLayout is a member of
// AutoFilterUI and has to be set before the size. This row therefore says nothing about the
// editor's registration; the full-size auto filter row covers that.
EditorRig compactFilter()
{
    EditorRig rig;
    auto processor = std::make_unique<AutoFilterProcessor>();
    auto editor = std::make_unique<AutoFilterUI> (*processor);
    // Set before setSize(), because the change of size is what makes JUCE call resized() and lay
    // the children out. In the other order they would be placed for the full layout and stay there
    // until the next resize.
    editor->compactLayout = true;
    editor->setSize (168, 200);
    // Moving the pointers leaves both objects where they are, so the editor's reference to the
    // processor stays valid once the rig owns them.
    rig.processor = std::move (processor);
    rig.editor = std::move (editor);
    return rig;
}

// Returns the table, built on the first call and shared by later ones; kept inside the function,
// it is not built while the program's static objects are still being initialised. Some rows mirror
// each other and should be changed together: the delay's right half repeats its left half 250
// pixels further on with parameter indices 9 higher, so p3 lies at x 0 and p12 at x 250.
const std::vector<LayoutCase>& layoutCases()
{
    // The editors divide their widths in different ways, so one formula cannot replace the
    // numbers. The seven knobs of the "lfo" row sit at the whole part of multiples of 300 / 7 =
    // 42.86: 42, 85, 128, 171. The chorus divides first, 250 / 4 = 62, and steps by that, so its
    // knobs end at 186 + 62 = 248 and leave 2 pixels free. The three band equaliser has steps of
    // 112.5, which come out as 112, 225 and 338.
    static const std::vector<LayoutCase> cases {
        { "gain", makeRig<GainProcessor>, 150, 150, { { "p0", R (45, 45, 60, 60) } } },

        { "reverb", makeRig<ReverbProcessor>, 400, 200,
          { { "p2", R (0, 0, 100, 100) }, { "p4", R (0, 100, 100, 100) }, { "p3", R (100, 0, 100, 100) },
            { "p1", R (100, 100, 100, 100) }, { "tt filter control", R (204, 0, 168, 200) },
            { "p0", R (376, 0, 20, 200) }, { "p5", R() } } },

        { "vocoder", makeRig<Vocoder>, 400, 200, { { "p1", R (10, 10, 80, 80) }, { "p0", R() } } },

        { "tremolo", makeRig<TremoloProcessor>, 250, 150,
          { { "p3", R (20, 0, 100, 20) }, { "p0", R (150, 0, 100, 20) }, { "p1", R (0, 25, 20, 105) },
            { "graph", R (20, 25, 225, 105) }, { "p2", R (20, 130, 225, 20) } } },

        { "flanger", makeRig<FlangerProcessor>, 400, 250,
          { { "p4", R (20, 0, 175, 20) }, { "p0", R (225, 0, 175, 20) }, { "p1", R (0, 25, 20, 205) },
            { "graph", R (20, 25, 175, 205) }, { "p3", R (20, 230, 175, 20) }, { "p5", R (205, 25, 20, 205) },
            { "goniometer", R (225, 25, 175, 205) }, { "p2", R (225, 230, 175, 20) } } },

        { "vibrato", makeRig<VibratoProcessor>, 250, 150,
          { { "p4", R (20, 0, 100, 20) }, { "p0", R (150, 0, 100, 20) }, { "p1", R (0, 25, 20, 105) },
            { "graph", R (20, 25, 100, 105) }, { "p3", R (20, 130, 100, 20) }, { "p5", R (130, 25, 20, 105) },
            { "goniometer", R (150, 25, 100, 105) }, { "p2", R (150, 130, 100, 20) } } },

        { "chorus", makeRig<ChorusProcessor>, 250, 150,
          { { "graph", R (0, 0, 250, 75) }, { "p0", R (0, 71, 62, 71) }, { "p1", R (62, 71, 62, 71) },
            { "p2", R (124, 71, 62, 71) }, { "p3", R (186, 71, 62, 71) }, { "p4", R() } } },

        { "delay", makeRig<DelayProcessor>, 550, 250,
          { { "p3", R (0, 0, 125, 20) }, { "p4", R (125, 0, 125, 20) }, { "p7", R (0, 20, 125, 20) },
            { "p5", R (125, 20, 125, 20) }, { "chart 1", R (0, 40, 250, 170) }, { "p8", R (0, 210, 125, 20) },
            { "p9", R (125, 210, 125, 20) }, { "p10", R (0, 230, 125, 20) }, { "p11", R (125, 230, 125, 20) },
            { "p12", R (250, 0, 125, 20) }, { "p13", R (375, 0, 125, 20) }, { "p16", R (250, 20, 125, 20) },
            { "p14", R (375, 20, 125, 20) }, { "chart 2", R (250, 40, 250, 170) }, { "p17", R (250, 210, 125, 20) },
            { "p18", R (375, 210, 125, 20) }, { "p19", R (250, 230, 125, 20) }, { "p20", R (375, 230, 125, 20) },
            { "p2", R (505, 31, 20, 187) }, { "p1", R (525, 31, 20, 187) },
            { "p0", R() }, { "p6", R() }, { "p15", R() } } },

        { "lfo", makeRig<WaveGenProcessor>, 300, 200,
          { { "graph", R (0, 5, 300, 100) }, { "p0", R (0, 100, 42, 100) }, { "p1", R (42, 100, 42, 100) },
            { "p2", R (85, 100, 42, 100) }, { "p3", R (128, 100, 42, 100) }, { "p4", R (171, 100, 42, 100) },
            { "p5", R (214, 100, 42, 100) }, { "p6", R (257, 100, 42, 100) } } },

        { "impulse tester", makeRig<ConvolutionProcessor>, 300, 120,
          { { "load", R (258, 2, 40, 40) }, { "p0", R (10, 10, 20, 100) }, { "histogram", R (10, 48, 280, 70) } } },

        { "envelope follower", makeRig<EnvFollowerProcessor>, 400, 200,
          { { "graph", R (0, 0, 400, 100) }, { "p0", R (0, 100, 50, 100) }, { "p1", R (50, 100, 50, 100) },
            { "p7", R (350, 100, 50, 100) } } },

        { "auto filter", makeRig<AutoFilterProcessor>, 500, 312,
          { { "chart", R (15, 0, 313, 297) }, { "p3", R (0, 0, 15, 297) }, { "p2", R (15, 297, 313, 15) },
            { "graph", R (347, 0, 153, 104) }, { "p5", R (332, 0, 15, 104) }, { "p4", R (347, 104, 153, 15) },
            { "p6", R (347, 119, 76, 15) }, { "p7", R (423, 119, 76, 15) }, { "p1", R (332, 297, 168, 15) },
            { "p0", R() } } },

        { "auto filter, compact", compactFilter, 168, 200,
          // (a bar slider is never lower than 14 pixels: the 13-pixel rows come out 14 high)
          { { "chart", R (13, 0, 155, 136) }, { "p2", R (13, 136, 155, 14) }, { "p3", R (0, 0, 13, 136) },
            { "graph", R (13, 150, 155, 37) }, { "p5", R (0, 150, 13, 37) }, { "p4", R (13, 187, 77, 14) },
            { "p6", R (90, 187, 77, 14) }, { "p0", R() }, { "p1", R() }, { "p7", R() } } },

        { "graphic eq", makeRig<GraphicEQProcessor>, 450, 150,
          { { "spectrum", R (4, 4, 442, 142) }, { "p2", R (4, 4, 14, 142) }, { "p3", R (18, 4, 14, 142) },
            { "p32", R (431, 4, 14, 142) }, { "p0", R() }, { "p1", R() } } },

        { "three band eq", makeRig<MultiBandEQProcessor>, 450, 150,
          { { "spectrum", R (0, 0, 450, 90) }, { "p1", R (0, 90, 112, 60) }, { "p2", R (112, 90, 112, 60) },
            { "p3", R (225, 90, 112, 60) }, { "p4", R (338, 90, 112, 60) } } },

        { "parametric eq", makeRig<ParametricEQProcessor>, 300, 200,
          { { "bands", R (0, 10, 25, 180) }, { "knob0", R (35, 20, 35, 51) }, { "knob1", R (35, 78, 35, 51) },
            { "knob2", R (35, 136, 35, 51) }, { "graph", R (100, 10, 200, 185) } } },

        { "dynamic filter", makeRig<DynFilterProcessor>, 400, 200,
          { { "family", R (5, 0, 100, 20) }, { "type", R (5, 35, 100, 20) }, { "p0", R (5, 60, 25, 140) },
            { "p3", R (80, 60, 25, 140) }, { "display", R (105, 0, 290, 200) } } },

        { "bit crusher", makeRig<BitCrusherProcessor>, 450, 250,
          { { "p3", R (0, 20, 83, 83) }, { "p4", R (0, 145, 83, 83) }, { "goniometer", R (93, 0, 235, 235) },
            { "p14", R (78, 0, 15, 235) }, { "p2", R (93, 235, 235, 15) }, { "noise", R (380, 0, 40, 25) },
            { "chart", R (353, 27, 67, 135) }, { "p9", R (338, 27, 15, 135) }, { "p8", R (353, 162, 67, 15) },
            { "graph", R (353, 181, 67, 54) }, { "p11", R (338, 181, 15, 54) }, { "p10", R (353, 235, 22, 15) },
            { "p12", R (375, 235, 22, 15) }, { "p13", R (397, 235, 22, 15) }, { "p1", R (430, 0, 20, 235) },
            { "p0", R() }, { "p5", R() }, { "p6", R() }, { "p7", R() } } },

        { "skewbox", makeRig<SkewboxProcessor>, 400, 250,
          { { "envelope", R (15, 0, 133, 166) }, { "p2", R (0, 0, 15, 166) }, { "p9", R (152, 0, 66, 50) },
            { "p10", R (152, 50, 66, 50) }, { "p13", R (152, 200, 66, 50) }, { "mode", R (0, 170, 148, 15) },
            { "adsr", R (0, 185, 148, 50) }, { "p3", R (0, 235, 37, 15) }, { "p6", R (111, 235, 37, 15) },
            { "p15", R (222, 0, 15, 151) }, { "chart", R (237, 0, 144, 151) }, { "p14", R (237, 151, 144, 15) },
            { "graph", R (237, 170, 144, 50) }, { "p16", R (237, 220, 144, 15) }, { "p17", R (222, 170, 15, 50) },
            { "p18", R (237, 235, 72, 15) }, { "p19", R (309, 235, 72, 15) }, { "p0", R (385, 0, 15, 250) },
            { "p1", R() }, { "p7", R() }, { "p8", R() } } },

        { "glitch machine", makeRig<GlitchProcessor>, 720, 300,
          { { "input", R (0, 0, 40, 201) }, { "output", R (680, 0, 40, 201) }, { "input view", R (44, 0, 421, 46) },
            { "steps", R (44, 50, 421, 150) }, { "p3", R (44, 216, 52, 84) }, { "p4", R (96, 216, 52, 84) },
            { "p5", R (148, 216, 52, 84) }, { "p6", R (200, 216, 52, 84) }, { "p8", R (256, 216, 52, 84) },
            { "p9", R (308, 216, 52, 84) }, { "p10", R (360, 216, 52, 84) }, { "p7", R (412, 216, 52, 84) },
            { "chart", R (481, 0, 195, 188) }, { "p13", R (481, 188, 195, 14) }, { "p14", R (469, 0, 12, 188) },
            { "graph", R (481, 204, 195, 80) }, { "p15", R (481, 284, 97, 14) }, { "p17", R (578, 284, 97, 14) },
            { "p16", R (469, 204, 12, 80) }, { "p0", R() }, { "p1", R() }, { "p2", R() }, { "p11", R() },
            { "p12", R() }, { "p18", R() } } },

        { "chance gate", makeRig<GaterProcessor>, 250, 200,
          { { "steps", R (0, 0, 250, 100) }, { "p0", R (0, 105, 100, 100) }, { "p1", R (100, 105, 100, 100) } } },

        { "stutter", makeRig<StutterProcessor>, 700, 250,
          { { "measure", R (4, 4, 692, 117) }, { "Gate", R (4, 129, 100, 25) }, { "Dynamics", R (4, 159, 100, 25) },
            { "p2", R (150, 129, 80, 80) }, { "p3", R (230, 129, 80, 80) }, { "p4", R (310, 129, 80, 80) },
            { "p5", R (390, 129, 80, 80) }, { "p6", R (470, 129, 80, 80) }, { "p7", R (550, 129, 80, 80) },
            { "p0", R() }, { "p1", R() } } },

        { "embertine", makeRig<EmbertineProcessor>, 670, 280,
          { { "equaliser", R (0, 4, 612, 276) }, { "limit button", R (616, 4, 50, 22) }, { "filter button", R (616, 26, 50, 22) },
            { "p3", R (616, 52, 50, 110) }, { "p1", R (616, 166, 50, 110) }, { "p0", R() }, { "p2", R() },
            { "p4", R() }, { "p5", R() }, { "curve", R() } } },

        { "overdrive", makeRig<OverdriveProcessor>, 700, 220,
          { { "p2", R (0, 0, 20, 220) }, { "scope", R (24, 12, 280, 120) }, { "p3", R (24, 136, 53, 84) },
            { "p4", R (88, 136, 53, 84) }, { "p5", R (153, 136, 53, 84) }, { "p6", R (217, 136, 53, 84) },
            { "p7", R (282, 136, 53, 84) }, { "equaliser", R (308, 12, 140, 203) }, { "curve", R (472, 12, 188, 188) },
            { "p12", R (455, 12, 15, 188) }, { "p13", R (472, 200, 188, 15) }, { "p14", R (665, 12, 15, 188) },
            { "p1", R (682, 12, 15, 188) }, { "p0", R() }, { "p8", R() }, { "p11", R() } } },

        { "multiband compressor", makeRig<MBandCompressorProcessor>, 400, 200,
          { { "p1", R (10, 20, 35, 35) }, { "p2", R (10, 60, 35, 35) }, { "p4", R (10, 100, 35, 35) },
            { "meters", R (50, 20, 260, 120) }, { "p0", R() }, { "p3", R() } } },

        { "ring modulator", makeRig<RingModProcessor>, 620, 400,
          { { "p1", R (0, 0, 13, 387) }, { "scope", R (13, 0, 413, 387) }, { "p2", R (13, 387, 413, 14) },   // (a bar is never lower than 14)
           
            { "graph", R (426, 0, 194, 100) }, { "p3", R (426, 100, 97, 20) }, { "p4", R (523, 100, 97, 20) },
            { "p5", R (426, 124, 97, 20) }, { "p6", R (523, 124, 97, 20) }, { "Flanger", R (430, 152, 63, 20) },
            { "Chorus", R (493, 152, 63, 20) }, { "Filter", R (556, 152, 63, 20) }, { "p8", R (430, 172, 63, 76) },
            { "p9", R (430, 248, 63, 76) }, { "p10", R (430, 324, 63, 76) }, { "p12", R (493, 172, 63, 76) },
            { "p16", R (556, 172, 63, 76) }, { "p18", R (556, 324, 63, 76) }, { "p0", R() }, { "p7", R() },
            { "p11", R() }, { "p15", R() } } },
    };

    return cases;
}

class EditorLayoutTest : public EffectEditorTest {};

// Walks the table without resizing anything, so the sizes are those set while the rig was made. A
// wrong size or place is reported and the walk goes on; a missing editor or a missing child that
// should be shown ends the test and leaves the later rows unjudged.
TEST_F (EditorLayoutTest, EveryEditorComesAtItsDesignSizeWithItsChildrenWhereTheTableSays)
{
    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.name);
        // Local to the loop body, so each editor and processor are gone before the next row makes
        // its own.
        auto rig = c.make();
        ASSERT_NE (rig.editor, nullptr) << "no editor registered";
        EXPECT_EQ (rig.editor->getWidth(), c.width);
        EXPECT_EQ (rig.editor->getHeight(), c.height);

        for (const auto& place : c.places)
        {
            // Stacked on the trace of the outer loop, so a failure names both the editor and the
            // key, for instance delay and p12.
            SCOPED_TRACE (place.key);
            // May be null, which is an accepted outcome for an empty row, so the pointer is not
            // tested until the kind of row is known.
            auto* child = findChild (*rig.editor, *rig.processor, place.key);

            if (place.bounds.isEmpty())
            {
                // Not shown: no slider at all, or one without bounds.
                EXPECT_TRUE (child == nullptr || child->getBounds().isEmpty());
                // The checks below read through the pointer, which can still be null here.
                continue;
            }

            ASSERT_NE (child, nullptr);
            EXPECT_EQ (child->getBounds(), place.bounds);
            // Asks for the component's own visible flag, which does not need the editor to be on
            // screen. Right bounds alone would also pass for a child that is laid out but hidden.
            EXPECT_TRUE (child->isVisible());
        }
    }
}

// Covers two things the table cannot show: the kind of control that fills a box in the skewbox,
// and the link from the vocoder's change messages to its editor's layout.
TEST_F (EditorLayoutTest, SkewboxModulationAmountsAreKnobsAndTheVocoderFollowsItsProcessor)
{
    auto skewbox = makeRig<SkewboxProcessor>();
    // Takes every index from mixModIndex to lfoAmpModIndex inclusive, so a parameter added between
    // the two must also be a forced knob in a box wider than it is high, or the test fails.
    for (int i = SkewboxProcessor::mixModIndex; i <= SkewboxProcessor::lfoAmpModIndex; ++i)
    {
        // The cast gives null both for a missing child and for one that is not a QM_Slider, so the
        // check below catches either.
        auto* knob = dynamic_cast<QM_Slider*> (findChild (*skewbox.editor, *skewbox.processor, "p" + juce::String (i)));
        ASSERT_NE (knob, nullptr);
        EXPECT_TRUE (knob->forceKnob);
        EXPECT_GT (knob->getWidth(), knob->getHeight());   // wider than high, still a knob
    }

    // A change message of the vocoder lays its editor out again.
    auto vocoder = makeRig<Vocoder>();
    auto* knob = findChild (*vocoder.editor, *vocoder.processor, "p1");
    ASSERT_NE (knob, nullptr);
    // Wipes the place the knob got when the editor was made. The editor's own size stays the same,
    // so no resize restores it and the change message has to.
    knob->setBounds ({});
    // Sent synchronously, so the listeners have run by the time the call returns and no message
    // queue has to be drained first.
    vocoder.processor->sendSynchronousChangeMessage();
    // The same rectangle as p1 in the vocoder's row of the table, so the two must be changed
    // together.
    EXPECT_EQ (knob->getBounds(), R (10, 10, 80, 80));
}
} // namespace
