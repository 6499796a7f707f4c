/*
 * Cuts each block at the sixteenth notes and multiplies it by an envelope that a chance sequence
 * triggers or releases. process finds the step with stepOf, hands a changed step to enterStep,
 * advances the envelope by one slice and ramps the buffer to the new gain. lastStep and lastGain
 * outlive the block, so a step that spans several blocks draws once and the gain does not jump at
 * a block edge.
 */
#include "effects/GaterProcessor.h"

#include "core/MySharedData.h"
#include "effects/EffectParameters.h"

#include <cmath>

GaterProcessor::GaterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 29;
    mixParam.setNormalisedValue (1.0f, true, 0.0);

    addAliasParameter (*this, envelope.getAttack());
    addAliasParameter (*this, envelope.getRelease());

    // The attack leads straight to full level, held until a step releases it.
    envelope.setDecayEnabled (false);
    registerParameters();
}

GaterProcessor::~GaterProcessor()
{
    shutDownThreads();
}

void GaterProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    envelope.prepare ((int) sampleRate);
}

void GaterProcessor::updateParameters()
{
    envelope.updateParameters();

    // The gated signal is the output: the output stage stays fully wet.
    if (mixParam.getNormalisedValue() != 1.0f)
        mixParam.setNormalisedValue (1.0f, true, 0.0);
}

// Position 4.25 is sixteenth 17 and so step 1. For -0.1 the floor gives -1, whose remainder is
// also -1, and adding 16 makes it step 15.
int GaterProcessor::stepOf (double ppq) noexcept
{
    const auto sixteenth = (juce::int64) std::floor (ppq * 4.0);
    const auto step = (int) (sixteenth % ChanceSequence::numSteps);
    return step < 0 ? step + ChanceSequence::numSteps : step;
}

void GaterProcessor::enterStep (int step) noexcept
{
    // shouldFire makes the random draw, so it is called once per step change and not once per
    // slice.
    if (sequence.shouldFire (step))
        envelope.noteOn (false);
    else
        envelope.noteOff (true);
}

void GaterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const auto position = shared->getPlayHead().getPositionInfo();
    const bool playing = position.getIsPlaying();
    const double bpm = position.getBpm().orFallback (120.0);
    const double samplesPerQuarter = getSampleRate() * 60.0 / (bpm > 0.0 ? bpm : 120.0);
    double ppq = position.getPpqPosition().orFallback (0.0);

    for (int done = 0; done < n;)
    {
        const int step = stepOf (ppq);

        if (step != lastStep)
        {
            enterStep (step);
            lastStep = step;
        }

        // Up to the next step's first sample, in short slices.
        int length = juce::jmin (stepSlice, n - done);

        if (playing && samplesPerQuarter > 0.0)
        {
            const double nextStep = (std::floor (ppq * 4.0) + 1.0) / 4.0;
            // Rounding up ends the slice at the first sample on or after the boundary: at 24000
            // samples per quarter, position 0.2499 is 2.4 samples away and gives a slice of 3.
            const double toNext = std::ceil ((nextStep - ppq) * samplesPerQuarter);
            // The minimum is taken as a double because a very slow tempo can make toNext too large
            // for an int; the lower limit of 1 keeps the loop moving.
            length = juce::jlimit (1, length, (int) juce::jmin ((double) length, toNext));
            // The transport is read once per block, so the position is carried forward by hand.
            ppq += length / samplesPerQuarter;
        }

        const float gain = juce::jlimit (0.0f, 1.0f, envelope.advance (length));

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, done, length, lastGain, gain);

        lastGain = gain;
        done += length;
    }

    gateLevel.store (lastGain, std::memory_order_relaxed);
}

void GaterProcessor::saveExtraState (juce::ValueTree state)
{
    sequence.saveState (state);
}

void GaterProcessor::loadExtraState (juce::ValueTree state)
{
    sequence.loadState (state);
}
