// The compressor's editor: which layout each size gets (full, compact, none, narrowed), where the
// full layout puts every control, the buttons that write the processor's mode, routing and
// shaping stages (each heard where it lands: the processor's member or the parameter), the
// controls that follow the processor, and the readouts.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/CompressorUI.h"
#include "effects/CompressorProcessor.h"

namespace
{
using namespace fervor::test;
using P = CompressorProcessor;
using R = juce::Rectangle<int>;

/** Counts what reaches the host from one parameter. */
struct HostChanges : juce::AudioProcessorListener
{
    // The index is the number JUCE hands to the callback below, so the caller takes it from
    // getParameterIndex(). Changes of the processor's other parameters arrive there too and are
    // not counted.
    explicit HostChanges (int index) : watched (index) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { count += i == watched ? 1 : 0; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int watched, count = 0;
};

class CompressorEditorTest : public EffectEditorTest
{
protected:
    void SetUp() override
    {
        EffectEditorTest::SetUp();
        compressor = std::make_unique<P>();
        compressor->loadDefaultPreset = false;
        editor = std::make_unique<CompressorUI> (*compressor);
    }

    void TearDown() override
    {
        // The editor goes first because it still refers to the processor, which must outlive it.
        editor.reset();
        compressor.reset();
    }

    // triggerClick() only posts a message, so the queue is drained before returning; without that,
    // the checks after a click would still see the old state.
    void click (juce::Button& b) { b.triggerClick(); drainMessageQueue(); }

