#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_ComboBox.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/MidiParam.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The "XY Player": dragging across the pad plays notes through the synth's keyboard state. The
    horizontal position is the pitch, spread over +/- 12, 24 or 36 semitones around the chosen
    key's note in the octave from 60 and snapped to the chosen scale; with no scale the note is
    the position's whole number and the fraction bends it through the bend target. The vertical
    position drives the Y parameter, which the synth editor links to the mod wheel.

    Notes sound only while the pad is pressed: each press starts the note under the pointer,
    moving to another note releases the previous one, and letting go releases the last. */
class XYSynthPad : public ColorShiftingComponent,
                   public juce::ComboBox::Listener,
                   public juce::ChangeListener
{
public:
    /** Scale masks (bit k: the note k semitones above the key), the scale selector's item ids. */
    enum Scale
    {
        noScale = 1,
        semitones = 4095,
        major = 2741,
        minor = 1453,
        majorPentatonic = 661,
        minorPentatonic = 1193,
        majorBlues = 669,
        minorBlues = 1257
    };

    explicit XYSynthPad (juce::MidiKeyboardState& keyboardState);
    ~XYSynthPad() override;

    /** The parameter that follows the fraction of an unsnapped pitch (the synth's "Pitch Bend",
        plain -1..1); null for none. Not owned. */
    void setBendTarget (MidiParam* target) noexcept   { bendTarget = target; }

    MidiParam& getXParam() noexcept   { return xParam; }
    MidiParam& getYParam() noexcept   { return yParam; }
    QM_Slider& getYSlider() noexcept  { return ySlider; }
    QM_ComboBox& getKeySelector() noexcept     { return keySelector; }
    QM_ComboBox& getScaleSelector() noexcept   { return scaleSelector; }
    QM_ComboBox& getRangeSelector() noexcept   { return rangeSelector; }

    bool isPressed() const noexcept            { return pressed; }
    int getCurrentNote() const noexcept        { return currentNote; }
    juce::Point<float> getTouchPoint() const noexcept   { return touchPoint; }

    /** The pitch (a note number with a fraction) that X (0..1) stands for with the selectors'
        current key, scale and range, snapped to the scale. */
    double pitchFor (float x) const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void comboBoxChanged (juce::ComboBox*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void setPositionFromMouse (juce::Point<int> position);
    void updateNote();

    juce::MidiKeyboardState& keyboardState;
    bool pressed = false;
    int currentNote = 0;
    bool noteSounding = false;
    MidiParam yParam { "- set -", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam xParam { "- set -", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam* bendTarget = nullptr;
    juce::Point<float> touchPoint;
    QM_ComboBox keySelector { "key" };
    QM_ComboBox scaleSelector { "scale" };
    QM_ComboBox rangeSelector { "range" };
    QM_Slider ySlider { &yParam };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYSynthPad)
};
