#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Plays a buffered two-channel signal back at a variable, signed read speed: forwards or
    backwards, faster or slower than the source, interpolating linearly between source samples.

    processStretched runs the signal through a first-order low-pass whose cutoff follows the read
    speed: before the interpolation when the read is faster than the source (against aliasing,
    cutoff at the new Nyquist frequency, fs / 2 / speed), after it when the read is slower
    (against images, cutoff fs / 2 x speed). At exactly unit speed the low-pass passes the signal
    unchanged, so a read at speed 1 from a whole-number position reproduces the source
    sample for sample with no latency.

    readVarispeed is the lighter read of the modulated delays (flanger, chorus, vibrato): a ring
    read at per-sample rates with linear interpolation and no low-pass.

    Sizes and coefficients are plain members: nothing allocates, locks or waits, so every call is
    safe on the audio thread. At most two channels are processed by processStretched. */
class VarispeedResampler
{
public:
    VarispeedResampler() = default;

    /** Sets the sample rate, returns the ratio to 1 and clears the state. A rate of 0 only clears
        the fraction. Until a rate is known the low-pass passes everything. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the fraction, the interpolation window and the low-pass states. */
    void reset() noexcept;

    /** Tunes the low-pass to a read speed (source samples per output sample, positive). Nothing
        happens when the ratio is unchanged. The filter states are kept. */
    void setRatio (float newRatio) noexcept;

    /** Adds one output sample per increment into each channel of the destination (samples
        0 .. increments.size() - 1, at most the destination's length).

        Each increment is the signed read step in source samples for its output sample; the first
        output sample is read at startPosition. Returns the read position after the last
        increment, which is the startPosition of the next call: consecutive calls join without a
        seam and, reading in one direction, feed every source sample into the low-pass once.
        Positions outside the source, and values beyond +-100 or not numbers, read as silence. */
    float processStretched (const juce::AudioBuffer<float>& source,
                            juce::AudioBuffer<float>& destination,
                            const juce::Array<float>& increments,
                            float startPosition) noexcept;

    /** Reads the ring into the output for n samples per channel (at most the output's length),
        starting each channel c at startPositions[c] and advancing it by rates[c][k] after sample
        k, forwards or backwards, wrapping at either end of the ring. A position that still lies
        outside the ring after one wrap ends the whole read; the samples not reached keep their
        values. Records the mean absolute rate of channel 0 and the running fraction. */
    void readVarispeed (const juce::AudioBuffer<float>& ring,
                        juce::AudioBuffer<float>& output,
                        const float* const* rates,
                        const float* startPositions,
                        int n) noexcept;

    /** The same read with start positions in double precision: in a long ring a float start
        keeps only a few bits of the fraction, which shows as a small step at every block join. */
    void readVarispeed (const juce::AudioBuffer<float>& ring,
                        juce::AudioBuffer<float>& output,
                        const float* const* rates,
                        const double* startPositions,
                        int n) noexcept;

    /** The read speed the low-pass is tuned to. */
    float getRatio() const noexcept          { return ratio; }

    /** processStretched: the fractional part of the last read position, measured in the
        direction of travel; readVarispeed: that of the position after the block. */
    float getFraction() const noexcept       { return fraction; }
    float getSampleRate() const noexcept     { return sampleRate; }

    /** The mean absolute rate of channel 0 over the last readVarispeed block. */
    float getMeanReadRate() const noexcept   { return meanReadRate; }

    static constexpr int maxChannels = 2;

private:
    /** Above this ratio the low-pass sits before the interpolation, at or below it after. */
    static constexpr float fastReadThreshold = 1.0001f;

    /** Forward speeds closer than this to the ratio keep the current low-pass. */
    static constexpr float ratioTolerance = 0.005f;

    /** Speeds slower than this never retune the low-pass. */
    static constexpr float slowestTunedSpeed = 0.01f;

    struct Window
    {
        float previous = 0.0f, current = 0.0f;

        void push (float sample) noexcept   { previous = current; current = sample; }
        float at (double t) const noexcept  { return (float) (previous + t * (current - previous)); }
    };

    /** First-order low-pass, the bilinear one-pole (b0 = b1 = g / (1 + g), a1 = (g - 1) / (g + 1),
        g = tan (pi x cutoff / fs)) in its topology-preserving form: the state is the output's own
        level, so retuning while the signal runs moves the output smoothly instead of ringing at
        Nyquist. A gain of 1 passes the input unchanged (and tracks it). */
    struct LowPass
    {
        float state = 0.0f;

        float process (float x, float gain) noexcept
        {
            if (gain >= 1.0f)
            {
                state = x;
                return x;
            }

            const float v = (x - state) * gain;
            const float y = v + state;
            state = y + v;

            if (std::abs (state) <= 1.0e-8f)   // no denormals, and silence settles to exact 0
                state = 0.0f;

            return y;
        }
    };

    template <typename Position>
    void readRing (const juce::AudioBuffer<float>& ring, juce::AudioBuffer<float>& output,
                   const float* const* rates, const Position* startPositions, int n) noexcept;

    float filterIntoWindow (int channel, float sample) noexcept;
    int feedWindow (const juce::AudioBuffer<float>& source, int channels, int from, int to, int step) noexcept;

    float fraction = 0.0f;
    float ratio = 1.0f;
    float sampleRate = 0.0f;
    float meanReadRate = 0.0f;
    Window window[maxChannels];
    bool windowHoldsSource = false;   // filtered source samples (fast read), not output samples
    float lowPassGain = 1.0f;   // g / (1 + g); 1 passes the signal unchanged
    LowPass filters[maxChannels];
};
