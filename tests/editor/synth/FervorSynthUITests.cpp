// The synth's own editor: where its parts sit at the design size, the two centre modes, and what
// its selectors, modulation table and controls change in the voices and in the rendered sound.

#include "editor/SynthControlsTestSupport.h"
#include "editor/AP_Editor.h"
#include "editor/AP_Layout.h"
#include "editor/MPE_NoteDisplay.h"
#include "editor/ModSlider.h"
#include "editor/PitchSlider.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "editor/SynthVoiceEditor.h"
#include "editor/Synth_ADSR_UI.h"
#include "editor/WaveGeneratorGraph.h"
#include "editor/synth/FervorSynthUI.h"
#include "editor/synth/SynthOscScope.h"
#include "editor/synth/Synth_Voice_Filter_Graph.h"
#include "fxrack/views/EffectsRack.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "support/ImageChecks.h"
#include "support/RealMouseEvents.h"
#include "support/Snapshots.h"

namespace
{
using namespace fervor::test;

// Opens the synth's editor on a test synth without a window or an audio device. Tests act on the
// controls, let the message queue deliver the result where it travels by message, and then look at
// the voices, the parameters or the rendered sound. The editor refers to the synth, so it is
// declared second and destroyed first.
class FervorSynthUITest : public ::testing::Test
{
protected:
    TestSynth s;
    FervorSynthUI ui { *s.synth };

    // triggerClick posts its click as a message, so the queue is drained before the caller looks
    // at the result. A failed assertion here leaves this helper but not the test that called it.
    void click (juce::Button& b)
    {
        b.triggerClick();
        ASSERT_TRUE (drainMessageQueue());
    }

    // Clicking the mode button that is on switches to the other side, so the click is made only
    // while browsing.
    void showPlay()
    {
        if (ui.isBrowsing())
            click (ui.getBrowseButton());
    }

    // Returns the mean of the left channel's RMS over the given number of blocks of 512 samples,
    // which must be at least one because the sum is divided by it. The synth keeps its state
    // between calls, so a note started in one call is still sounding in the next.
    float renderedRms (int blocks, juce::MidiBuffer events = {})
    {
        juce::AudioBuffer<float> buffer (2, 512);
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            {
                // The block runs under the processor's callback lock, as it would under a host
                // wrapper, and the inner scope lets go of the lock before the level is measured.
                const juce::ScopedLock sl (s.synth->getCallbackLock());
                s.synth->processBlock (buffer, events);
            }
            // The events belong to the first block. Left in the buffer, a note-on would start the
            // note again in each block that follows.
            events.clear();
            sum += buffer.getRMSLevel (0, 0, 512);
        }
        return (float) (sum / blocks);
    }
};

