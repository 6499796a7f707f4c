/*
 * Builds and runs the compressor's editor, with the processor holding the settings. Most clicks
 * write a parameter or a mode field there; those that affect other controls then call
 * updateControls, which sets lit, enabled and visible states from what the processor holds. The
 * LED and the readouts work apart from this, polling levels on timers of their own. Layout has a
 * compact and a full form, and paint takes the places of its titles from the children, so it
 * depends on resized having run.
 */
#include "effect_editors/CompressorUI.h"

#include "effects/CompressorProcessor.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"

#include <cmath>

namespace
{
using P = CompressorProcessor;

const juce::String bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);

// Wraps a level held by the processor for the meters, LED and labels. It captures a reference, so
// the atomic must outlive the returned function. Relaxed order is enough because each value is
// shown on its own and guards no other data.
std::function<float()> reader (const std::atomic<float>& value)
{
    return [&value] { return value.load (std::memory_order_relaxed); };
}

// Sets the colours on this one component, so findColour on it gives them in place of the shared
// palette's.
void colourButton (juce::Component& b, juce::Colour button, juce::Colour control)
{
    b.setColour (juce::TextButton::buttonColourId, button);
    b.setColour (Palette::control, control);
}

void setUpParamButton (QM_Button& b, const juce::String& tooltip, juce::Colour button, juce::Colour control, bool square)
{
    b.setTooltip (tooltip);
    colourButton (b, button, control);

    if (square)
        b.setSquareStyle();
}

void setUpTextButton (juce::TextButton& b, const juce::String& name, const juce::String& tooltip, bool toggles)
{
    b.setName (name);
    b.setTooltip (tooltip);
    b.setClickingTogglesState (toggles);
    b.setWantsKeyboardFocus (false);
}

// Drops fractions instead of rounding, so the fractional layout sums in resized land on whole
// pixels: 121.5 becomes 121.
juce::Rectangle<int> truncated (float x, float y, float w, float h)
{
    return { (int) x, (int) y, (int) w, (int) h };
}
} // namespace

//==============================================================================
CompressorUI::ShaperLED::ShaperLED (std::function<float()> l)
    : level (std::move (l))
{
    // Polls 20 times a second; the level is a plain value that announces no changes.
    startTimer (50);
}

void CompressorUI::ShaperLED::timerCallback()
{
    const auto now = juce::jlimit (0.0f, 1.0f, level());

    // The comparison is with the last level that caused a repaint, not the last tick's, so a slow
    // drift adds up until it passes the threshold.
    if (std::abs (now - shown) > 0.002f)
    {
        shown = now;
        repaint();
    }
}

void CompressorUI::ShaperLED::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto lit = findColour (Palette::accent).interpolatedWith (juce::Colour (0xff90ee90), 0.33f);
    // Brightness is the level itself: 0 gives black and 1 the full colour. The level is read
    // afresh here, so it may be slightly newer than the one the timer compared.
    g.setColour (lit.withBrightness (juce::jlimit (0.0f, 1.0f, level())));
    g.fillEllipse (bounds);
    g.setColour (findColour (Palette::text).withAlpha ((juce::uint8) 128));
    g.drawEllipse (bounds.reduced (1.0f), 1.2f);
}

//==============================================================================
CompressorUI::RMSLabel::RMSLabel (const juce::String& caption, std::function<float()> l, std::function<float()> r)
    : left (std::move (l)), right (std::move (r))
{
    // The component name doubles as the caption that paint draws.
    setName (caption);
    startTimer (50);
}

// Converts a linear gain to decibels with one decimal: 1 gives 0.0 and 0.5 gives -6.0. Zero,
// negative and NaN gains take the -100 branch, so the logarithm never sees them.
juce::String CompressorUI::RMSLabel::readout (float gain)
{
    const auto db = gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
    return juce::String (db, 1);
}

void CompressorUI::RMSLabel::timerCallback()
{
    // Compares the finished text, so level changes too small to alter the first decimal cost no
    // repaint.
    const auto now = readout (left()) + "|" + readout (right());

    if (now != shown)
    {
        shown = now;
        repaint();
    }
}

