#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    The framework's stereo reverb (eight damped combs in parallel, four all-passes in series, per
    channel, with the FreeVerb tunings) computed in stretches of up to 256 samples instead of one
    sample at a time: every stretch ends before any filter's buffer wraps and is no longer than
    the shortest all-pass, so no comb or all-pass reads a value written in the same stretch.

    In a stretch the combs' outputs are their buffers' contents and the all-passes run along the
    stretch, which the compiler does several samples at a time; only the combs' damping filters
    run sample by sample, four combs side by side in a vector (where the machine has them). Every
    sample sees the same operations in the same order as juce::Reverb, so the output is the same
    to the bit, parameter glides included.

    setParameters, setSampleRate and reset as juce::Reverb's; setSampleRate allocates, the rest
    does not.
*/
class CombAllpassReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    CombAllpassReverb();

    void setParameters (const Parameters& newParams) noexcept;
    const Parameters& getParameters() const noexcept { return parameters; }

    /** Sizes the filters for a rate and clears them. Not on the audio thread. */
    void setSampleRate (double sampleRate);

    /** Clears every filter. */
    void reset() noexcept;

    /** Replaces both channels with the reverb's output. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    static constexpr int numCombs = 8, numAllPasses = 4, maxStretch = 256;

private:
    struct Delay
    {
        std::vector<float> buffer;
        int index = 0;

        int size() const noexcept { return (int) buffer.size(); }
        void setSize (int newSize);
        int room() const noexcept { return size() - index; }
        void advance (int n) noexcept
        {
            index += n;
            if (index >= size())
                index -= size();
        }
    };

    void updateDamping() noexcept;
    void runStretch (float* left, float* right, int n) noexcept;
    void runCombs (const float* input, const float* damp, const float* feedback, int n) noexcept;
    int stretchLength (int remaining) const noexcept;

    Parameters parameters;
    float gain = 0.015f;

    // Comb k of channel c at combs[c * numCombs + k]; the same for the all-passes.
    std::array<Delay, 2 * numCombs> combs;
    std::array<float, 2 * numCombs> combLast {};
    std::array<Delay, 2 * numAllPasses> allPasses;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // Per-sample values of one stretch
    std::array<float, maxStretch> input {}, damp {}, feedbackLevel {}, outL {}, outR {};
    std::array<float, maxStretch> dry {}, wet1 {}, wet2 {};
};
