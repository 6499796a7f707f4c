#pragma once

#include "effects/dsp/Biquad.h"

#include <array>
#include <vector>

namespace Dsp
{
/**
    The band filters of a 31-band graphic equaliser at one sample rate and one shared Q.

    Band k is a second-order band-pass with a peak gain of exactly 1 (0 dB) at its centre f(k),
    the bands standing at equal steps on the mel scale from 20 Hz up. The dry signal is weighted
    by the reference gain m, the median of the 31 band gains, and each band's output by its
    gain's distance from it:

        out = m . in + sum over k of (g_k - m) . BP_k (in)

    Every gain equal to g gives g times the input: the input itself at 1 (0 dB), silence at 0
    (every band down). A band moved away from the others sets the response at its centre to its
    own gain (times the others' level), so a band at 0 among bands at 1 cancels its centre
    exactly, and a band at 1 among bands at 0 is all that passes. Q sets every band's sharpness
    (the bandwidth is f / Q).

    A design is built off the audio thread (it allocates its table of band responses at the
    response-curve frequencies) and then only read.
*/
class GraphicEqDesign
{
public:
    static constexpr int numBands = 31;
    static constexpr int numCurvePoints = 256;

    using Gains = std::array<float, (size_t) numBands>;

    /** The centre of band k (0..30): 20 Hz for band 0, then equal mel steps. */
    static double bandFrequency (int band) noexcept;

    /** The frequency of response-curve point p (0..255): equal mel steps from 20 Hz. */
    static double curvePointFrequency (int point) noexcept;

    /** The Q given is limited to 0.01..20; a rate of 0 or less gives a design with no band. */
    GraphicEqDesign (double sampleRate, double q);

    double getSampleRate() const noexcept { return sampleRate; }
    double getQ() const noexcept { return q; }

    /** Whether band k acts at this rate: a band centred at or above 0.49 times the rate has
        nothing to work on and is left out. */
    bool isBandActive (int band) const noexcept { return active[(size_t) band]; }
    const Biquad& getBand (int band) const noexcept { return bands[(size_t) band]; }

    /** The complex response of the whole equaliser for the given band gains, at a frequency
        given as a fraction of the sample rate. */
    complex_t response (const Gains& gains, double normalizedFrequency) const noexcept;

    /** |response| at curve point p (limited to just below Nyquist), from a table built with
        the design: cheap enough for the audio thread. */
    double curveMagnitude (const Gains& gains, int point) const noexcept;

    /** The gain the dry signal gets: the median of the band gains. */
    static double referenceGain (const Gains& gains) noexcept;

private:
    double sampleRate = 0.0, q = 1.0;
    std::array<Biquad, (size_t) numBands> bands {};
    std::array<bool, (size_t) numBands> active {};
    std::vector<complex_t> curveTable;   // point-major: numCurvePoints x numBands
};

/**
    Runs a GraphicEqDesign over up to two channels: the band filters, one linear gain ramp per
    band, and the sum. Sizes are fixed in prepare; process never allocates.

    The design is not owned: the caller keeps it alive until another one is set.
*/
class GraphicEqBank
{
public:
    static constexpr int numBands = GraphicEqDesign::numBands;
    static constexpr int maxChannels = 2;

    /** Sizes the work buffers for blocks of up to maxBlockSize samples, sets the ramp length
        (rampSeconds at the rate), clears the filter state and jumps every gain to its target. */
    void prepare (double sampleRate, int maxBlockSize, double rampSeconds);

    /** Uses another design from the next sample on; the filter state carries over. */
    void setDesign (const GraphicEqDesign* newDesign) noexcept { design = newDesign; }
    const GraphicEqDesign* getDesign() const noexcept { return design; }

    /** A new target for band k's linear gain; a target that differs starts a ramp of the
        prepared length from the gain reached so far. */
    void setTargetGain (int band, float gain) noexcept;

    /** Jumps every gain to its target. */
    void skipRamps() noexcept;

    /** The gains reached so far (the end of the last block processed). */
    GraphicEqDesign::Gains getCurrentGains() const noexcept;

    /** Clears the filter state. */
    void reset() noexcept;

    /** Equalises numChannels (1 or 2) channels of numSamples samples in place; blocks longer
        than the prepared size run in pieces. Null channel pointers are skipped. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    struct Ramp
    {
        double current = 1.0, target = 1.0, step = 0.0;
        int remaining = 0;

        /** The gain after n more samples. */
        double after (int n) const noexcept { return n >= remaining ? target : current + step * n; }
        /** The band's weight for each of the next n samples: its gain less the reference gain,
            which moves in a line from referenceStart to referenceEnd. */
        void fill (double* weight, int n, double referenceStart, double referenceEnd) const noexcept;
        void advance (int n) noexcept;
    };

    struct SectionState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    static SectionState flushed (double s1, double s2) noexcept;
    void processPiece (float* const* channels, int numChannels, int n) noexcept;

    const GraphicEqDesign* design = nullptr;
    std::array<Ramp, (size_t) numBands> ramps {};
    std::array<std::array<SectionState, (size_t) numBands>, maxChannels> states {};
    std::vector<double> sums, gainCurve;   // maxChannels x block size, block size
    double reference = 1.0;                // the dry signal's gain reached so far
    int blockSize = 0, rampLength = 0;
};

} // namespace Dsp