TEST_F (FervorSynthUITest, EveryPartSitsWhereTheLayoutPutsItAtTheDesignSize)
{
    // The rectangles below are absolute pixels for this size, so with another size there is no
    // point in comparing them.
    ASSERT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 1078, 715));
    showPlay();

    struct Place
    {
        const char* part;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // Sliders are fetched by parameter index. The parts form three columns starting near x 4, 377
    // and 760, above a keyboard strip that ends at 70 + 1008 = 1078 and 578 + 137 = 715, the
    // editor's own corner. Some rectangles overlap on purpose: the meter and the Wave button lie
    // within the scope, and the MPE overlay covers the keyboard exactly.
    const Place places[] = {
        { "scope", &ui.getScope(), { 4, 13, 365, 121 } },
        { "meter", &ui.getMeter(), { 325, 19, 40, 109 } },
        { "oscillator panel", &ui.getOscillatorPanel(), { 4, 150, 365, 134 } },
        { "oscillator button 1", &ui.getOscButton (0), { 5, 142, 30, 16 } },
        { "oscillator button 2", &ui.getOscButton (1), { 36, 142, 30, 16 } },
        { "oscillator button 3", &ui.getOscButton (2), { 67, 142, 30, 16 } },
        { "gain envelope", &ui.getGainEnvelope(), { 4, 300, 180, 70 } },
        { "Attack", ui.getSlider (3), { 4, 370, 90, 12 } },
        { "Decay", ui.getSlider (4), { 4, 382, 90, 12 } },
        { "Sustain", ui.getSlider (5), { 94, 370, 90, 12 } },
        { "Release", ui.getSlider (6), { 94, 382, 90, 12 } },
        { "filter envelope", &ui.getFilterEnvelope(), { 190, 300, 168, 70 } },
        { "Filter Attack", ui.getSlider (16), { 190, 370, 90, 12 } },
        { "Filter Decay", ui.getSlider (17), { 190, 382, 90, 12 } },
        { "Filter Sustain", ui.getSlider (18), { 280, 370, 90, 12 } },
        { "Filter Release", ui.getSlider (19), { 280, 382, 90, 12 } },
        { "Filter Amount", ui.getSlider (20), { 358, 300, 12, 70 } },
        { "modulation editor", &ui.getModulationEditor(), { 6, 410, 365, 161 } },
        { "filter graph", &ui.getFilterGraph(), { 389, 3, 365, 279 } },
        { "Filter Res", ui.getSlider (11), { 377, 3, 12, 279 } },
        { "Filter Freq", ui.getSlider (10), { 389, 282, 365, 12 } },
        { "filter-LFO graph", &ui.getFilterLfoGraph(), { 389, 300, 365, 70 } },
        { "LFO %", ui.getSlider (13), { 377, 300, 12, 70 } },
        { "LFO Freq", ui.getSlider (12), { 389, 370, 365, 12 } },
        { "LFO Warp", ui.getSlider (14), { 389, 382, 182, 12 } },
        { "LFO Phase", ui.getSlider (15), { 572, 382, 182, 12 } },
        { "XY pad", &ui.getXYPad(), { 377, 410, 377, 133 } },
        { "Bend Amount", ui.getSlider (65), { 377, 556, 92, 12 } },
        { "Slide", ui.getSlider (66), { 470, 556, 92, 12 } },
        { "Detune Amount", ui.getSlider (40), { 568, 556, 92, 12 } },
        { "Detune Decay", ui.getSlider (41), { 661, 556, 92, 12 } },
        { "effects rack", &ui.getEffectsRack(), { 760, 13, 317, 381 } },
        { "LFO editor", &ui.getLfoEditor(), { 760, 410, 317, 161 } },
        { "Poly", &ui.getPolyButton(), { 4, 578, 60, 20 } },
        { "pitch wheel", &ui.getPitchWheel(), { 4, 598, 30, 117 } },
        { "mod wheel", &ui.getModWheel(), { 34, 598, 30, 117 } },
        { "keyboard", &ui.getKeyboard(), { 70, 578, 1008, 137 } },
        { "MPE overlay", &ui.getMpeOverlay(), { 70, 578, 1008, 137 } },
        { "Wave", &ui.getWaveButton(), { 10, 53, 60, 24 } },
    };

    for (const auto& p : places)
    {
        ASSERT_NE (p.component, nullptr) << p.part;

        // A bar slider is never less than 14 pixels high (the slider's own rule).
        auto expected = p.bounds;
        // A row listed as 12 high is expected as 14, so Attack, at 370, reaches 384 and overlaps
        // Decay, at 382, by two pixels. The upright sliders, 70 or 279 high, are unchanged.
        if (dynamic_cast<QM_Slider*> (p.component) != nullptr)
            expected.setHeight (juce::jmax (14, expected.getHeight()));

        EXPECT_EQ (p.component->getBounds(), expected) << p.part;
    }

    // Play is on at this point, so clicking it brings back the browse side, where the search panel
    // takes the centre.
    click (ui.getPlayButton());
    EXPECT_EQ (ui.getSearchPanel().getBounds(), juce::Rectangle<int> (377, 6, 377, 526)) << "search panel";

    // Every parameter has a slider; those without a place never show.
    ASSERT_EQ (ui.getNumSliders(), s.synth->getParameters().size());
    for (int i = 0; i < ui.getNumSliders(); ++i)
    {
        // These 19 indices are the sliders named in the table above, and the two must be changed
        // together. A slider with no place keeps empty bounds but is still bound to the parameter
        // of its own index.
        const bool placed = (i >= 3 && i <= 6) || (i >= 10 && i <= 20) || i == 40 || i == 41 || i == 65 || i == 66;
        EXPECT_EQ (! ui.getSlider (i)->getBounds().isEmpty(), placed) << "slider " << i;
        EXPECT_EQ (ui.getSlider (i)->getParam(), s.synth->getParam (i)) << "slider " << i;
    }
}