void CompressorUI::RMSLabel::paint (juce::Graphics& g)
{
    // The width is split in quarters: caption, left value, right value, unit. The darker field
    // behind the values reaches 4 pixels into both outer quarters; at width 200 it runs from 46 to
    // 154.
    const auto w = getWidth(), h = getHeight(), q = w / 4;
    g.fillAll (findColour (Palette::panel));
    g.setColour (findColour (Palette::background));
    g.fillRect (q - 4, 0, 2 * q + 8, h);

    g.setFont (8.0f);
    g.setColour (findColour (Palette::control));
    g.drawText (getName(), 4, 0, q, h, juce::Justification::centredLeft);

    // Draws the divider between the two values only if some height is left after 4 pixels of
    // margin at each end.
    if (h - 4 > 4)
        g.fillRect (w / 2, 4, 1, h - 8);

    g.drawText ("dB", 3 * q, 0, q - 4, h, juce::Justification::centredRight);

    g.setColour (findColour (Palette::text));
    g.drawText (readout (left()), q, 0, q, h, juce::Justification::centredLeft);
    g.drawText (readout (right()), 2 * q, 0, q, h, juce::Justification::centredRight);
}

//==============================================================================
CompressorUI::CompressorUI (CompressorProcessor& p)
    : processor (&p),
      sliders (*this, p),
      history (p),
      inMeter (reader (p.inputLevel[0]), reader (p.inputLevel[1])),
      outMeter (reader (p.outputLevel[0]), reader (p.outputLevel[1])),
      autoReleaseButton (p.getParam (P::autoReleaseParam)),
      feedbackButton (p.getParam (P::feedbackModeParam)),
      peakButton (p.getParam (P::usePeakParam)),
      detectorEqButton (p.getParam (P::filterEnabledParam)),
      autoMakeupButton (p.getParam (P::autoMakeupParam)),
      led (reader (p.saturationDrop)),
      inLabel ("in", reader (p.inputLevel[0]), reader (p.inputLevel[1])),
      outLabel ("out", reader (p.outputLevel[0]), reader (p.outputLevel[1])),
      grLabel ("GR", [this] { return gainReduction (0); }, [this] { return gainReduction (1); }),
      ratioBar (p.getParam (P::ratioParam)),
      thresholdBar (p.getParam (P::thresholdParam))
{
    sliders.setStyle (7);

    // 1. The history and the two meters.
    history.setName ("history");
    inMeter.setName ("In");
    inMeter.setGainParam (p.getParam (P::preGainParam), false);
    outMeter.setName ("Out");
    outMeter.setGainParam (p.getParam (P::postGainParam), false);

    // 2. Buttons, labels, bars, the combo box, the chart and the curve.
    setUpParamButton (autoReleaseButton, "Auto Release Mode\nAutomatically scale release time (avoids pumping)",
                      juce::Colour (0xff0000ff), juce::Colour (0xff0000ff), true);
    setUpParamButton (feedbackButton, "Enable Feedback Mode\nUse detection feedback",
                      juce::Colour (0xff008000), juce::Colour (0xff008000), true);
    setUpParamButton (peakButton, "Peak Mode\nChoose to use Peak or RMS as the trigger",
                      juce::Colour (0xff8b0000).withSaturation (0.1f), juce::Colour (0xff808080), true);
    setUpParamButton (detectorEqButton, "Enable EQ in the detector",
                      juce::Colour (0x00000000), juce::Colour (0xff9acd32), false);
    setUpParamButton (autoMakeupButton, "Auto Makeup \nAutomatically adjust output gain",
                      juce::Colour (0xff800080), juce::Colour (0xff800080), true);
    autoReleaseButton.setName ("AutoRelease");
    feedbackButton.setName ("Feedback Mode");
    peakButton.setName ("Use Peak");
    detectorEqButton.setName ("detector eq");
    autoMakeupButton.setName ("AutoMakeup");

    const juce::Colour gold (0xffffd700);
    setUpTextButton (softButton, "Soft", "Soft Clip\nClip the output to avoid distortion", true);
    setUpTextButton (tradButton, "Trad", "Saturate\nEnable Traditional saturation", true);
    setUpTextButton (tapeButton, "Tape", "Saturate\nEnable tape saturation", true);
    for (auto* b : { &softButton, &tradButton, &tapeButton })
    {
        // Gold goes into both colour slots, and the connected edges make the three shaping buttons
        // read as one strip.
        colourButton (*b, gold, gold);
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    }

    // These four do not toggle themselves. Their lit state comes from the processor's mode in
    // updateControls, so clicking one that is already lit leaves it lit.
    setUpTextButton (compressButton, "Compress", {}, false);
    setUpTextButton (expandButton, "Expand", {}, false);
    setUpTextButton (upButton, "Up", {}, false);
    setUpTextButton (downButton, "Down", {}, false);
    colourButton (compressButton, juce::Colour (0xff008000), juce::Colour (0xff008000));
    colourButton (expandButton, juce::Colour (0xff008080), juce::Colour (0xff008080));
    colourButton (upButton, juce::Colour (0xffffa500), juce::Colour (0xffffa500));
    colourButton (downButton, juce::Colour (0xffa52a2a), juce::Colour (0xffa52a2a));
    for (auto* b : { &compressButton, &expandButton, &upButton, &downButton })
        b->getProperties().set ("square", true);

    // These do toggle: the button has already flipped when onClick runs, and setRouting uses the
    // new state to tell switching on from switching off.
    setUpTextButton (midMButton, "mid M", "Use Mid to compress Mid", true);
    setUpTextButton (midSButton, "mid S", "Use Mid to compress Side", true);
    setUpTextButton (sideMButton, "side M", "Use Side to compress Mid", true);
    setUpTextButton (sideSButton, "side S", "Use Side to compress Side", true);
    for (auto* b : { &midMButton, &midSButton })
        b->setConnectedEdges (juce::Button::ConnectedOnBottom);
    for (auto* b : { &sideMButton, &sideSButton })
        b->setConnectedEdges (juce::Button::ConnectedOnTop);

    setUpTextButton (midSideButton, "mid/side", {}, true);
    midSideButton.getProperties().set ("square", true);
    midSideButton.getProperties().set ("alwaysOn", true);
    setUpTextButton (auditionButton, "audition", {}, true);

    led.setName ("led");
    ratioBar.setName ("ratio bar");
    thresholdBar.setName ("threshold bar");
    ratioBar.style = 7;
    thresholdBar.style = 7;

    sidechainBox.setName ("sidechain");
    // Item ids start at 1 because JUCE reserves 0 for no selection. The code below works with the
    // index, 0 or 1, not with the id.
    sidechainBox.addItem ("Main (1 & 2)", 1);
    sidechainBox.addItem ("Sidechain (3 & 4)", 2);

    chart = std::make_unique<BrickWallChart> (p.detectorFilter);
    chart->setName ("chart");
    curve = std::make_unique<DynamicsCurveGraph> (p);
    curve->setName ("curve");

    // The order of this list is also the stacking order, later ones in front. The chart comes
    // after the detector EQ button and would cover it, which is why resized brings that button
    // forward again.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &history, &inMeter, &outMeter, &autoReleaseButton, &feedbackButton, &peakButton, &detectorEqButton,
             &autoMakeupButton, &softButton, &tradButton, &tapeButton, &compressButton, &expandButton, &upButton,
             &downButton, &midMButton, &midSButton, &sideMButton, &sideSButton, &midSideButton, &auditionButton,
             &led, &inLabel, &outLabel, &grLabel, &ratioBar, &thresholdBar, &sidechainBox, chart.get(), curve.get() })
        addAndMakeVisible (c);

    // The knob row is laid over the history, so the history has to lie beneath it.
    history.toBack();

    for (auto i : { (int) P::attackParam, (int) P::releaseParam, (int) P::mixParamIndex })
        if (auto* s = sliders[i])
            s->forceKnob = true;

    if (auto* ratio = p.getParam (P::ratioParam))
        ratio->setExtraText (":1");

    // 3. Initial states from the processor ("audition" always starts unlit).
    softButton.setToggleState (p.getParam (P::softClipParam)->isEnabled(), juce::dontSendNotification);
    // The shaping stages keep on and off in the parameter's enabled flag, not in its value,
    // matching what setShapingStage writes. No notification is sent, as this only copies state
    // from the processor.
    tradButton.setToggleState (p.getParam (P::saturationParam)->isEnabled(), juce::dontSendNotification);
    tapeButton.setToggleState (p.getParam (P::tanhSaturationParam)->isEnabled(), juce::dontSendNotification);
    sidechainBox.setSelectedItemIndex (p.getParam (P::sidechainParam)->getValue() != 0.0f ? 1 : 0, juce::dontSendNotification);
    auditionButton.setToggleState (false, juce::dontSendNotification);
    // Auditioning is a plain flag on the processor, cleared here to agree with the unlit button.
    p.auditionDetector = false;

    // The callbacks.
    compressButton.onClick = [this] { setMode (true, downButton.getToggleState()); };
    // Each of the four mode callbacks changes one half of the mode and takes the other from the
    // lit buttons. That works only while the buttons mirror the processor, so a change of mode
    // must be followed by updateControls.
    expandButton.onClick = [this] { setMode (false, downButton.getToggleState()); };
    upButton.onClick = [this] { setMode (compressButton.getToggleState(), false); };
    downButton.onClick = [this] { setMode (compressButton.getToggleState(), true); };
    // The last argument is the value stored when the button ends up lit: 0 for the M button of a
    // row, 1 for its S button. Both buttons of a row write the same field, so at most one of them
    // stays lit.
    midMButton.onClick = [this] { setRouting (processor->midCompBy, midMButton, 0); };
    midSButton.onClick = [this] { setRouting (processor->midCompBy, midSButton, 1); };
    sideMButton.onClick = [this] { setRouting (processor->sideCompBy, sideMButton, 0); };
    sideSButton.onClick = [this] { setRouting (processor->sideCompBy, sideSButton, 1); };
    midSideButton.onClick = [this]
    {
        // The new state is handed to the processor first; updateControls then reads the mode back
        // to choose the button's text and swap the controls below it.
        processor->setUseMidSideMode (midSideButton.getToggleState());
        updateControls();
    };
    sidechainBox.onChange = [this]
    {
        if (auto* param = processor->getParam (P::sidechainParam))
            param->setValue (sidechainBox.getSelectedItemIndex() == 0 ? 0.0f : 1.0f);
    };
    softButton.onClick = [this] { setShapingStage (P::softClipParam, softButton.getToggleState()); };
    tradButton.onClick = [this] { setShapingStage (P::saturationParam, tradButton.getToggleState()); };
    tapeButton.onClick = [this] { setShapingStage (P::tanhSaturationParam, tapeButton.getToggleState()); };
    // Writes the flag directly; no other control depends on it, so nothing needs refreshing.
    auditionButton.onClick = [this] { processor->auditionDetector = auditionButton.getToggleState(); };

    // 4. Follow the processor.
    processor->addChangeListener (this);
    // Brings the controls into line with the processor before the first layout.
    updateControls();
    // Kept last because it calls resized, which dereferences the chart and the curve.
    setSize (600, 500);
}

