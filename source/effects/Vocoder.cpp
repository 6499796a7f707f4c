/*
 * Shifts the pitch of channel 0 and copies the result over the other channels. prepare fixes the
 * frame size and reports the latency that follows from it, while updateParameters turns semitones
 * into the ratio that process hands to the phase vocoder.
 */
#include "effects/Vocoder.h"

#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
const EffectParameterRow pitchShiftRow { "Pitch Shift", -24.0f, 24.0f, "semis", EffectParameterRow::unset, 0.0f,
                                         EffectParameterRow::unset, 0.5f };
} // namespace

Vocoder::Vocoder()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 28;

    addAliasParameter (*this, mixParam);
    addParam (makeEffectParameter (pitchShiftRow));

    registerParameters();
}

Vocoder::~Vocoder()
{
    shutDownThreads();
}

int Vocoder::frameSizeFor (int blockSize) noexcept
{
    // A block of 480 gives 512, 64 is raised to 256 and 20000 is held at 16384.
    return juce::jlimit (minFrameSize, maxFrameSize, juce::nextPowerOfTwo (juce::jmax (1, blockSize)));
}

void Vocoder::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    vocoder.prepare (frameSizeFor (blockSize));
    // The latency is read after the vocoder is prepared with its new frame size.
    setLatencySamples (vocoder.getLatency());
    updateParameters();
}

void Vocoder::updateParameters()
{
    const auto* shift = getParam (pitchShiftIndex);
    const auto semitones = shift->getValueObject() != nullptr ? shift->getPlainValue() : 0.0f;
    // +12 semitones gives 2, -12 gives 0.5; a value that is not finite leaves the pitch unchanged.
    ratio = std::isfinite (semitones) ? std::pow (2.0f, juce::jlimit (-24.0f, 24.0f, semitones) / 12.0f) : 1.0f;
}

void Vocoder::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    if (n == 0 || buffer.getNumChannels() == 0)
        return;

    auto* mono = buffer.getWritePointer (0);
    vocoder.process (mono, mono, n, ratio);

    for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, 0, mono, n);
}
