/*
 * Shows a ring modulator's carrier and its three switched effects, and keeps the controls in step
 * with the processor. A click on a toggle writes the section's enable parameter and enables or
 * greys its knobs directly. Change messages from the processor, the carrier and the shape selector
 * all reach one callback, which re-reads the processor through updateSections(). The graph and the
 * scope work on objects the processor holds, and the destructor still uses it, so it must outlive
 * this editor.
 */
#include "effect_editors/RingModUI.h"

#include "effects/RingModProcessor.h"
#include "gui_kit/StyleSheet.h"

namespace
{
using P = RingModProcessor;
}

RingModUI::RingModUI (RingModProcessor& p)
    : processor (&p), sliders (*this, p)
{
    waveGraph = std::make_unique<WaveGeneratorGraph> (&p.carrier.generator);
    waveGraph->setName ("graph");
    waveGraph->setParameters (p.getParam (P::freqIndex), p.getParam (P::mixIndex));
    addAndMakeVisible (*waveGraph);
    waveGraph->showSelector();

    scope = std::make_unique<CircleScope> (&p);
    scope->setName ("scope");
    scope->xParam = p.getParam (P::freqIndex);
    scope->yParam = p.getParam (P::mixIndex);
    addAndMakeVisible (*scope);

    const std::pair<juce::TextButton*, juce::uint32> toggles[] = { { &flangerButton, 0xff8b0000 }, { &chorusButton, 0xff006400 },
                                                                   { &filterButton, 0xff00008b } };
    for (const auto& [button, colour] : toggles)
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (colour));
        button->setColour (Palette::control, juce::Colour (colour));
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // forceKnob is set before setSize() below runs the first layout. The null check covers a
    // parameter that has no slider.
    for (int i = P::flangerMixIndex; i < P::numParameters; ++i)
        if (auto* s = sliders[i])
            s->forceKnob = true;


    p.carrier.addChangeListener (this);
    waveGraph->getWaveSelector().addChangeListener (this);
    p.addChangeListener (this);

    updateSections();
    setSize (620, 400);
}

RingModUI::~RingModUI()
{
    processor->removeChangeListener (this);
    // The selector is reached through the wave graph, so its listener has to go before waveGraph
    // is reset.
    waveGraph->getWaveSelector().removeChangeListener (this);
    processor->carrier.removeChangeListener (this);

    for (auto* b : { &flangerButton, &chorusButton, &filterButton })
        b->removeListener (this);

    scope.reset();
    waveGraph.reset();
}

std::array<RingModUI::Section, 3> RingModUI::sections()
{
    return { { { flangerButton, P::flangerEnableIndex }, { chorusButton, P::chorusEnableIndex }, { filterButton, P::filterEnableIndex } } };
}

void RingModUI::enableSection (const Section& section, bool on)
{
    // Relies on the parameter order: a section's three knobs directly follow its enable parameter,
    // so the loop covers enableIndex + 1 to enableIndex + 3.
    for (int i = section.enableIndex + 1; i <= section.enableIndex + 3; ++i)
        if (auto* s = sliders[i])
            s->setEnabled (on);
}

void RingModUI::updateSections()
{
    const auto wave = processor->carrier.generator.getWaveType();

    // A negative wave type leaves the selector alone, and one already shown is not selected again.
    if (wave >= 0 && wave != waveGraph->getWaveSelector().getSelectedIndex())
        waveGraph->getWaveSelector().setSelectedIndex (wave);

    for (const auto& section : sections())
    {
        auto* enable = processor->getParam (section.enableIndex);
        const bool on = enable != nullptr && enable->getPlainValue() != 0.0f;
        // Without dontSendNotification this would come back through buttonClicked() and write the
        // parameter just read.
        section.toggle.setToggleState (on, juce::dontSendNotification);
        enableSection (section, on);
    }
}

void RingModUI::buttonClicked (juce::Button* b)
{
    for (const auto& section : sections())
    {
        if (b != &section.toggle)
            continue;

        // The button flips its own state before the listener is called, so this is already the new
        // state.
        const bool on = section.toggle.getToggleState();

        if (auto* enable = processor->getParam (section.enableIndex))
            enable->setPlainValue (on ? 1.0f : 0.0f);

        enableSection (section, on);
    }
}

void RingModUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A shape chosen in the selector goes to the carrier at once (the generator takes it at its
    // next block and drops the corrections pending for the old shape); every message then brings
    // the sections and the selector in line.
    auto& selector = waveGraph->getWaveSelector();

    // The range check keeps a negative or too large index from reaching the generator.
    if (source == &selector && juce::isPositiveAndBelow (selector.getSelectedIndex(), (int) WaveformComboBox::numWaveTypes))
        processor->carrier.generator.setWaveType (selector.getSelectedIndex());

    updateSections();
}

void RingModUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Every slider is emptied first, so one that no line below places takes up no room.
    for (auto* s : sliders)
        s->setBounds ({});

    sliders.place (P::mixIndex, { 0, 0, 13, h - 13 });
    scope->setBounds (13, 0, 2 * w / 3, h - 13);
    sliders.place (P::freqIndex, { 13, h - 13, scope->getWidth(), 13 });

    const auto right = scope->getRight();
    // At 620 x 400 the scope is 413 wide and ends at 426, which leaves 194 for the graph, 100
    // high, and two columns of 97 under it.
    waveGraph->setBounds (right, 0, w - right, h / 4);
    const auto m = (w - right) / 2, g = waveGraph->getBottom();
    // The carrier's own controls ("Warp" shown as "Skew") in a 2 x 2 grid.
    sliders.place (P::warpIndex, { right, g, m, 20 });
    sliders.place (P::phaseIndex, { right + m, g, m, 20 });
    sliders.place (P::toneIndex, { right, g + 24, m, 20 });
    const auto tone = sliders.place (P::toneDepthIndex, { right + m, g + 24, m, 20 });

    const auto B = right + 4, F = (w - B) / 3, y = tone.getBottom() + 8;
    flangerButton.setBounds (B, y, F, 20);
    chorusButton.setBounds (B + F, y, F, 20);
    filterButton.setBounds (B + 2 * F, y, F, 20);

    const auto D = y + 20, M = (h - D) / 3;
    const int columns[] = { P::flangerMixIndex, P::chorusMixIndex, P::filterMixIndex };

    // Each column is a section and each row one of its parameters, counted from its mix index: c =
    // 1 and r = 2 place chorusMixIndex + 2.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            sliders.place (columns[c] + r, { B + c * F, D + r * M, F, M });

    // Captions of their own (set after placing: a slider builds its caption when laid out).
    sliders.rename (P::warpIndex, "Skew");
    for (auto i : { (int) P::flangerMixIndex, (int) P::chorusMixIndex, (int) P::filterMixIndex })
    {
        sliders.rename (i, "Mix");
        sliders.rename (i + 1, "Freq");
    }
    sliders.rename (P::flangerFeedbackIndex, "Feedback");
    sliders.rename (P::chorusDepthIndex, "Depth");
    sliders.rename (P::filterResIndex, "Res");
}