TEST_F (FervorSynthUITest, BrowseAndPlaySwapTheCentre)
{
    // The two checks are not opposites: a half-finished switch, with parts of both sides showing,
    // fails both. Slider 10, the filter frequency, stands for the sliders that come and go with
    // the centre.
    auto centreShowsPlay = [&]
    {
        return ui.getFilterGraph().isVisible() && ui.getFilterLfoGraph().isVisible() && ui.getXYPad().isVisible()
            && ui.getSlider (10)->isVisible() && ! ui.getSearchPanel().isVisible();
    };
    auto centreShowsBrowse = [&]
    {
        return ! ui.getFilterGraph().isVisible() && ! ui.getFilterLfoGraph().isVisible() && ! ui.getXYPad().isVisible()
            && ! ui.getSlider (10)->isVisible() && ui.getSearchPanel().isVisible();
    };

    EXPECT_TRUE (ui.getBrowseButton().getToggleState());
    EXPECT_FALSE (ui.getPlayButton().getToggleState());
    EXPECT_TRUE (centreShowsBrowse());

    click (ui.getBrowseButton());   // the one that is on: switches to the other side
    EXPECT_FALSE (ui.getBrowseButton().getToggleState());
    EXPECT_TRUE (ui.getPlayButton().getToggleState());
    EXPECT_TRUE (centreShowsPlay());

    click (ui.getPlayButton());
    EXPECT_TRUE (ui.getBrowseButton().getToggleState());
    EXPECT_FALSE (ui.getPlayButton().getToggleState());
    EXPECT_TRUE (centreShowsBrowse());

    // This time the button clicked is the one that is off, which selects its own side. Both kinds
    // of click therefore lead to a change of centre.
    click (ui.getPlayButton());
    EXPECT_TRUE (centreShowsPlay());
}

TEST_F (FervorSynthUITest, TheFrameGetsTheSpacerAndTheModeButtonsInItsTopBar)
{
    // The synth is made top level before its editor is created, because the test needs the outer
    // frame. The inner editor found in it is a second FervorSynthUI on the same synth, separate
    // from the fixture's, and lives as long as the frame.
    s.synth->setUpTopLevel();
    std::unique_ptr<juce::AudioProcessorEditor> editor (s.synth->createEditor());
    auto* frame = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    auto* inner = dynamic_cast<FervorSynthUI*> (frame->getInnerEditor());
    ASSERT_NE (inner, nullptr) << "the synth's editor, not a blank panel";

    auto& layout = frame->getLayout();
    const auto components = inner->getTopBarComponents();
    ASSERT_EQ (components.size(), 3);
    // The inner editor supplies these components but the frame's layout is their parent, so their
    // positions below are in the layout's coordinates and can be compared directly.
    for (auto* c : components)
        EXPECT_EQ (c->getParentComponent(), &layout);

    // The spacer is hidden yet still has bounds, which hold its room to the left of the Browse
    // button.
    EXPECT_FALSE (inner->getSpacer().isVisible());
    EXPECT_TRUE (inner->getBrowseButton().isVisible());
    EXPECT_LT (inner->getSpacer().getRight(), inner->getBrowseButton().getX() + 1);
    EXPECT_EQ (inner->getBrowseButton().getRight(), inner->getPlayButton().getX());
    EXPECT_LT (inner->getPlayButton().getBottom(), AP_Layout::topBarHeight);

    // The synth's colour seed: green at brightness 0.2 (no scheme was saved).
    const auto seed = StyleSheet::getDefault()->findColour (Palette::seed);
    // Hue and brightness are compared apart because the reference green has a brightness of about
    // 0.5, not 0.2. Its hue of one third does not depend on how dark it is.
    EXPECT_NEAR (seed.getHue(), juce::Colour (0xff008000).getHue(), 0.01f);
    EXPECT_NEAR (seed.getBrightness(), 0.2f, 0.01f);
}

// Follows a choice from the selector, through its change message, to the filter of each voice. The
// static index mapping is checked first, so a wrong table can be told from a message that did not
// arrive.
TEST_F (FervorSynthUITest, FilterTypeSelectorSetsEveryVoicesFilter)
{
    // The selector's seven types leave out the constant-skirt band-pass and the all-pass.
    const int expected[] = { AutoFilterProcessor::lowPass, AutoFilterProcessor::highPass, AutoFilterProcessor::bandPass2,
                             AutoFilterProcessor::bandStop, AutoFilterProcessor::lowShelf, AutoFilterProcessor::highShelf,
                             AutoFilterProcessor::bandShelf };

    // With no voices the loop below would succeed without checking anything, and with one it could
    // not show that the choice is spread.
    ASSERT_GT (s.synth->getNumVoices(), 1);
    for (int index = 0; index < 7; ++index)
    {
        EXPECT_EQ (Synth_Voice_Filter_Graph::filterTypeForIndex (index), expected[index]);

        ui.getFilterGraph().getTypeSelector().setSelectedIndex (index);
        // Change messages are delivered later by the message loop, so the test pumps until the
        // last voice has the new type instead of checking at once.
        ui.getFilterGraph().getTypeSelector().sendChangeMessage();
        EXPECT_TRUE (pumpUntil ([&]
        {
            for (int v = 0; v < s.synth->getNumVoices(); ++v)
                if (s.synth->getVoice (v)->filter.getFilterType() != expected[index])
                    return false;
            return true;
        })) << "index " << index;
    }
}

