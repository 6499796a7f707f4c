#pragma once

#include "effects/dsp/Elliptic.h"
#include "effects/dsp/FilterState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The harmonic generator of the overdrive: raises a block of up to two channels to 2k times its
    rate (k, the factor, 2 to 5), passes every raised sample through a polynomial of degree k and
    brings the block back to its own rate, in place.

        2: 2 s^2       3: 4 s^3       4: 8 s^4 - 8 s^2       5: 16 s^5 - 20 s^3

    The raised signal is made by inserting zeros and removing the images with a steep low-pass;
    after the polynomial the same low-pass removes every product above the caller's own Nyquist
    frequency before the block is decimated, so harmonics that a shaper at the caller's rate would
    fold back into the audible band are removed instead. Both low-passes are eighth-order elliptic
    designs: pass band to 0.42 of the caller's rate, stop band from its Nyquist frequency.

    Nothing is sized per rate: the filters are designed in terms of the raised rate, so the stage
    knows no sample rate. setFactor designs and clears (set-up time); process allocates, locks
    and waits for nothing. A stage without a factor (or a factor outside 2..5) passes the block
    unchanged. */
class OverdriveOversampler
{
public:
    static constexpr int minFactor = 2, maxFactor = 5, maxChannels = 2, filterOrder = 8;

    /** The pass-band edge and the start of the stop band, as fractions of the caller's rate. */
    static constexpr double passBandEdge = 0.42, stopBandStart = 0.5;

    OverdriveOversampler() = default;

    /** Chooses the factor and designs the two low-passes; the filter states are cleared. */
    void setFactor (int k) noexcept;
    int getFactor() const noexcept { return factor; }

    /** Clears the filter states (silence in gives silence out from here on). */
    void reset() noexcept;

    /** Replaces channels 0 and 1 of the buffer (as far as it has them) by the shaped signal. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The polynomial of a factor at one sample; the sample itself for a factor outside 2..5. */
    static double shape (int k, double s) noexcept;

private:
    using LowPass = Dsp::Elliptic::Design::LowPass<filterOrder>;
    using State = LowPass::State<Dsp::DirectFormI>;

    LowPass lowPass;
    std::array<State, maxChannels> upState {}, downState {};
    int factor = 0;
};