CompressorUI::~CompressorUI()
{
    // Deregisters first, so no change message can reach an editor that is being taken apart.
    processor->removeChangeListener (this);
    // The processor outlives the editor, so the flag has to be cleared here or auditioning would
    // carry on with no button to stop it.
    processor->auditionDetector = false;
    curve.reset();
    chart.reset();
}

// Gives the reduction as a linear gain because the label turns gains into decibels itself. A
// computeGain result of 6 becomes -6 dB, a gain of about 0.501, and is shown as -6.0. The mask
// keeps the index at 0 or 1, and the -1000 floor replaces JUCE's default of -100, below which a
// gain would become 0.
float CompressorUI::gainReduction (int channel) const
{
    const auto level = processor->envelopeDisplay[(size_t) (channel & 1)].load (std::memory_order_relaxed);
    return juce::Decibels::decibelsToGain (-processor->computeGain (level), -1000.0f);
}

// Joins the two choices into one of four modes. The mode is stored before the curve is marked for
// updating, so a redraw prompted by the flag finds the new mode.
void CompressorUI::setMode (bool compress, bool down)
{
    processor->compressorMode = compress ? (down ? P::downwardCompression : P::upwardCompression)
                                         : (down ? P::downwardExpansion : P::upwardExpansion);
    processor->curveNeedsUpdate = true;
    updateControls();
}

