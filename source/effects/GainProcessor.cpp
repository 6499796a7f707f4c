/*
 * Turns a decibel parameter into a linear gain and ramps each block towards it. updateParameters
 * sets targetGain, and process ramps from lastGain to that target and then stores it as the next
 * start.
 */
#include "effects/GainProcessor.h"

#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
// The default, 0.8064516, is where 0 dB sits on the linear -100..24 dB scale.
const EffectParameterRow gainRow { "Gain", -100.0f, 24.0f, "dB", 0.0f, 0.0f, EffectParameterRow::unset, 100.0f / 124.0f };
} // namespace

GainProcessor::GainProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 40;
    addParam (makeEffectParameter (gainRow));
    registerParameters();
}

GainProcessor::~GainProcessor()
{
    shutDownThreads();
}

// The bottom of the range becomes exactly 0 instead of 0.00001, and values above 24 dB are held at
// a factor of about 15.85.
void GainProcessor::updateParameters()
{
    const auto* gain = getParam (gainIndex);
    const double decibels = gain->getValueObject() != nullptr ? (double) gain->getPlainValue() : 0.0;

    // A value that is not a number keeps the gain where it was.
    if (std::isnan (decibels))
        targetGain = lastGain;
    else
        targetGain = decibels > -100.0 ? std::pow (10.0, juce::jmin (decibels, 24.0) * 0.05) : 0.0;
}

void GainProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();

    if (n <= 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGainRamp (ch, 0, n, (float) lastGain, (float) targetGain);

    // Stored after the loop, so that all channels get the same ramp.
    lastGain = targetGain;
}
