/*
 * Shows and edits one of three oscillators, rebinding a single set of controls when the selection
 * changes. State flows in through refresh, which reads the synth's parameters and voice 0 and puts
 * them on the controls. Edits flow out through the listener callbacks, which write to the synth
 * first and then call refresh. Pitch takes a detour: one parameter in semitones is split over
 * three local parameters and joined again on an edit, with lastShown telling an edit from the
 * panel's own update.
 */
#include "editor/SynthVoiceEditor.h"

#include "gui_kit/PanelDrawing.h"
#include "synth/FervorSynthAP.h"

#include <cmath>

namespace
{
// Oscillator k's parameters are at base + k.
constexpr int volumeBase = 42, panBase = 45, pitchBase = 48, toneBase = 51, warpBase = 54, phaseBase = 57, depthBase = 60;
// The third oscillator's depth, 60 + 2. The listener loops in the constructor and destructor end
// here, so a further block of oscillator parameters has to move it.
constexpr int lastOscillatorParam = 62;

// These limits repeat the ranges given to the octave, semis and cents parameters in the
// constructor; change them together, or a split could hold a value its control can't show.
constexpr int octaveRange = 2, semisRange = 11, centsRange = 99;

int truncated (double x) noexcept { return (int) std::trunc (x); }
} // namespace

//==============================================================================
SynthVoiceEditor::PitchSplit SynthVoiceEditor::splitPitch (double p, PitchSplit shown) noexcept
{
    PitchSplit s;

    // The octave stays while the rest fits into 11 semitones. With octave 1 shown, a pitch of 9
    // remains 1 octave and -3 semitones instead of turning into 0 and 9; with octave 0 shown, 25
    // is too far away and gives octave 2.
    s.octave = shown.octave;
    if (std::abs (12.0 * s.octave - p) > 11.0)
        s.octave = truncated (p / 12.0);
    s.octave = juce::jlimit (-octaveRange, octaveRange, s.octave);

    const double r = p - 12.0 * s.octave;

    // The same idea one level down: with 3 semitones shown, a rest of 2.5 stays at 3 with -50
    // cents, not 2 with 50.
    s.semis = shown.semis;
    if (std::abs (r - s.semis) > 1.0)
        s.semis = truncated (r);

    // Whole cents, truncated towards zero; the nudge keeps a value the controls wrote themselves
    // (stored as a float) from reading back one cent lower.
    auto centsFrom = [r] (int semitones)
    {
        // For example, 0.29 stored as a float is slightly below 0.29 and would truncate to 28
        // cents; the nudge lifts it to 29. It takes the sign of c, so negative values are pushed
        // away from zero too.
        const double c = (r - semitones) * 100.0;
        return truncated (c + std::copysign (1.0e-3, c));
    };

    s.cents = centsFrom (s.semis);

    // A distance of exactly one semitone passes the test above. With 0 semitones shown and a rest
    // of 1.0 the cents come out as 100, which becomes 1 semitone and 0 cents here.
    if (std::abs (s.cents) > centsRange)   // a whole semitone: it belongs to the semitones
    {
        s.semis += s.cents / 100;
        s.cents = centsFrom (s.semis);
    }

    // At a pitch of 36 the octave is cut to 2, leaving 12 semitones. They are cut to 11, the cents
    // become 100 and the last limit makes them 99, so the controls show 35.99, the highest pitch
    // they can express.
    if (std::abs (s.semis) > semisRange)   // only the ends of the pitch range get here
    {
        s.semis = juce::jlimit (-semisRange, semisRange, s.semis);
        s.cents = centsFrom (s.semis);
    }

    s.cents = juce::jlimit (-centsRange, centsRange, s.cents);
    return s;
}

// The parts may differ in sign: 1 octave, 3 semitones and -50 cents give 14.5.
float SynthVoiceEditor::joinPitch (PitchSplit s) noexcept
{
    return (float) (s.octave * 12 + s.semis + (double) s.cents / 100.0);
}

//==============================================================================
void SynthVoiceEditor::makeWholeNumber (MidiParam& p, float low, float high)
{
    p.setRange (low, high);
    if (auto* vo = p.getValueObject())
    {
        vo->setIntegerOnly (true);
        vo->setDefaultValue (0.0f, false);
    }
    // Starts the control at plain 0, which is the middle of each of the three symmetric ranges,
    // normalised 0.5.
    p.setNormalisedValue (p.getNormalisableRange().convertTo0to1 (0.0f), false, 0.0);
}

