#include "effects/dsp/VarispeedResampler.h"

#include <cmath>

namespace
{
/** Interpolated values beyond this are treated as a fault and replaced by silence. */
constexpr float maxSampleMagnitude = 100.0f;

float sanitised (float y) noexcept
{
    return std::abs (y) <= maxSampleMagnitude ? y : 0.0f;   // also catches NaN
}

float sampleAt (const float* channel, int length, int index) noexcept
{
    return juce::isPositiveAndBelow (index, length) ? channel[index] : 0.0f;
}

bool hasReached (int index, int target, int step) noexcept
{
    return step > 0 ? index > target : index < target;
}
} // namespace

void VarispeedResampler::prepare (double newSampleRate) noexcept
{
    fraction = 0.0f;

    if (newSampleRate <= 0.0)
        return;

    sampleRate = (float) newSampleRate;
    setRatio (1.0f);
    reset();
}

void VarispeedResampler::reset() noexcept
{
    fraction = 0.0f;
    windowHoldsSource = false;

    for (auto& w : window)
        w = {};

    for (auto& f : filters)
        f.state = 0.0f;
}

void VarispeedResampler::setRatio (float newRatio) noexcept
{
    if (newRatio == ratio)
        return;

    ratio = newRatio;

    if (sampleRate <= 0.0f)
        return;   // tuned again once a rate is known (prepare)

    if (ratio == 1.0f)
    {
        // The cutoff would sit at Nyquist, where the low-pass's pole reaches the unit circle:
        // pass the signal through instead.
        lowPassGain = 1.0f;
        return;
    }

    // Cutoff as a fraction of the sample rate: the new Nyquist frequency when reading faster,
    // the images' lower edge when reading slower. Kept just inside 0 .. 0.5 so the pole stays
    // inside the unit circle.
    const double speed = std::abs ((double) ratio);
    const double normalisedCutoff = juce::jlimit (1.0e-6, 0.4999, speed > 1.0 ? 0.5 / speed : 0.5 * speed);
    const double g = std::tan (juce::MathConstants<double>::pi * normalisedCutoff);

    lowPassGain = (float) (g / (1.0 + g));
}

float VarispeedResampler::filterIntoWindow (int channel, float sample) noexcept
{
    const float y = filters[channel].process (sample, lowPassGain);
    window[channel].push (y);
    return y;
}

int VarispeedResampler::feedWindow (const juce::AudioBuffer<float>& source, int channels,
                                    int from, int to, int step) noexcept
{
    const int length = source.getNumSamples();

    // Silence before the source's edge in the direction of travel is skipped, not fed.
    int index = step > 0 ? juce::jmax (from, 0) : juce::jmin (from, length - 1);

    for (; ! hasReached (index, to, step) && juce::isPositiveAndBelow (index, length); index += step)
        for (int ch = 0; ch < channels; ++ch)
            filterIntoWindow (ch, sanitised (source.getSample (ch, index)));

    return index;
}

