/*
 * Runs the pitch wheel's spring: a press or release starts the timer, each tick pulls the
 * parameter towards zero unless the wheel is held, and the resulting position is then posted as
 * pitch-wheel messages. The timer stops itself at zero, so a wheel at rest posts nothing.
 */
#include "editor/PitchSlider.h"

#include "params/MidiParam.h"
#include "synth/Fervor_Synthesiser.h"

#include <cmath>

PitchSlider::PitchSlider (const juce::String& name, MidiParam* p, Fervor_Synthesiser* s)
    : ModSlider (name, p), synthesiser (s)
{
    stopTimer();   // at rest until the first press
}

void PitchSlider::mouseDown (const juce::MouseEvent&)
{
    startTimer (tickMs);
}

void PitchSlider::mouseUp (const juce::MouseEvent&)
{
    startTimer (tickMs);
}

void PitchSlider::timerCallback()
{
    if (param == nullptr)
        return;

    // The spring rests only while the button is held over the slider, so dragging off it also lets
    // the wheel fall back.
    if (! (isMouseButtonDown() && isMouseOver()))
    {
        const auto x = param->getPlainValue();
        param->setPlainValue (0.7f * x);

        // x is the value before this step. Starting from 1, the 14th tick, about 700 ms in, snaps
        // to exactly zero instead of creeping towards it.
        if (std::abs (0.9f * x) < 0.01f)
        {
            param->setPlainValue (0.0f);
            stopTimer();
        }
    }

    // Also runs on the tick that stops the timer, so the last message carries the centre value.
    sendPosition();
}

int PitchSlider::getPitchWheelValue() const
{
    return param != nullptr ? juce::jlimit (0, 16383, (int) (param->getNormalisedValue() * 16383.0f)) : 8191;
}

void PitchSlider::sendPosition()
{
    if (synthesiser == nullptr)
        return;

    const auto value = getPitchWheelValue();
    auto& queue = synthesiser->getPostedMidi();

    if (synthesiser->isLegacyModeEnabled())
    {
        for (int channel = 1; channel <= 16; ++channel)
            queue.post (juce::MidiMessage::pitchWheel (channel, value));
    }
    else
    {
        queue.post (juce::MidiMessage::pitchWheel (synthesiser->getZoneLayout().getLowerZone().getMasterChannel(), value));
    }
}