// Stores whenLit if the click lit the button and 2 if it put it out. With M lit, clicking S stores
// 1 and updateControls darkens M; clicking S again stores 2 and both are dark.
void CompressorUI::setRouting (std::atomic<int>& routing, juce::TextButton& clicked, int whenLit)
{
    routing = clicked.getToggleState() ? whenLit : 2;
    updateControls();
}

// On and off is the enabled flag alone. The value is set to its normalised maximum either way, so
// a stage that is switched on works at full value.
void CompressorUI::setShapingStage (int index, bool on)
{
    if (auto* param = processor->getParam (index))
    {
        param->setEnabled (on);
        param->setNormalisedValue (1.0f, true, 0.0);
    }
}

// Sets the dependent controls from the processor's state. Everything is set without notification,
// so it can be called from a click callback without setting off another.
void CompressorUI::updateControls()
{
    auto enable = [this] (int index, bool on)
    {
        if (auto* s = sliders[index])
            s->setEnabled (on);
    };

    auto* autoRelease = processor->getParam (P::autoReleaseParam);
    // The release knob is greyed out only while auto release is on. A missing parameter, or one
    // without a value object, counts as off and leaves the knob usable.
    enable (P::releaseParam, autoRelease == nullptr || autoRelease->getValueObject() == nullptr || autoRelease->getValue() == 0.0f);

    auto* detectorEq = processor->getParam (P::filterEnabledParam);
    // A missing parameter counts as off here, which disables both filter sliders.
    const bool eqOn = detectorEq != nullptr && detectorEq->getValue() != 0.0f;
    enable (P::filterFreqParam, eqOn);
    enable (P::filterResParam, eqOn);

    const auto mode = processor->compressorMode.load();
    // Reads the mode by number, while setMode writes it by name: below 2 is compression, and odd
    // values are upward. Mode 3 thus lights Expand and Up. Renumbering the processor's constants
    // would light the wrong pair.
    compressButton.setToggleState (mode < 2, juce::dontSendNotification);
    expandButton.setToggleState (mode >= 2, juce::dontSendNotification);
    upButton.setToggleState (mode == 1 || mode == 3, juce::dontSendNotification);
    downButton.setToggleState (! (mode == 1 || mode == 3), juce::dontSendNotification);

    const bool m = processor->useMidSideMode.load();
    midSideButton.setToggleState (m, juce::dontSendNotification);

    // Paint also uses this visibility to decide whether to draw the row captions.
    for (auto* b : { &midMButton, &midSButton, &sideMButton, &sideSButton })
        b->setVisible (m);

    midMButton.setToggleState (processor->midCompBy.load() == 0, juce::dontSendNotification);
    midSButton.setToggleState (processor->midCompBy.load() == 1, juce::dontSendNotification);
    sideMButton.setToggleState (processor->sideCompBy.load() == 0, juce::dontSendNotification);
    sideSButton.setToggleState (processor->sideCompBy.load() == 1, juce::dontSendNotification);

    // The link slider shares its row with the routing buttons, so exactly one of the two sets is
    // shown.
    if (auto* link = sliders[P::stereoLinkParam])
        link->setVisible (! m);

    midSideButton.setButtonText (m ? "Mid " + bullet + " Side" : "Left " + bullet + " Right");
    // The row captions are drawn by the editor itself, not by children, so they need a repaint of
    // their own.
    repaint();
}

