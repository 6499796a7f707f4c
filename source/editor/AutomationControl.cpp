/*
 * Binds a set of sliders and an oscillator graph to the automator that the list publishes. A
 * change message from the list leads to showAutomator, which exchanges the value objects behind
 * the range, rate, skew and phase parameters, while the value slider switches to the automated
 * parameter itself. A message from the graph's wave selector goes the other way and writes the
 * chosen shape to the oscillator. With no automator published, the same method unbinds everything
 * again.
 */
#include "editor/AutomationControl.h"

#include "core/processor/InternalPlugin.h"
#include "gui_kit/PanelDrawing.h"
#include "params/ParameterAutomator.h"

AutomationControl::AutomationControl()
{
    range.setDisplayName ("Spectrum");
    range.setRange (0.0f, 100.0f);
    range.getValueObject()->setColour ((int) 0xff0000ff);

    // The rate counts measures per cycle, as the automator's own rate does.
    freq.setDisplayName ("Freq");
    freq.setUnits ("Hz");
    freq.setRange (0.1f, 10.0f);
    juce::NormalisableRange<float> beatRange (1.0f / 64.0f, 4.0f);
    // The slider's middle falls on half a measure. Without the skew it would be about 2, leaving
    // little travel for the short cycles.
    beatRange.setSkewForCentre (0.5f);
    freq.setRangeForMode ((int) ParameterValueObject::RangeMode::beat, beatRange);
    freq.setBeatQuantisation (5);
    freq.setUnits ("meas");

    base.setDisplayName ("Base");

    skew.setRange (-100.0f, 100.0f);
    skew.setUnits ("%");
    skew.setDisplayName ("Skew");
    skew.setDefaultValue (0.0f, false);

    phase.setDisplayName ("Phase");
    phase.setRange (-180.0f, 180.0f);
    phase.setUnits (juce::CharPointer_UTF8 ("\xc2\xb0"));
    phase.setDefaultValue (0.0f, false);

    valueControl.setDisplayName ("Value");
    rangeControl.setDisplayName ("%");
    rateControl.setDisplayName ("Freq");

    graph.setParameters (&freq, &range);
    graph.getWaveSelector().addChangeListener (this);
    addAndMakeVisible (graph);

    for (auto* c : { &valueControl, &rangeControl, &rateControl, &skewControl, &phaseControl })
        addAndMakeVisible (c);
    addAndMakeVisible (list);
    list.addChangeListener (this);

    saturationScale = 1.05f;
    baseHueShift = -0.1f;
    setName ("Automation");
    // Setting the size runs resized, so it follows the creation of the children. The height 320 is
    // below the limit of 620 * 0.66 = 409, so it is kept.
    setSize (620, 320);
}

AutomationControl::~AutomationControl()
{
    list.removeChangeListener (this);
    graph.getWaveSelector().removeChangeListener (this);
}

//==============================================================================
void AutomationControl::setProcessor (InternalPlugin* newProcessor)
{
    list.attachToProcessor (newProcessor);
    processor = newProcessor;
    // The list's own change messages arrive asynchronously. Rebinding here at once keeps the
    // controls from showing the previous processor's automator until then, and it must follow the
    // attach, which decides what is published.
    showAutomator();
}

void AutomationControl::showAutomator()
{
    auto* automator = list.getPublishedAutomator();
    // An automator without a target is treated like no automator at all.
    auto* target = automator != nullptr ? automator->getTarget() : nullptr;

    if (target != nullptr)
    {
        // Moving the value control while the automation runs moves the automation's base.
        valueParameter = target;
        valueControl.setParam (target);
        valueControl.setDisplayName (target->getName (1024));

        range.setValueObject (&automator->getDepth());
        freq.setValueObject (&automator->getRate());
        skew.setValueObject (&automator->getSkew());
        phase.setValueObject (&automator->getPhase());
        graph.setGenerator (&automator->getOscillator());
        // Needed on each binding, because the unbound state below takes both parameters away from
        // the graph.
        graph.setParameters (&freq, &range);
        resized();
        return;
    }

    // Nothing to show: no control stays bound to a parameter of a processor that may go.
    valueParameter = &base;
    valueControl.setParam (&base);
    valueControl.setDisplayName ("Value");

    for (auto* p : { &range, &freq, &skew, &phase })
        p->setValueObject (nullptr);

    graph.setGenerator (nullptr);
    graph.setParameters (nullptr, nullptr);
}

void AutomationControl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &list)
    {
        showAutomator();
        return;
    }

    auto& selector = graph.getWaveSelector();

    // The index test drops a selector with no selection (-1). A shape the oscillator already has
    // is not written again, so a selector that merely follows the oscillator causes no change.
    if (source == &selector)
        if (auto* automator = list.getPublishedAutomator())
            if (const auto shape = selector.getSelectedIndex();
                juce::isPositiveAndBelow (shape, (int) WaveformComboBox::numWaveTypes)
                    && shape != automator->getOscillator().getWaveType())
                automator->getOscillator().setWaveType (shape);
}

//==============================================================================
void AutomationControl::paint (juce::Graphics& g)
{
    // The editor's own colours are updated first and then handed to the list, which is painted
    // after its parent and so uses them in the same pass.
    updateShiftedColours();
    copyAllExplicitColoursTo (list);

    if (drawsPanel)
        drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::panel));
}

void AutomationControl::resized()
{
    const auto w = getWidth(), h = getHeight();

    if ((double) h > (double) w * maxHeightRatio)
    {
        // This call re-enters resized, so the outer pass must return without using its old height.
        // At 620 x 500 the height becomes 409. The cast rounds down, so the second pass is within
        // the limit and the recursion ends.
        setSize (w, (int) ((double) w * maxHeightRatio));   // lays the editor out again
        return;
    }

    const auto m = juce::jmin (h - 8, w - 8);
    const auto d = w / 2 - 4;

    // Below a width of 68 or a height of 38 the children keep their previous bounds, which avoids
    // negative or unusable sizes.
    if (m < 30 || d < 30)
        return;

    // The 17 pixels on the left are a 4-pixel margin plus the 13-pixel strip of the range control.
    // At 620 x 320, d is 306 and the graph is 288 x 192, ending at y = 196 with the rate control
    // directly below it.
    graph.setBounds (17, 4, d - 18, 2 * h / 3 - 21);
    const auto graphArea = graph.getBounds();
    rateControl.setBounds (graphArea.getX(), graphArea.getBottom(), graphArea.getWidth(), 13);
    rangeControl.setBounds (graphArea.getX() - 13, graphArea.getY(), 13, graphArea.getHeight());

    // At 620 x 320 each slider row is 312 / 6 = 52 high: the value control starts at y = 213, skew
    // and phase share the row from 265 to 317.
    const auto e = m / 6;
    valueControl.setBounds (4, rateControl.getBottom() + 4, d - 4, e);
    skewControl.setBounds (4, valueControl.getBottom(), (d - 4) / 2, e);
    phaseControl.setBounds (skewControl.getRight(), valueControl.getBottom(), (d - 4) / 2, e);

    const auto g = graphArea.getRight() + 4;
    list.setBounds (g, 4, w - g - 8, h - 8);
}
