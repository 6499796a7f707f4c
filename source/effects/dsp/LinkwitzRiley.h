#pragma once

#include "effects/dsp/Biquad.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace Dsp
{
/** One fourth-order Linkwitz-Riley crossover point: a low-pass and a high-pass, each the
    second-order Butterworth section (Q = 1 / sqrt 2) run twice, and the second-order all-pass
    that their sum equals. The three sections share their poles and the bilinear transform's
    frequency warping, so low-pass + high-pass = all-pass holds for the digital sections as well
    as for the analogue prototypes. */
struct LinkwitzRileySplit
{
    /** Designs the sections for a crossover frequency (limited to just below Nyquist). */
    void setup (double sampleRate, double frequency) noexcept;

    /** Complex responses at a frequency given as a fraction of the sample rate (0..0.5). */
    complex_t lowPassResponse (double normalizedFrequency) const noexcept;
    complex_t highPassResponse (double normalizedFrequency) const noexcept;
    complex_t allPassResponse (double normalizedFrequency) const noexcept;

    Biquad lowPass, highPass, allPass;   // one Butterworth section per side; each side runs it twice
};

/**
    Splits a signal into NumBands bands at NumBands - 1 Linkwitz-Riley crossover points so that
    the bands add up to an all-pass: flat magnitude at any crossover frequencies. Band k is the
    high-pass of every split below it, the low-pass of its own split and the all-pass of every
    split above it:

        band k = HP_0 ... HP_(k-1) . LP_k . AP_(k+1) ... AP_(last)      (the top band: all high-passes)

    Summing from the top down, HP_k . (LP_(k+1) + HP_(k+1)) = HP_k . AP_(k+1) pairs with the
    compensated LP_k . AP_(k+1) at every step, so the sum is AP_0 . AP_1 ... AP_(last).

    The coefficients are shared; a State holds one channel's history. Processing runs in double
    precision, without branches, and never allocates.
*/
template <int NumBands>
class LinkwitzRileyCrossover
{
    /** Transposed direct form II history of one section. Processing has no branch; silence is
        restored block by block (State::flushTinyHistory). */
    struct Section
    {
        double process (double in, const Biquad& c) noexcept
        {
            const double out = c.getB0() * in + s1;
            s1 = c.getB1() * in - c.getA1() * out + s2;
            s2 = c.getB2() * in - c.getA2() * out;
            return out;
        }

        bool isTiny() const noexcept { return std::abs (s1) < tinyHistory && std::abs (s2) < tinyHistory; }

        double s1 = 0.0, s2 = 0.0;
    };

public:
    static_assert (NumBands >= 2, "a crossover needs two bands at least");

    static constexpr int numBands = NumBands;
    static constexpr int numSplits = NumBands - 1;
    using Bands = std::array<double, (size_t) NumBands>;

    /** History below this everywhere counts as silence (see State::flushTinyHistory). */
    static constexpr double tinyHistory = 1.0e-20;

    /** The history of one channel. */
    class State
    {
    public:
        void reset() noexcept { sections = {}; }

        /** Clears the history once all of it has decayed below tinyHistory, so a tail ends in
            true silence rather than running on into denormals where the caller does not flush
            them. Once per block is enough. */
        void flushTinyHistory() noexcept
        {
            for (const auto& section : sections)
                if (! section.isTiny())
                    return;

            reset();
        }

    private:
        friend class LinkwitzRileyCrossover;

        // Per split: low-pass twice, then high-pass twice; then the compensating all-passes,
        // band by band from the lowest.
        static constexpr size_t numAllPasses = (size_t) (numSplits * (numSplits - 1) / 2);
        std::array<Section, 4 * (size_t) numSplits + numAllPasses> sections {};
    };

    /** Designs every split; frequencies[k] divides band k from band k + 1. */
    void setup (double sampleRate, const std::array<double, (size_t) numSplits>& frequencies) noexcept
    {
        for (size_t k = 0; k < splits.size(); ++k)
            splits[k].setup (sampleRate, frequencies[k]);
    }

    /** Splits one input sample into the bands, advancing the channel's state. */
    void process (double in, Bands& bands, State& state) const noexcept
    {
        auto* section = state.sections.data();
        double rest = in;

        for (size_t k = 0; k < splits.size(); ++k, section += 4)
        {
            const auto& split = splits[k];
            bands[k] = section[1].process (section[0].process (rest, split.lowPass), split.lowPass);
            rest = section[3].process (section[2].process (rest, split.highPass), split.highPass);
        }

        bands[(size_t) numSplits] = rest;

        for (size_t k = 0; k + 1 < splits.size(); ++k)
            for (size_t above = k + 1; above < splits.size(); ++above)
                bands[k] = (section++)->process (bands[k], splits[above].allPass);
    }

    /** The complex response of one band at a frequency given as a fraction of the sample rate. */
    complex_t bandResponse (int band, double normalizedFrequency) const noexcept
    {
        complex_t result (1.0, 0.0);

        for (int k = 0; k < numSplits; ++k)
        {
            const auto& split = splits[(size_t) k];

            if (k < band)
                result *= split.highPassResponse (normalizedFrequency);
            else if (k == band)
                result *= split.lowPassResponse (normalizedFrequency);
            else
                result *= split.allPassResponse (normalizedFrequency);
        }

        return result;
    }

private:
    std::array<LinkwitzRileySplit, (size_t) numSplits> splits {};
};

} // namespace Dsp