float VarispeedResampler::processStretched (const juce::AudioBuffer<float>& source,
                                            juce::AudioBuffer<float>& destination,
                                            const juce::Array<float>& increments,
                                            float startPosition) noexcept
{
    const int count = juce::jmin (increments.size(), destination.getNumSamples());

    if (count <= 0 || ! std::isfinite (startPosition))
        return startPosition;

    const juce::ScopedNoDenormals noDenormals;

    const int channels = juce::jmin (destination.getNumChannels(), source.getNumChannels(), maxChannels);
    const int length = source.getNumSamples();

    // Positions are followed exactly; indices are taken from a copy held just around the source,
    // where everything reads as silence, so no position can overflow an index.
    const auto indexPosition = [length] (double p) { return juce::jlimit (-2.0, length + 2.0, p); };

    double position = startPosition;
    int nextIndex = increments.getUnchecked (0) >= 0.0f ? (int) std::ceil (indexPosition (position))
                                                        : (int) std::floor (indexPosition (position));
    float increment = 0.0f;

    for (int n = 0; n < count; ++n)
    {
        increment = std::isfinite (increments.getUnchecked (n)) ? increments.getUnchecked (n) : 0.0f;
        const bool forwards = increment >= 0.0f;
        const float speed = std::abs (increment);

        // Signed on purpose: forwards the low-pass follows the speed in steps of the tolerance,
        // backwards it follows every change.
        if (std::abs (ratio - increment) >= ratioTolerance && speed >= slowestTunedSpeed)
            setRatio (speed);

        const double p = indexPosition (position);
        const double lower = std::floor (p);
        const int lowerIndex = (int) lower;
        const int upperIndex = (int) std::ceil (p);
        const double t = forwards ? p - lower : 1.0 - (p - lower);   // in the direction of travel
        const int behind = forwards ? lowerIndex : upperIndex;
        const int ahead = forwards ? upperIndex : lowerIndex;

        fraction = (float) t;

        if (ratio > fastReadThreshold)
        {
            // The window holds the filtered samples at ahead - step and ahead; the position lies
            // between them (on ahead itself when it is a whole number).
            const int step = forwards ? 1 : -1;

            // Coming from a slow read, the window holds output samples and the low-pass has
            // followed the signal up to here: feed both neighbours of the position afresh, rather
            // than pair an output sample with a source sample or run the stretch behind the
            // position through the low-pass again (which would throw its state back and make it
            // ring).
            if (! windowHoldsSource)
                nextIndex = ahead - step;

            windowHoldsSource = true;
            nextIndex = feedWindow (source, channels, nextIndex, ahead, step);
            const double windowT = 1.0 - std::abs (ahead - p);

            if (juce::isPositiveAndBelow (ahead, length))
                for (int ch = 0; ch < channels; ++ch)
                    destination.getWritePointer (ch)[n] += sanitised (window[ch].at (windowT));
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* in = source.getReadPointer (ch);
                const float previous = sampleAt (in, length, behind);
                const float current = sampleAt (in, length, ahead);
                const float y = sanitised ((float) (previous + t * (current - previous)));
                destination.getWritePointer (ch)[n] += filterIntoWindow (ch, y);
            }

            windowHoldsSource = false;
        }

        position += increment;
    }

    // The caller continues from the float it gets back; feed the low-pass with every source
    // sample before that position so the next call starts exactly where this one stopped.
    const float endPosition = (float) position;

    if (windowHoldsSource && increment != 0.0f)
    {
        const int step = increment > 0.0f ? 1 : -1;
        const double p = indexPosition (endPosition);
        const int target = step > 0 ? (int) std::ceil (p) - 1 : (int) std::floor (p) + 1;
        feedWindow (source, channels, nextIndex, target, step);
    }

    return endPosition;
}

void VarispeedResampler::readVarispeed (const juce::AudioBuffer<float>& ring,
                                        juce::AudioBuffer<float>& output,
                                        const float* const* rates,
                                        const float* startPositions,
                                        int n) noexcept
{
    readRing (ring, output, rates, startPositions, n);
}

void VarispeedResampler::readVarispeed (const juce::AudioBuffer<float>& ring,
                                        juce::AudioBuffer<float>& output,
                                        const float* const* rates,
                                        const double* startPositions,
                                        int n) noexcept
{
    readRing (ring, output, rates, startPositions, n);
}

template <typename Position>
void VarispeedResampler::readRing (const juce::AudioBuffer<float>& ring,
                                   juce::AudioBuffer<float>& output,
                                   const float* const* rates,
                                   const Position* startPositions,
                                   int n) noexcept
{
    const int length = ring.getNumSamples();
    const int channels = juce::jmin (ring.getNumChannels(), output.getNumChannels());
    n = juce::jmin (n, output.getNumSamples());

    if (length <= 0 || channels <= 0 || n <= 0)
        return;

    double rateSum = 0.0;

    for (int k = 0; k < n; ++k)
        rateSum += std::abs (rates[0][k]);

    meanReadRate = (float) (rateSum / n);

    for (int c = 0; c < channels; ++c)
    {
        const float* in = ring.getReadPointer (c);
        float* out = output.getWritePointer (c);
        const float* rate = rates[c];
        double position = (double) startPositions[c];

        for (int k = 0; k < n; ++k)
        {
            if (position >= length)
            {
                position -= length;
            }
            else if (position < 0.0)
            {
                position += length;

                if (position >= length)   // a tiny negative position rounds up to the ring's end
                    position = 0.0;
            }

            if (! (position >= 0.0 && position < length))   // still outside, or not a number
                return;

            const int index = (int) position;
            const double t = position - index;
            const double here = in[index];

            out[k] = t == 0.0 ? (float) here
                              : (float) (here + t * (in[index + 1 < length ? index + 1 : 0] - here));

            position += rate[k];
        }

        fraction = (float) (position - std::floor (position));
    }
}