SynthVoiceEditor::SynthVoiceEditor (FervorSynthAP* s)
    : synth (s),
      // Whole steps: a normalised value lands on the nearest whole number before it is cut to one.
      octave ("Octave", { -2.0f, 2.0f, 1.0f }),
      semis ("Semis", { -11.0f, 11.0f, 1.0f }),
      cents ("Cents", { -99.0f, 99.0f, 1.0f }),
      toneSlider (synthParam (toneBase)),
      volumeSlider (synthParam (volumeBase)),
      panSlider (synthParam (panBase)),
      warpSlider (synthParam (warpBase)),
      phaseSlider (synthParam (phaseBase)),
      depthSlider (synthParam (depthBase))
{
    addAndMakeVisible (waveSelector);
    waveSelector.addChangeListener (this);

    addAndMakeVisible (stereoButton);
    stereoButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    stereoButton.addListener (this);
    // The button flips its state before it tells its listeners, so buttonClicked can read the new
    // mode from it.
    stereoButton.setClickingTogglesState (true);

    makeWholeNumber (octave, -2.0f, 2.0f);
    makeWholeNumber (semis, -11.0f, 11.0f);
    makeWholeNumber (cents, -99.0f, 99.0f);

    for (auto* slider : { &octaveSlider, &semisSlider, &centsSlider })
        addAndMakeVisible (slider);

    struct Caption { QM_Slider& slider; const char* name; const char* tooltip; bool knob; };
    const Caption captions[] = {
        { toneSlider, "Tone", "Tone\nHard sync tone offset", true },
        { volumeSlider, "Volume", nullptr, false },
        { panSlider, "Pan", nullptr, false },
        { warpSlider, "Warp", "Warp\nDuty cycle style skew", true },
        { phaseSlider, "Phase", "Phase\nRelative phase offset", true },
        { depthSlider, "Depth", "Depth\nMax depth of overtones", true },
    };

    for (const auto& c : captions)
    {
        c.slider.setDisplayName (c.name);
        if (c.tooltip != nullptr)
            c.slider.setTooltip (c.tooltip);
        c.slider.forceKnob = c.knob;
        addAndMakeVisible (c.slider);
    }

    for (auto* p : { &octave, &semis, &cents })
        p->addChangeListener (this);

    if (synth != nullptr)
    {
        // Covers pitch to depth of all three oscillators, not just the selected one, so a new
        // selection needs no change of listeners. Volume and pan, 42 to 47, lie outside the loop.
        for (int i = pitchBase; i <= lastOscillatorParam; ++i)
            if (auto* p = synthParam (i))
                p->addChangeListener (this);

        synth->addChangeListener (this);
    }

    refresh();
}

// Undoes the registrations on the synth and its parameters, so the synth has to outlive the panel.
SynthVoiceEditor::~SynthVoiceEditor()
{
    waveSelector.removeChangeListener (this);

    for (auto* p : { &octave, &semis, &cents })
        p->removeChangeListener (this);

    if (synth != nullptr)
    {
        for (int i = pitchBase; i <= lastOscillatorParam; ++i)
            if (auto* p = synthParam (i))
                p->removeChangeListener (this);

        synth->removeChangeListener (this);
    }
}

// Gives null without a synth or for an index past its parameter count, so callers test the result
// before using it. Only the upper end is checked; the index must not be negative.
MidiParam* SynthVoiceEditor::synthParam (int index) const
{
    return synth != nullptr && index < synth->getNumParams() ? synth->getParam (index) : nullptr;
}

//==============================================================================
void SynthVoiceEditor::setSelectedOscillator (int oscillator)
{
    selectedOscillator = juce::jlimit (0, 2, oscillator);
    refresh();
}

SynthVoiceEditor::PitchSplit SynthVoiceEditor::shownSplit() const noexcept
{
    return { (int) std::floor (octave.getPlainValue()), (int) std::floor (semis.getPlainValue()),
             (int) std::floor (cents.getPlainValue()) };
}

void SynthVoiceEditor::showSplit (PitchSplit split)
{
    lastShown = split;

    // Without host notification: showing a pitch never writes it back.
    const std::pair<MidiParam*, int> parts[] = { { &octave, split.octave }, { &semis, split.semis }, { &cents, split.cents } };

    for (auto [p, v] : parts)
        p->setNormalisedValue (p->getNormalisableRange().convertTo0to1 ((float) v), false, 0.0);

    for (auto* slider : { &octaveSlider, &semisSlider, &centsSlider })
        slider->repaint();
}

// Moving Semis from 0 to 3 with octave 1 shown makes the split differ from lastShown, so 15 is
// written. The refresh that follows splits 15 into the same parts and records them, and later
// messages for that position stop at the comparison.
void SynthVoiceEditor::writePitch()
{
    if (shownSplit() == lastShown)
        return;   // the panel's own display update, or the pitch already written

    if (auto* pitch = synthParam (pitchBase + selectedOscillator))
        pitch->setPlainValue (joinPitch (shownSplit()));
}