// The shape takes the same route as the filter type: selector, change message, then the LFO
// generator inside each voice's filter. One voice still on another shape keeps the pump going.
TEST_F (FervorSynthUITest, FilterLfoShapeReachesEveryVoice)
{
    ui.getFilterLfoGraph().getWaveSelector().setSelectedIndex (WaveGenerator::square);
    ui.getFilterLfoGraph().getWaveSelector().sendChangeMessage();

    EXPECT_TRUE (pumpUntil ([&]
    {
        for (int v = 0; v < s.synth->getNumVoices(); ++v)
            if (s.synth->getVoice (v)->filter.lfo.generator.getWaveType() != WaveGenerator::square)
                return false;
        return true;
    }));
}

// The amount is a percentage and the depth is the amount divided by 100, so 50 gives 0.5 and -100
// gives -1, which turns the modulation round. Both depths are exact in a float, which is why they
// can be compared with ==.
TEST_F (FervorSynthUITest, ModulationAmountOfFiftySetsDepthOneHalf)
{
    auto& table = ui.getModulationEditor().getTable();
    ASSERT_EQ (table.getSource(), (int) FervorSynthAP::velocitySource);
    ASSERT_GT (table.getNumRows(), 0) << "the synth starts with velocity on its gain";
    ASSERT_EQ (table.getListBox().getSelectedRow(), 0);

    auto* entry = s.synth->getModulationList (FervorSynthAP::velocitySource).get (0);
    ASSERT_NE (entry, nullptr);
    // The table, its value slider and the synth's modulation list must point to the same object.
    // Otherwise the amount set below could land on a different entry from the one being read.
    EXPECT_EQ (table.getCurrentEntry(), entry);
    EXPECT_EQ (table.getValueSlider().getParam(), entry);

    auto& amount = table.getAmountParam();
    // The setter takes a position from 0 to 1, so the percentage is first converted through the
    // parameter's own range.
    amount.setNormalisedValue (amount.getNormalisableRange().convertTo0to1 (50.0f), true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return entry->getModulationDepth() == 0.5f; })) << entry->getModulationDepth();

    amount.setNormalisedValue (amount.getNormalisableRange().convertTo0to1 (-100.0f), true, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return entry->getModulationDepth() == -1.0f; }));
}

// Walks one parameter through the table: added, refused the second time, then deleted.
TEST_F (FervorSynthUITest, AddingAParameterSelectsItsNewRowAndBindsTheSliders)
{
    auto& table = ui.getModulationEditor().getTable();
    const auto rows = table.getNumRows();

    // Menu ids for parameters start at 10001, so the id less 10001 is the parameter index.
    table.menuItemChosen (10001 + FervorSynthAP::filterFreqParam);
    EXPECT_EQ (table.getNumRows(), rows + 1);
    // Rows count from zero and the new one goes at the end, so its index equals the old row count.
    // The value slider follows the selected row, and deleting that same index below restores the
    // table.
    EXPECT_EQ (table.getListBox().getSelectedRow(), rows);
    EXPECT_EQ (table.getValueSlider().getParam(), s.synth->getParam (FervorSynthAP::filterFreqParam));

    table.menuItemChosen (10001 + FervorSynthAP::filterFreqParam);
    EXPECT_EQ (table.getNumRows(), rows + 1) << "a parameter is listed once";

    table.deleteKeyPressed (rows);
    EXPECT_EQ (table.getNumRows(), rows);
    EXPECT_FALSE (s.synth->getModulationList (FervorSynthAP::velocitySource).contains (s.synth->getParam (FervorSynthAP::filterFreqParam)));
}

