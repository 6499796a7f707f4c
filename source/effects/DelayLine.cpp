/*
 * Runs one echo line a block at a time over a stereo ring. In each block writeInput has to come
 * first, followed by either renderEcho or skip, because those two move the write position on.
 * Gains and the read distance left by the last block are kept, so that the next block can ramp or
 * crossfade from them.
 */
#include "effects/DelayLine.h"

#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

DelayLine::DelayLine()
{
    ring.clear();
    work.clear();

    filter.loadDefaultPreset = false;
    filter.enabledParam.setPlainValue (1.0f);
    filter.setFilterType (AutoFilterProcessor::bandPass2);
}

void DelayLine::prepare (double sampleRate, int blockSize)
{
    // The floor of two blocks leaves room for one block being written and another being read. At
    // 48000 Hz the ring holds 480000 samples.
    const int ringLength = juce::jmax (1, (int) (sampleRate * ringSeconds), 2 * blockSize);

    if (ring.getNumSamples() != ringLength || ring.getNumChannels() != 2)
        ring.setSize (2, ringLength);

    if (work.getNumSamples() != blockSize || work.getNumChannels() != 2)
        work.setSize (2, juce::jmax (1, blockSize));

    clear();
    writePosition = 0;
    previousDistance = -1.0;
    lastFeedbackGain = 0.0f;
    lastSideGains = {};

    filter.loadDefaultPreset = false;
    filter.prepareToPlay (sampleRate, blockSize);
}

void DelayLine::clear() noexcept
{
    ring.clear();
    work.clear();
}

int DelayLine::wrap (double index) const noexcept
{
    const int length = ring.getNumSamples();
    // The remainder keeps the sign of the index, so negative positions are lifted by one length:
    // -100 in a ring of 480000 becomes 479900.
    auto wrapped = (juce::int64) std::floor (index) % length;
    return (int) (wrapped < 0 ? wrapped + length : wrapped);
}

double DelayLine::longestDistance (int n) const noexcept
{
    return (double) juce::jmax (n, ring.getNumSamples() - n);
}

void DelayLine::writeInput (juce::AudioBuffer<float>& input, int n) noexcept
{
    ringWriteWithRamp (ring, writePosition, stereoReadView (input, n), 1.0f, 1.0f, n);
}

void DelayLine::skip (int n) noexcept
{
    writePosition = wrap ((double) writePosition + n);
    // A negative distance marks the next echo as fresh, with no old read position to fade out.
    previousDistance = -1.0;
    lastSideGains = {};
}

void DelayLine::renderEcho (juce::AudioBuffer<float>& output, int n, float feedback, std::array<float, 2> sideGains,
                            juce::MidiBuffer& midi) noexcept
{
    n = juce::jmin (n, work.getNumSamples());

    if (n <= 0)
        return;

    // The echo is never shorter than a block, and time plus offset stay inside the ring.
    const double longest = longestDistance (n);
    // A distance of at least n ends the read before this block's start. The offset gets only the
    // room the delay leaves.
    const double delay = juce::jlimit ((double) n, longest, delaySamples);
    const double offset = juce::jlimit (0.0, longest - delay, offsetSamples);
    // With blockStart 48000, delay 12000 and offset 3000, the echo is read at 33000 and fed back
    // at 45000, which is read again 12000 samples later.
    const double distance = delay + offset;
    const int blockStart = writePosition;

    auto echo = leadingView (work, n);
    const bool moved = previousDistance >= 0.0 && distance != previousDistance;
    const bool fresh = previousDistance < 0.0;

    // A new distance fades the echo in from the new read position while the old one fades out.
    ringReadWithRamp (echo, ring, wrap (blockStart - distance), moved || fresh ? 0.0f : 1.0f, 1.0f, n);

    if (moved)
        ringAddWithRamp (echo, ring, wrap (blockStart - previousDistance), 1.0f, 0.0f, n);

    previousDistance = distance;
    writePosition = wrap ((double) blockStart + n);

    // Back into the ring where this block's input went, less the offset: the next repeat comes
    // one time later.
    ringAddBlockWithRamp (ring, wrap (blockStart - offset), echo, lastFeedbackGain, feedback, n);
    lastFeedbackGain = feedback;

    // The feedback has already been taken, so repeats go round unfiltered and each is filtered
    // once on its way out.
    if (isSwitchOn (filter.enabledParam))
        filter.processBlock (echo, midi);

    for (int c = 0; c < juce::jmin (2, output.getNumChannels()); ++c)
    {
        // Both echo channels go into each side at full level, so equal channels double before the
        // side gain.
        for (int source = 0; source < 2; ++source)
            output.addFromWithRamp (c, 0, echo.getReadPointer (source), n, lastSideGains[(size_t) c], sideGains[(size_t) c]);

        lastSideGains[(size_t) c] = sideGains[(size_t) c];
    }
}