void SynthVoiceEditor::refresh()
{
    const int k = selectedOscillator;

    const std::pair<QM_Slider*, int> bindings[] = { { &volumeSlider, volumeBase }, { &panSlider, panBase }, { &toneSlider, toneBase },
                                                    { &warpSlider, warpBase }, { &phaseSlider, phaseBase }, { &depthSlider, depthBase } };
    // A slider without a matching parameter keeps its present binding.
    for (auto [slider, base] : bindings)
        if (auto* p = synthParam (base + k))
            slider->setParam (p);

    const bool haveVoice = synth != nullptr && synth->getNumVoices() > 0;
    // Sending no notification keeps this from calling buttonClicked, which would call refresh
    // again.
    stereoButton.setToggleState (haveVoice && synth->getOscillatorStereo (k), juce::dontSendNotification);

    auto* pitch = synthParam (pitchBase + k);
    // The current control positions go in as the split to stay close to; this is what holds the
    // octave and semitone steady during a drag.
    showSplit (splitPitch (pitch != nullptr ? pitch->getPlainValue() : 0.0, shownSplit()));

    // Without a voice there is no shape to show, and -1 stands for no selection.
    waveSelector.setSelectedIndex (haveVoice ? synth->getOscillatorWaveType (k) : -1);

    if (haveVoice)
        if (auto* voice = synth->getVoice (0))
            waveSelector.mirror (voice->oscillators[k]);

    waveSelector.repaint();
}

//==============================================================================
void SynthVoiceEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &waveSelector)
    {
        // The voices take the new shape at the start of their next block.
        // (refresh also moves the selector, to the shape the voices already have: not written
        // again, which would drop their pending corrections for nothing.)
        const int type = waveSelector.getSelectedIndex();
        if (synth != nullptr && juce::isPositiveAndBelow (type, (int) WaveformComboBox::numWaveTypes)
            && type != synth->getOscillatorWaveType (selectedOscillator))
            synth->setOscillatorWaveType (selectedOscillator, type);
    }
    else if (source == &octave || source == &semis || source == &cents)
    {
        writePitch();
    }

    // Has to come after the writes above: run earlier, it would put the controls back to the old
    // pitch or shape and the edit would be lost. Changes from the synth or its parameters need
    // only this step.
    refresh();
}

void SynthVoiceEditor::buttonClicked (juce::Button* button)
{
    if (button != &stereoButton)
        return;

    const bool stereo = stereoButton.getToggleState();

    if (synth != nullptr)
        synth->setOscillatorStereo (selectedOscillator, stereo);

    // The selector draws from an oscillator of its own, so that one is switched as well and its
    // path rebuilt, but only when the mode differs.
    if (waveSelector.getOscillator().isStereo() != stereo)
    {
        waveSelector.getOscillator().setStereo (stereo);
        waveSelector.updateWavePath();
    }

    refresh();
}

//==============================================================================
void SynthVoiceEditor::paint (juce::Graphics& g)
{
    updateShiftedColours();
    drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::panel));
}

// At 400 by 200 the wave selector spans x 68 to 372 and is 80 high. A fifth of its width, 60, is
// the column width: the four knobs fill 68 to 308, and the stereo button and pan slider share a
// fifth column from 312 to 372, aligned to the volume slider.
void SynthVoiceEditor::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    octaveSlider.setBounds (4, 8, 20, (int) (h - 16.0f));
    semisSlider.setBounds (24, 8, 20, (int) (h - 16.0f));
    centsSlider.setBounds (44, 8, 20, (int) (h - 16.0f));
    volumeSlider.setBounds ((int) (w - 24.0f), 8, 20, (int) (h - 16.0f));

    const int x0 = centsSlider.getRight() + 4;
    waveSelector.setBounds (x0, 8, volumeSlider.getX() - x0 - 4, (int) (0.4f * h));

    const int b = waveSelector.getWidth() / 5;
    const int row = waveSelector.getBottom() + 4;

    stereoButton.setBounds (volumeSlider.getX() - b - 4, row, b, 20);
    panSlider.setBounds (volumeSlider.getX() - b - 4, volumeSlider.getBottom() - 15, b, 15);

    const int knobHeight = getHeight() - row - 8;
    phaseSlider.setBounds (x0, row, b, knobHeight);
    toneSlider.setBounds (x0 + b, row, b, knobHeight);
    warpSlider.setBounds (x0 + 2 * b, row, b, knobHeight);
    depthSlider.setBounds (x0 + 3 * b, row, b, knobHeight);
}