// The X and Y source buttons need MPE, while the bend amount slider is usable only without it, so
// one switch moves them in opposite directions.
TEST_F (FervorSynthUITest, MpeAxesAreOffWhileMpeIsOff)
{
    auto& mods = ui.getModulationEditor();
    auto& x = mods.getSourceButton (FervorSynthAP::mpeXSource);
    auto& y = mods.getSourceButton (FervorSynthAP::mpeYSource);

    ASSERT_FALSE (s.synth->isMpeEnabled());
    EXPECT_FALSE (x.isEnabled());
    EXPECT_FALSE (y.isEnabled());
    EXPECT_TRUE (ui.getSlider (FervorSynthAP::pitchBendAmountParam)->isEnabled());

    click (mods.getMpeButton());
    EXPECT_TRUE (s.synth->isMpeEnabled());
    EXPECT_TRUE (x.isEnabled());
    EXPECT_TRUE (y.isEnabled());
    // The source buttons have already changed by the time the click returns. The slider waits for
    // the synth's own change message, so it needs the pump.
    ASSERT_TRUE (pumpUntil ([&] { return ! ui.getSlider (FervorSynthAP::pitchBendAmountParam)->isEnabled(); }))
        << "\"Bend\" follows the synth's change message";

    // JUCE drops a triggered click on a disabled button, so this step has to come after MPE is
    // switched on.
    click (x);
    EXPECT_EQ (mods.getTable().getSource(), (int) FervorSynthAP::mpeXSource);
    // Counting the lit buttons shows that choosing X also turned off the source that was selected
    // before.
    int on = 0;
    for (int i = 0; i < FervorSynthAP::numSources; ++i)
        on += mods.getSourceButton (i).getToggleState() ? 1 : 0;
    EXPECT_EQ (on, 1);

    click (mods.getMpeButton());
    EXPECT_FALSE (s.synth->isMpeEnabled());
    EXPECT_FALSE (x.isEnabled());
    EXPECT_FALSE (y.isEnabled());
}

// Slide moves between notes of a single voice, so its slider is enabled in mono and disabled while
// the synth is polyphonic, which is the starting state.
TEST_F (FervorSynthUITest, PolySwitchEnablesSlideOnlyInMono)
{
    EXPECT_TRUE (ui.getPolyButton().getToggleState());
    EXPECT_FALSE (ui.getSlider (FervorSynthAP::portamentoParam)->isEnabled());

    click (ui.getPolyButton());
    EXPECT_FALSE (s.synth->isPoly());
    EXPECT_TRUE (ui.getSlider (FervorSynthAP::portamentoParam)->isEnabled());

    click (ui.getPolyButton());
    EXPECT_TRUE (s.synth->isPoly());
}

// The button's visibility is settled during layout, so each change of the flag is followed by a
// call to resized. The flag sits in the shared state and is put back at the end.
TEST_F (FervorSynthUITest, WaveButtonShowsOnlyInDebugMode)
{
    ASSERT_FALSE (s.shared->debugMode.load());
    ui.resized();
    EXPECT_FALSE (ui.getWaveButton().isVisible());

    s.shared->debugMode = true;
    ui.resized();
    EXPECT_TRUE (ui.getWaveButton().isVisible());
    s.shared->debugMode = false;
}

// Checks that a drag on the screen reaches the sound without help from the message loop: the
// gesture sets the parameter and the next block reads it.
TEST_F (FervorSynthUITest, AKnobTurnedOnScreenIsHeardInTheNextBlock)
{
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    renderedRms (40, note);   // past the attack, into the sustain
    const auto before = renderedRms (2);
    // The later limits are fractions of this level, so the note must be clearly audible first.
    ASSERT_GT (before, 0.01f);

    // The output volume's fader on the meter, dragged from the top to the bottom.
    auto* fader = ui.getMeter().getGainSlider();
    ASSERT_NE (fader, nullptr);
    const auto top = juce::Point<float> ((float) fader->getWidth() / 2.0f, 1.0f);
    // The drag ends 200 pixels below the fader, so the value is pushed against the lower end of
    // its range wherever the track stops.
    const auto bottom = juce::Point<float> ((float) fader->getWidth() / 2.0f, (float) fader->getHeight() + 200.0f);
    fader->mouseDown (makeMouseEvent (*fader, top, leftButton()));
    fader->mouseDrag (makeMouseEvent (*fader, bottom, leftButton(), top));
    fader->mouseUp (makeMouseEvent (*fader, bottom, leftButton(), top));
    ASSERT_LT (s.param (FervorSynthAP::volumeParam).getNormalisedValue(), 0.05f);

    // No message loop runs: the next rendered block takes the value at its start.
    const auto next = renderedRms (1);
    // The first limit leaves room for a fade within the block: a straight fade to silence over a
    // steady tone has an RMS of about 0.58 of the full level. The two blocks after it must be
    // below a tenth.
    EXPECT_LT (next, before * 0.7f) << before << " -> " << next;
    const auto later = renderedRms (2);
    EXPECT_LT (later, before * 0.1f) << before << " -> " << later;
}
} // namespace