    std::unique_ptr<P> compressor;
    std::unique_ptr<CompressorUI> editor;
};

// Reads the bounds the editor has straight after construction, with no setSize() call. Hidden
// controls are placed too: the stereo link bar at (0, 422) overlaps the mid row's buttons at (33,
// 422) and (66, 422), because the mid/side switch shows only one of the two at a time.
TEST_F (CompressorEditorTest, TheFullLayoutPlacesEveryControlWhereTheTableSays)
{
    auto& e = *editor;
    ASSERT_EQ (e.getBounds(), R (0, 0, 600, 500));

    // An empty rectangle marks a parameter without a place in this layout. The rows hang together:
    // the four lower knobs start at y 221 and are 90 high, which puts the controls below them at
    // 311, and each bar there is inset 4 pixels from its knob and 8 narrower (121 + 4 = 125, 85 -
    // 8 = 77).
    const std::vector<std::pair<juce::Component*, R>> places {
        { &e.inMeter, R (10, 4, 40, 166) }, { &e.compressButton, R (0, 224, 56, 15) }, { &e.expandButton, R (0, 239, 56, 15) },
        { &e.downButton, R (0, 258, 28, 15) }, { &e.upButton, R (28, 258, 28, 15) },
        { &e.outMeter, R (554, 4, 40, 166) }, { &e.autoMakeupButton, R (544, 174, 56, 25) }, { e.sliders[P::mixParamIndex], R (544, 203, 60, 50) },
        { &e.history, R (60, 0, 480, 331) },
        { e.sliders[P::thresholdParam], R (121, 221, 85, 90) }, { e.sliders[P::kneeParam], R (125, 311, 77, 15) },
        { e.sliders[P::ratioParam], R (206, 221, 85, 90) }, { e.sliders[P::windowParam], R (210, 311, 77, 15) },
        { e.sliders[P::attackParam], R (308, 221, 85, 90) }, { e.sliders[P::lookaheadParam], R (312, 311, 77, 15) },
        { e.sliders[P::releaseParam], R (393, 221, 85, 90) }, { &e.autoReleaseButton, R (401, 311, 69, 17) },
        { &e.sidechainBox, R (0, 350, 100, 15) }, { &e.auditionButton, R (0, 365, 100, 15) }, { &e.midSideButton, R (0, 403, 100, 15) },
        { e.sliders[P::stereoLinkParam], R (0, 422, 100, 15) }, { &e.midMButton, R (33, 422, 33, 15) }, { &e.midSButton, R (66, 422, 33, 15) },
        { &e.sideMButton, R (33, 437, 33, 15) }, { &e.sideSButton, R (66, 437, 33, 15) },
        { &e.peakButton, R (0, 468, 50, 15) }, { &e.feedbackButton, R (50, 468, 50, 15) },
        { e.chart.get(), R (119, 350, 177, 135) }, { &e.detectorEqButton, R (124, 355, 15, 15) },
        { e.sliders[P::filterResParam], R (104, 350, 14, 135) }, { e.sliders[P::filterFreqParam], R (119, 486, 177, 14) },
        { e.curve.get(), R (317, 350, 177, 135) }, { &e.thresholdBar, R (302, 350, 14, 135) }, { &e.ratioBar, R (317, 486, 177, 14) },
        { &e.softButton, R (498, 350, 34, 20) }, { &e.tradButton, R (532, 350, 34, 20) }, { &e.tapeButton, R (566, 350, 34, 20) },
        { &e.led, R (588, 337, 9, 9) }, { &e.inLabel, R (498, 420, 102, 15) }, { &e.outLabel, R (498, 440, 102, 15) },
        { &e.grLabel, R (498, 460, 102, 15) },
        { e.sliders[P::preGainParam], R() }, { e.sliders[P::postGainParam], R() }, { e.sliders[P::sidechainParam], R() },
        { e.sliders[P::midSideModeParam], R() }, { e.sliders[P::usePeakParam], R() },
    };

    for (size_t i = 0; i < places.size(); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_NE (places[i].first, nullptr);
        // Only emptiness is compared for these rows, so a control of zero size passes wherever its
        // corner is.
        if (places[i].second.isEmpty())
            EXPECT_TRUE (places[i].first->getBounds().isEmpty());   // not shown
        else
            EXPECT_EQ (places[i].first->getBounds(), places[i].second);
    }

    // JUCE keeps a component's alpha in 8 bits, so 0.5 comes back as a neighbouring step of 1/255;
    // hence the tolerance. The knobs lie inside the history's rectangle, so it has to stay at the
    // back or it would cover them.
    EXPECT_NEAR (e.history.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (e.getIndexOfChildComponent (&e.history), 0);   // behind everything
    EXPECT_TRUE (e.sliders[P::attackParam]->forceKnob);
}

TEST_F (CompressorEditorTest, EachSizeGetsItsLayout)
{
    auto& e = *editor;

    // Compact below 300 in either direction.
    e.setSize (299, 500);
    // At 299 wide a 20-pixel meter takes each edge (299 - 20 = 279) and, after a gap of 4, two
    // columns of 45 start at x 24 and 69. They end at 114; the history starts 4 further on and
    // stops 4 before the right meter: 279 - 4 - 118 = 157.
    EXPECT_EQ (e.inMeter.getBounds(), R (0, 0, 20, 500));
    EXPECT_EQ (e.sliders[P::thresholdParam]->getBounds(), R (24, 0, 45, 250));
    EXPECT_EQ (e.sliders[P::ratioParam]->getBounds(), R (69, 0, 45, 250));
    EXPECT_EQ (e.sliders[P::attackParam]->getBounds(), R (24, 250, 45, 250));
    EXPECT_EQ (e.sliders[P::releaseParam]->getBounds(), R (69, 250, 45, 250));
    EXPECT_EQ (e.history.getBounds(), R (118, 4, 157, 500));
    EXPECT_EQ (e.outMeter.getBounds(), R (279, 0, 20, 500));

    // Below 150 wide nothing moves.
    const auto before = e.history.getBounds();
    e.setSize (149, 500);
    // The children keep their places for a width of 299, so the order of these steps matters.
    EXPECT_EQ (e.history.getBounds(), before);
    EXPECT_EQ (e.inMeter.getBounds(), R (0, 0, 20, 500));

    // Wider than 2.5 times its height, the compact editor first narrows itself.
    e.setSize (400, 120);
    // 2.5 times 120 is 300, so 400 is cut to 300. That width is not below the compact limit but
    // the height of 120 is, so the compact layout stays, with the history 280 - 4 - 118 = 158
    // wide.
    EXPECT_EQ (e.getBounds(), R (0, 0, 300, 120));
    EXPECT_EQ (e.history.getBounds(), R (118, 4, 158, 120));
    EXPECT_EQ (e.outMeter.getBounds(), R (280, 0, 20, 120));

    // Back at its design size, the full layout.
    e.setSize (600, 500);
    EXPECT_EQ (e.history.getBounds(), R (60, 0, 480, 331));
}

// The mode is one number made of two choices: compress or expand gives 0 or 2, down or up adds 0
// or 1, so expand with up is 3. A click changes its own half and must keep the half the other pair
// shows.
TEST_F (CompressorEditorTest, TheModeButtonsSetTheModeFromTheOtherPairAndLightFromIt)
{
    auto& e = *editor;

    struct Case { juce::TextButton* start; juce::TextButton* click; int mode; };
    // Every row clicks one button of each pair, so both halves are set anew and the result does
    // not depend on the mode the previous row left.
    const Case cases[] = {
        { &e.downButton, &e.compressButton, 0 }, { &e.downButton, &e.expandButton, 2 },
        { &e.upButton, &e.compressButton, 1 }, { &e.upButton, &e.expandButton, 3 },
        { &e.expandButton, &e.upButton, 3 }, { &e.expandButton, &e.downButton, 2 },
        { &e.compressButton, &e.downButton, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start->getButtonText() + " then " + c.click->getButtonText());
        click (*c.start);
        // Some rows start on a button that is already lit, such as the second, which follows mode
        // 0; a click there must leave it lit.
        EXPECT_TRUE (c.start->getToggleState());
        click (*c.click);
        EXPECT_EQ (compressor->compressorMode.load(), c.mode);
        EXPECT_EQ (e.compressButton.getToggleState(), c.mode < 2);
        EXPECT_EQ (e.expandButton.getToggleState(), c.mode >= 2);
        EXPECT_EQ (e.upButton.getToggleState(), c.mode == 1 || c.mode == 3);
        EXPECT_EQ (e.downButton.getToggleState(), c.mode == 0 || c.mode == 2);
    }

    // A mode set elsewhere (a preset) lights the buttons at the processor's next change message.
    compressor->compressorMode = 3;
    // Delivered before the call returns, so no queue needs draining. The last row left mode 0,
    // with compress and down lit, so both checks below need a real change.
    compressor->sendSynchronousChangeMessage();
    EXPECT_TRUE (e.expandButton.getToggleState());
    EXPECT_TRUE (e.upButton.getToggleState());
}

TEST_F (CompressorEditorTest, TheMidSideSwitchAndRoutingButtons)
{
    auto& e = *editor;
    const auto bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);
    EXPECT_EQ (e.midSideButton.getButtonText(), "Left " + bullet + " Right");
    EXPECT_FALSE (e.midMButton.isVisible());
    EXPECT_TRUE (e.sliders[P::stereoLinkParam]->isVisible());

    click (e.midSideButton);
    EXPECT_TRUE (compressor->useMidSideMode.load());
    EXPECT_EQ (e.midSideButton.getButtonText(), "Mid " + bullet + " Side");
    for (auto* b : { &e.midMButton, &e.midSButton, &e.sideMButton, &e.sideSButton })
        EXPECT_TRUE (b->isVisible());
    EXPECT_FALSE (e.sliders[P::stereoLinkParam]->isVisible());

    // The mid row starts on "M" (0); clicking the lit "M" leaves the row unlit (2); its "S" then
    // lights only "S" (1).
    compressor->midCompBy = 0;
    // The value was written straight into the processor, so the buttons have to read it before the
    // first click is judged against them.
    e.updateControls();
    ASSERT_TRUE (e.midMButton.getToggleState());
    click (e.midMButton);
    EXPECT_EQ (compressor->midCompBy.load(), 2);
    EXPECT_FALSE (e.midMButton.getToggleState());
    EXPECT_FALSE (e.midSButton.getToggleState());
    click (e.midSButton);
    EXPECT_EQ (compressor->midCompBy.load(), 1);
    EXPECT_FALSE (e.midMButton.getToggleState());
    EXPECT_TRUE (e.midSButton.getToggleState());
    click (e.sideMButton);
    EXPECT_EQ (compressor->sideCompBy.load(), 0);

    click (e.midSideButton);
    EXPECT_FALSE (compressor->useMidSideMode.load());
    EXPECT_FALSE (e.midMButton.isVisible());
    EXPECT_TRUE (e.sliders[P::stereoLinkParam]->isVisible());
}

TEST_F (CompressorEditorTest, ShapingStagesSidechainAuditionAndDependentControls)
{
    auto& e = *editor;
    auto* softClip = compressor->getParam (P::softClipParam);

    // "Soft" off disables the soft clip and still sets it to 100 %; on enables it again.
    const bool wasOn = e.softButton.getToggleState();
    click (e.softButton);
    // Compared with the state found at the start, so the test holds whichever way the stage is set
    // by default.
    EXPECT_EQ (softClip->isEnabled(), ! wasOn);
    EXPECT_FLOAT_EQ (softClip->getNormalisedValue(), 1.0f);
    click (e.softButton);
    EXPECT_EQ (softClip->isEnabled(), wasOn);
    EXPECT_FLOAT_EQ (softClip->getNormalisedValue(), 1.0f);

    // The sidechain choice sets the parameter without telling the host.
    HostChanges host (compressor->getParam (P::sidechainParam)->getParameterIndex());
    compressor->addListener (&host);
    // A synchronous notification runs the box's handler before the call returns, so the parameter
    // can be read on the next line.
    e.sidechainBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (compressor->getParam (P::sidechainParam)->getValue(), 1.0f);
    e.sidechainBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (compressor->getParam (P::sidechainParam)->getValue(), 0.0f);
    // The listener is a local object, so the processor must let go of it before the test ends.
    compressor->removeListener (&host);
    EXPECT_EQ (host.count, 0);

    click (e.auditionButton);
    EXPECT_TRUE (compressor->auditionDetector.load());
    click (e.auditionButton);
    EXPECT_FALSE (compressor->auditionDetector.load());

    // "Release" follows "AutoRelease"; the detector filter's bars follow its switch.
    compressor->getParam (P::autoReleaseParam)->setPlainValue (1.0f);
    // The two switches work in opposite senses: automatic release at 1 disables the release knob,
    // while the filter switch at 0 disables its two bars. One updateControls() call covers both.
    compressor->getParam (P::filterEnabledParam)->setPlainValue (0.0f);
    e.updateControls();
    EXPECT_FALSE (e.sliders[P::releaseParam]->isEnabled());
    EXPECT_FALSE (e.sliders[P::filterFreqParam]->isEnabled());
    EXPECT_FALSE (e.sliders[P::filterResParam]->isEnabled());
    compressor->getParam (P::autoReleaseParam)->setPlainValue (0.0f);
    compressor->getParam (P::filterEnabledParam)->setPlainValue (1.0f);
    e.updateControls();
    EXPECT_TRUE (e.sliders[P::releaseParam]->isEnabled());
    EXPECT_TRUE (e.sliders[P::filterFreqParam]->isEnabled());
}

TEST_F (CompressorEditorTest, TheReadoutsShowDecibelsWithAFloorOfMinus100)
{
    // A linear level becomes 20 * log10 (level) with one decimal: 0.5 gives -6.02 and reads -6.0.
    // Zero and negative levels have no logarithm and get the floor, and 1.0e-9, which would be
    // -180 dB, is held at -100 as well.
    EXPECT_EQ (CompressorUI::RMSLabel::readout (1.0f), "0.0");
    EXPECT_EQ (CompressorUI::RMSLabel::readout (0.0f), "-100.0");
    EXPECT_EQ (CompressorUI::RMSLabel::readout (-1.0f), "-100.0");
    EXPECT_EQ (CompressorUI::RMSLabel::readout (0.5f), "-6.0");
    EXPECT_EQ (CompressorUI::RMSLabel::readout (1.0e-9f), "-100.0");

    // With the detector at rest nothing is reduced.
    EXPECT_FLOAT_EQ (editor->gainReduction (0), 1.0f);
}
} // namespace