// Small form: meters at both sides, four knobs in a two by two block, and the history in the space
// between.
void CompressorUI::layoutCompact()
{
    const auto w = getWidth(), h = getHeight();

    if ((float) w > 2.5f * (float) h)
    {
        // Narrows the editor to 2.5 times its height. The new size calls resized, which comes back
        // here and now passes the test, so the return avoids laying out twice with the old width.
        // At 600 by 200 the width becomes 500.
        setBounds (getX(), getY(), (int) (2.5f * (float) h), h);   // lays itself out again
        return;
    }

    inMeter.setBounds (0, 0, 20, h);
    sliders.place (P::thresholdParam, { 24, 0, 45, h / 2 });
    sliders.place (P::ratioParam, { 69, 0, 45, h / 2 });
    sliders.place (P::attackParam, { 24, h / 2, 45, h / 2 });
    sliders.place (P::releaseParam, { 69, h / 2, 45, h / 2 });
    // 142 is the 118 on the left plus 24 on the right for a 4 pixel gap and the 20 pixel meter.
    history.setBounds (118, 4, w - 142, h);
    outMeter.setBounds (history.getRight() + 4, 0, 20, h);
}

void CompressorUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;

    // Below this size the children stay where they were.
    if (w < 150 || h < 100)
        return;

    if (w < 300 || h < 300)
    {
        layoutCompact();
        return;
    }

    for (auto i : { (int) P::preGainParam, (int) P::postGainParam, (int) P::autoMakeupParam, (int) P::sidechainParam,
                    (int) P::midSideModeParam, (int) P::autoReleaseParam, (int) P::feedbackModeParam, (int) P::usePeakParam,
                    (int) P::softClipParam, (int) P::saturationParam, (int) P::tanhSaturationParam, (int) P::filterEnabledParam })
        sliders.place (i, {});

    // 1. The input meter and the mode buttons under it.
    inMeter.setBounds (10, 4, 40, h / 3);
    // The 54 pixels leave room for the Mode title, which paint draws in the 12 pixels above this
    // button.
    const auto c = inMeter.getBottom() + 54;
    compressButton.setBounds (0, c, 56, 15);
    expandButton.setBounds (0, c + 15, 56, 15);
    // Two rows of 15 and a gap of 4 put the direction buttons at c + 34.
    const auto d = c + 34;
    downButton.setBounds (0, d, 28, 15);
    upButton.setBounds (28, d, 28, 15);

    // 2. The output meter, make-up and mix.
    outMeter.setBounds (w - 46, 4, 40, h / 3);
    autoMakeupButton.setBounds (w - 56, outMeter.getBottom() + 4, 56, 25);
    if (auto* mix = sliders[P::mixParamIndex])
        mix->setBounds (autoMakeupButton.getX(), autoMakeupButton.getBottom() + 4, 60, 50);

    // 3. The history, behind everything.
    const auto hh = 0.67f * fh;
    // The history ends 4 pixels above 0.67 of the height: at 600 by 500 it is 480 wide and 331
    // high.
    history.setBounds (60, 0, w - 120, (int) (hh - 4.0f));
    history.toBack();
    history.setAlpha (0.5f);

    // 4. The knob row over the history's lower edge.
    const auto centre = (float) history.getBounds().getCentreX();
    // Two groups of two 85 pixel knobs stand 8.5 pixels either side of the centre, hence 170 + 8.5
    // = 178.5. With the centre at 300 they start at 121.5 and 308.5. Each knob is 90 high with a
    // control beneath it, so the row starts 110 above the history's bottom.
    const auto t = centre - 178.5f, u = (float) history.getBottom() - 110.0f, D = centre + 8.5f;
    sliders.place (P::thresholdParam, truncated (t, u, 85, 90));
    sliders.place (P::kneeParam, truncated (t + 4, u + 90, 77, 15));
    sliders.place (P::ratioParam, truncated (t + 85, u, 85, 90));
    sliders.place (P::windowParam, truncated (t + 89, u + 90, 77, 15));
    sliders.place (P::attackParam, truncated (D, u, 85, 90));
    sliders.place (P::lookaheadParam, truncated (D + 4, u + 90, 77, 15));
    sliders.place (P::releaseParam, truncated (D + 85, u, 85, 90));
    autoReleaseButton.setBounds (truncated (D + 93, u + 90, 69, 17));

    // 5. The left column: sidechain, audition, stereo routing and detector options.
    const auto H = hh + 15.0f, q = fw / 6.0f;
    sidechainBox.setBounds (truncated (0, H, q, 15));
    auditionButton.setBounds (truncated (0, (float) sidechainBox.getBottom(), q, 15));
    // The gap of 23 makes space for the Stereo title above this button.
    midSideButton.setBounds (truncated (0, (float) auditionButton.getBottom() + 23, q, 15));
    const auto o = (float) midSideButton.getBottom() + 4.0f;
    // Takes the same row as the M and S buttons below; updateControls shows one or the other.
    sliders.place (P::stereoLinkParam, truncated (0, o, q, 15));
    midMButton.setBounds (truncated (q / 3, o, q / 3, 15));
    midSButton.setBounds (truncated (2 * q / 3, o, q / 3, 15));
    sideMButton.setBounds (truncated (q / 3, o + 15, q / 3, 15));
    sideSButton.setBounds (truncated (2 * q / 3, o + 15, q / 3, 15));
    // 12 of these 16 pixels are taken by the Options title.
    const auto r = (float) sideMButton.getBottom() + 16.0f;
    peakButton.setBounds (truncated (0, r, q / 2, 15));
    feedbackButton.setBounds (truncated (q / 2, r, q / 2, 15));

    // 6. The detector's filter chart with its switch and bars.
    const auto U = fw / 3.0f - 23.0f, V = fh - H - 15.0f;
    // The 15 pixels taken off the height hold the frequency bar and its 1 pixel gap. At 600 by 500
    // the chart is 177 by 135 at (119, 350).
    chart->setBounds (truncated (fw / 6.0f + 19.0f, H, U, V));
    detectorEqButton.setBounds (chart->getX() + 5, chart->getY() + 5, 15, 15);
    // The switch sits inside the chart's corner and would be hidden behind it; false leaves the
    // keyboard focus alone.
    detectorEqButton.toFront (false);
    sliders.place (P::filterResParam, { chart->getX() - 15, chart->getY(), 14, chart->getHeight() });
    sliders.place (P::filterFreqParam, { chart->getX(), chart->getBottom() + 1, chart->getWidth(), 14 });

    // 7. The transfer curve with its own threshold and ratio bars.
    curve->setBounds (truncated (fw / 2.0f + 17.0f, H, U, V));
    // The bars repeat the threshold and ratio knobs along the curve's own axes, placed like the
    // filter's bars beside the chart.
    thresholdBar.setBounds (curve->getX() - 15, curve->getY(), 14, curve->getHeight());
    ratioBar.setBounds (curve->getX(), curve->getBottom() + 1, curve->getWidth(), 14);

    // 8. The shaping stages, the LED and the readouts.
    const auto a = curve->getRight() + 4, s = (w - a) / 3;
    // The shaping buttons share what is left of the curve: at width 600 it ends at 494, so a is
    // 498 and each button is 34 wide.
    softButton.setBounds (a, (int) H, s, 20);
    tradButton.setBounds (a + s, (int) H, s, 20);
    tapeButton.setBounds (a + 2 * s, (int) H, s, 20);
    // Lies on the right end of the Limiter title strip, which paint draws behind it.
    led.setBounds (w - 12, (int) H - 13, 9, 9);
    // The readouts are stacked up from the bottom edge, 20 pixels apart, whatever the height of
    // the curve.
    inLabel.setBounds (a, h - 80, w - a, 15);
    outLabel.setBounds (a, h - 60, w - a, 15);
    grLabel.setBounds (a, h - 40, w - a, 15);
}

void CompressorUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth(), h = getHeight();

    // The same limit as in resized: the titles belong to the full layout and have no place in the
    // compact one.
    if (w < 300 || h < 300)
        return;

    const auto strip = [&] (const juce::String& title, int x, int y, int width)
    {
        drawTitledPanel (g, *this, title, juce::Rectangle<int> (x, y, width, 12).toFloat());
    };

    // Title strips are 12 high, so this leaves 2 pixels between them and the chart.
    const auto chartTop = chart->getY() - 14;
    strip ("Mode", compressButton.getX(), compressButton.getY() - 12, compressButton.getWidth());
    strip ("Input", 0, chartTop, midSideButton.getWidth());
    strip ("Filter", chart->getX() - 15, chartTop, chart->getRight() - (chart->getX() - 15));
    strip ("Response", curve->getX() - 15, chartTop, curve->getRight() - (curve->getX() - 15));
    strip ("Limiter", curve->getRight() + 4, chartTop, w - (curve->getRight() + 4));
    strip ("Stereo", midSideButton.getX(), midSideButton.getY() - 12, midSideButton.getWidth());
    // Uses the width of the mid/side button because the peak button fills only half the column.
    strip ("Options", peakButton.getX(), peakButton.getY() - 12, midSideButton.getWidth());

    if (midMButton.isVisible())
    {
        g.setColour (findColour (Palette::text));
        g.setFont (12.0f);
        // The buttons start a third of the way into the column, so moving their bounds left by one
        // width gives the caption the free first third.
        g.drawText ("M -> ", midMButton.getBounds().translated (-midMButton.getWidth(), 0), juce::Justification::centred);
        g.drawText ("S  -> ", sideMButton.getBounds().translated (-sideMButton.getWidth(), 0), juce::Justification::centred);
    }
}
