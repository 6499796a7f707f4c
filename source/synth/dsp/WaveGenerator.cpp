#include "synth/dsp/WaveGenerator.h"

#include "core/dsp/BlockMath.h"
#include "synth/dsp/SineTable.h"
#include "synth/dsp/WaveGeneratorSideBySide.h"

#include <cmath>

// The loops that finish a block as they generate it stay in functions of their own: inlined
// into the general loop's function, they cost that loop its registers.
#if defined (__GNUC__) || defined (__clang__)
 #define FERVOR_OWN_FUNCTION __attribute__ ((noinline))
#elif defined (_MSC_VER)
 #define FERVOR_OWN_FUNCTION __declspec (noinline)
#else
 #define FERVOR_OWN_FUNCTION
#endif

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr int sineTableSize = sinetable::size;
constexpr int displayDecimation = 20;

/** std::fmod (x, twoPi), without the library call for the arguments an oscillator makes (one
    wrap at most). Subtracting once is exact there, so the result is the same to the last bit. */
inline float remainderTwoPi (float x) noexcept
{
    if (x >= 0.0f && x < twoPi)
        return x;
    if (x >= twoPi && x < 2.0f * twoPi)
        return x - twoPi;
    return std::fmod (x, twoPi);
}

/** std::fmod (x, pi) in the same way. */
inline float remainderPi (float x) noexcept
{
    if (x >= 0.0f && x < pi)
        return x;
    if (x >= pi && x < twoPi)
        return x - pi;
    return std::fmod (x, pi);
}

inline float sineLookup (float x) noexcept
{
    const auto& table = sinetable::get();
    const float u = x / twoPi * (float) sineTableSize;

    if (u >= 0.0f && u <= (float) sineTableSize)
        return sinetable::atPosition (table.data(), u);   // the phases an oscillator makes

    if (! (std::abs (u) < 1.0e9f))
        return 0.0f;   // not a phase (a non-number or beyond float precision): no table index from it

    const float whole = std::floor (u);
    const float fraction = u - whole;
    const int i = whole >= 0.0f && whole < (float) sineTableSize
                    ? (int) whole
                    : (((int) whole % sineTableSize) + sineTableSize) % sineTableSize;
    const float a = table[(size_t) i];
    const float b = table[(size_t) (i + 1 < sineTableSize ? i + 1 : 0)];
    return a + (b - a) * fraction;
}

inline float triangleWave (float x) noexcept
{
    const float u = remainderTwoPi (x + pi * 0.5f) / twoPi;
    return ((u < 0.5f ? 2.0f * u : 1.0f - (u - 0.5f) * 2.0f) - 0.5f) * 2.0f;
}

/** fmod into 0..2 pi (fmod keeps the sign of a negative argument). */
inline float wrapPhase (float x) noexcept
{
    x = remainderTwoPi (x);
    return x < 0.0f ? x + twoPi : x;
}

/** The value of a fixed shape (not the random walk, which has state) at a warped phase. */
template <int shape>
inline float fixedShapeValue (float x) noexcept
{
    if constexpr (shape == WaveGenerator::sine)            return sineLookup (x);
    else if constexpr (shape == WaveGenerator::fallingSaw) return -(remainderTwoPi (x + pi) / pi - 1.0f);
    else if constexpr (shape == WaveGenerator::risingSaw)  return remainderTwoPi (x + pi) / pi - 1.0f;
    else if constexpr (shape == WaveGenerator::triangle)   return triangleWave (x);
    else if constexpr (shape == WaveGenerator::square)     return x >= pi ? -1.0f : 1.0f;
    else                                                    return 0.0f;
}

float decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

} // namespace

//==============================================================================
WaveGenerator::WaveGenerator()
    : corrector (32)
{
    sinetable::get();
    workBuffer.resize ((size_t) defaultBlockSize);
    displayFifo.setSize (512);

    const auto steps = (int) std::floor (44100.0 * 0.05);
    frequencyRamp.reset (steps);
    frequencyRamp.setCurrentAndTargetValue (1.0f);
    phaseOffset.reset (steps);
    phaseOffset.setCurrentAndTargetValue (0.0f);
}

void WaveGenerator::prepare (double newSampleRate, int maximumBlockSize)
{
    if (newSampleRate <= 0.0)
        return;

    displayFifo.setSize (juce::jmax (512, (int) (newSampleRate * 0.25)));
    if ((int) workBuffer.size() < maximumBlockSize)
        workBuffer.resize ((size_t) maximumBlockSize);

    corrector.reserve (correctionCapacity);
    BlepCorrector::buildTables();
    setSampleRate (newSampleRate);
}

void WaveGenerator::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate <= 0.0)
        return;

    sampleRate = newSampleRate;

    phaseOffset.reset ((int) std::floor (newSampleRate * 0.05));
    phaseOffset.setCurrentAndTargetValue (phaseOffsetTarget.load (std::memory_order_relaxed));
    frequencyRamp.reset ((int) std::floor (newSampleRate * 0.1));
    frequencyRamp.setCurrentAndTargetValue (frequencyTarget.load (std::memory_order_relaxed));
    restartFadeLength = juce::jmax (1, juce::roundToInt (newSampleRate * restartFadeSeconds));

    outputFilterHz = 0.0;   // designed again for the new rate at the next band-limited block
}

bool WaveGenerator::prepareOutputFilter() noexcept
{
    const double masterHz = (double) frequencyRamp.getCurrentValue() * (double) masterIncrement
                          / juce::MathConstants<double>::twoPi * sampleRate;
    if (! (masterHz >= 20.0))   // also no high-pass for a frequency that is not a number
        return false;

    if (masterHz != outputFilterHz)
    {
        outputFilter.setCoefficients (makeHighPass (sampleRate, masterHz * 0.5, juce::MathConstants<double>::sqrt2));
        outputFilterHz = masterHz;
    }

    return true;
}

juce::IIRCoefficients WaveGenerator::makeHighPass (double rate, double frequency, double kOverQ) noexcept
{
    const double k = std::tan (juce::MathConstants<double>::pi * frequency / rate);
    const double norm = 1.0 / (1.0 + k * kOverQ + k * k);
    return juce::IIRCoefficients (norm, -2.0 * norm, norm,
                                  1.0, 2.0 * norm * (k * k - 1.0), norm * (1.0 - k * kOverQ + k * k));
}

//==============================================================================
float WaveGenerator::setFrequency (float baseIncrement) noexcept
{
    increment = baseIncrement * pitchRatio.load (std::memory_order_relaxed);
    masterIncrement = baseIncrement * masterRatio.load (std::memory_order_relaxed);
    currentIncrement = increment * frequencyRamp.getCurrentValue();
    return masterIncrement;
}

float WaveGenerator::setMasterPitchOffset (float semitones) noexcept
{
    const float tone = getToneOffset();
    masterRatio.store (std::pow (2.0f, semitones / 12.0f), std::memory_order_relaxed);
    const float ratio = std::pow (2.0f, (tone + semitones) / 12.0f);
    pitchRatio.store (ratio, std::memory_order_relaxed);
    return ratio;
}

float WaveGenerator::setToneOffset (float semitones) noexcept
{
    const float master = 12.0f * std::log2 (masterRatio.load (std::memory_order_relaxed));
    const float ratio = std::pow (2.0f, (master + semitones) / 12.0f);
    pitchRatio.store (ratio, std::memory_order_relaxed);
    return ratio;
}

float WaveGenerator::getToneOffset() const noexcept
{
    return 12.0f * std::log2 (pitchRatio.load (std::memory_order_relaxed))
         - 12.0f * std::log2 (masterRatio.load (std::memory_order_relaxed));
}

void WaveGenerator::setVolumeDb (float dB) noexcept
{
    setVolume (dB <= -80.0f ? 0.0f : std::pow (10.0f, dB / 20.0f));
}

void WaveGenerator::setWaveType (int newType) noexcept
{
    waveType.store (newType, std::memory_order_relaxed);
    clear();
}

void WaveGenerator::clear() noexcept
{
    corrector.clear();
}

void WaveGenerator::pickUpTargets() noexcept
{
    phaseOffset.setTargetValue (phaseOffsetTarget.load (std::memory_order_relaxed));
    frequencyRamp.setTargetValue (frequencyTarget.load (std::memory_order_relaxed));
}

void WaveGenerator::jumpToTargets() noexcept
{
    phaseOffset.setCurrentAndTargetValue (phaseOffsetTarget.load (std::memory_order_relaxed));
    frequencyRamp.setCurrentAndTargetValue (frequencyTarget.load (std::memory_order_relaxed));
    currentIncrement = increment * frequencyRamp.getCurrentValue();
}

void WaveGenerator::restartFromSilence (bool fadeOutLastOutput) noexcept
{
    lastGain[0] = lastGain[1] = 0.0f;
    fadeInRemaining = restartFadeLength;

    for (int c = 0; c < 2; ++c)
        restartTail[c] = fadeOutLastOutput ? lastOutput[c] : 0.0f;

    tailRemaining = fadeOutLastOutput ? restartFadeLength : 0;
}

//==============================================================================
float WaveGenerator::warpPhase (float x) const noexcept
{
    return warpWith (warp.load (std::memory_order_relaxed), x);
}

float WaveGenerator::warpWith (float amount, float x) noexcept
{
    if (amount != 0.0f)
        x += amount * std::cos (x);

    return wrapPhase (x);
}

float WaveGenerator::waveformAt (float x) noexcept
{
    return shapeValue (waveType.load (std::memory_order_relaxed), x);
}

float WaveGenerator::shapeValue (int shape, float x) noexcept
{
    switch (shape)
    {
        case sine:       return fixedShapeValue<sine> (x);
        case fallingSaw: return fixedShapeValue<fallingSaw> (x);
        case risingSaw:  return fixedShapeValue<risingSaw> (x);
        case triangle:   return fixedShapeValue<triangle> (x);
        case square:     return fixedShapeValue<square> (x);

        case randomWalk: return nextRandomWalkValue();
        default:         return 0.0f;
    }
}

forcedinline float WaveGenerator::stepRandomWalk (juce::uint64& seed, float value, float limit) noexcept
{
    // juce::Random's generator and its nextFloat, inline: the walk draws a number every sample.
    seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
    const float uniform = (float) (juce::uint32) (seed >> 16) * (1.0f / 4294967296.0f);
    const float r = std::min (uniform, 0.99999988f);

    // Limits without branches: the walk meets its bounds at random.
    const float d = blockmath::limit (-limit, limit, (r - 0.5f) * 2.0f);
    return blockmath::limit (-1.0f, 1.0f, value + d);
}

float WaveGenerator::nextRandomWalkValue() noexcept
{
    previousValue = stepRandomWalk (walkSeed, previousValue, 10.0f * increment);
    return previousValue;
}

/** The phase steps of the steady loops. Plain: no warp, the phase inside [0, 2 pi) and the step
    inside (0, 2 pi), so the wrap is one compare-and-subtract (exact, as in wrapPhase) and the
    warped phase is the phase. Otherwise the general wrap (and the loop warps). */
namespace
{
template <bool isPlain>
struct SteadyPhase
{
    static constexpr bool plain = isPlain;
    float step;

    static bool canBePlain (float phase, float step, float warpAmount) noexcept
    {
        return warpAmount == 0.0f && phase >= 0.0f && phase < twoPi && step > 0.0f && step < twoPi;
    }

    float next (float p) const noexcept
    {
        if constexpr (plain)
        {
            const float x = step + p;
            return x >= twoPi ? x - twoPi : x;
        }
        else
        {
            return wrapPhase (step + p + 0.0f);
        }
    }
};

/** Runs a steady loop with the plain phase steps where they apply, else the general ones. */
template <typename Loop>
void runSteady (float phase, float step, float warpAmount, Loop&& loop) noexcept
{
    if (SteadyPhase<true>::canBePlain (phase, step, warpAmount))
        loop (SteadyPhase<true> { step });
    else
        loop (SteadyPhase<false> { step });
}
} // namespace

//==============================================================================
bool WaveGenerator::generateNaive (int n, OutputFilter* inlineFilter, SideBySide* lanes) noexcept
{
    if (increment == 0.0f || n <= 0)
        return false;

    pickUpTargets();

    // One shape and one warp for the whole block: a change from another thread starts at the next
    // block, so a correction is never measured on one wave and applied to another. Each shape has
    // its own loop, so the shape is chosen once per block rather than once per sample.
    switch (waveType.load (std::memory_order_relaxed))
    {
        case sine:       return generateShape<sine> (n, inlineFilter, lanes);
        case fallingSaw: return generateShape<fallingSaw> (n, inlineFilter, lanes);
        case risingSaw:  return generateShape<risingSaw> (n, inlineFilter, lanes);
        case triangle:   return generateShape<triangle> (n, inlineFilter, lanes);
        case square:     return generateShape<square> (n, inlineFilter, lanes);
        case randomWalk: return generateShape<randomWalk> (n, inlineFilter, lanes);
        default:         return generateShape<-1> (n, nullptr, nullptr);   // no shape: silence, the phase still moves
    }
}

template <int shape>
float WaveGenerator::valueOf (float warpedPhase) noexcept
{
    if constexpr (shape == randomWalk)
        return nextRandomWalkValue();
    else
        return fixedShapeValue<shape> (warpedPhase);
}

template <int shape>
bool WaveGenerator::generateShape (int n, OutputFilter* inlineFilter, SideBySide* lanes) noexcept
{
    const int currentMode = mode.load (std::memory_order_relaxed);
    const float warpAmount = warp.load (std::memory_order_relaxed);
    const bool record = currentMode != naive;
    const bool sync = hardSync.load (std::memory_order_relaxed) && masterIncrement != increment;

    if constexpr (shape == triangle)
        if (record)
            prepareTriangleCorners (warpAmount);

    if (! sync && ! phaseOffset.isSmoothing() && ! frequencyRamp.isSmoothing())
        return generateSteady<shape> (n, warpAmount, record, inlineFilter, lanes);

    for (int i = 0; i < n; ++i)
    {
        const float offsetBefore = phaseOffset.getCurrentValue();
        const float d = phaseOffset.getNextValue() - offsetBefore;

        const float r = frequencyRamp.getNextValue();
        currentIncrement = increment * r;

        bool reset = false;

        if (sync)
        {
            const float u = masterIncrement * r;
            masterPhase = remainderTwoPi (u + masterPhase + d + twoPi);

            if (u > masterPhase)
            {
                // The master wrapped f samples ago: restart the oscillator there.
                const float f = masterPhase / u;
                const float a = remainderTwoPi (currentIncrement * (1.0f - f) + phase);
                const float before = valueOf<shape> (warpWith (warpAmount, a));
                const float after = valueOf<shape> (warpWith (warpAmount, 0.0f));

                if (record)
                    corrector.addCorrection ({ f - (float) i, 0.0f, before - after, 0.0f });

                if constexpr (shape == randomWalk)
                {
                    valueOf<shape> (warpWith (warpAmount, a - 1.0e-7f));
                    valueOf<shape> (warpWith (warpAmount, 1.0e-7f));
                }

                phase = twoPi - currentIncrement * (1.0f - f);
                reset = true;
            }
        }

        phase = wrapPhase (currentIncrement + phase + d);
        warpedPhase = warpWith (warpAmount, phase);

        if constexpr (shape != sine)
            if (record && ! reset)
                addShapeCorrection<shape> (i, previousWarpedPhase, warpedPhase, d, warpAmount);

        const float value = valueOf<shape> (warpedPhase);
        workBuffer[(size_t) i] = value;
        previousWarpedPhase = warpedPhase;
        previousValue = value;
    }

    return false;
}

template <int shape>
bool WaveGenerator::generateSteady (int n, float warpAmount, bool record, OutputFilter* inlineFilter, SideBySide* lanes) noexcept
{
    // The steps of the general loop while the frequency and the phase offset hold still and
    // nothing syncs, with the oscillator's state in locals: the stores into the block cannot
    // alias them, so nothing goes back to memory between samples.
    constexpr float d = 0.0f;
    const float step = increment * frequencyRamp.getTargetValue();
    currentIncrement = step;
    juce::ignoreUnused (lanes);

    if (inlineFilter != nullptr)
    {
        if constexpr (shape == sine || shape == randomWalk)
        {
            if (corrector.getNumPending() == 0)
            {
               #if FERVOR_BLEP_GROUPS
                if constexpr (shape == sine)
                {
                    if (lanes != nullptr && SteadyPhase<true>::canBePlain (phase, step, warpAmount))
                    {
                        lanes->addSine (*this, step);
                        return true;
                    }
                }
               #endif

                generateFiltered<shape> (n, step, warpAmount, *inlineFilter);
                return true;
            }
        }
       #if FERVOR_BLEP_GROUPS
        else if constexpr (shape >= 0)
        {
            if (generateInGroups<shape> (n, step, warpAmount, *inlineFilter))
                return true;
        }
       #endif
    }

   #if FERVOR_BLEP_GROUPS
    if constexpr (shape == fallingSaw || shape == risingSaw || shape == square || shape == triangle)
    {
        if (SteadyPhase<true>::canBePlain (phase, step, warpAmount))
        {
            generatePlainInGroups<shape> (n, step, record);
            return false;
        }
    }
   #endif

    float p = phase, w = warpedPhase, previous = previousWarpedPhase, value = previousValue;
    juce::uint64 seed = walkSeed;
    const float walkLimit = 10.0f * increment;
    float* out = workBuffer.data();

    for (int i = 0; i < n; ++i)
    {
        p = wrapPhase (step + p + d);
        w = warpWith (warpAmount, p);

        if constexpr (shape != sine)
            if (record)
                addShapeCorrection<shape> (i, previous, w, d, warpAmount);

        if constexpr (shape == randomWalk)
            value = stepRandomWalk (seed, value, walkLimit);
        else
            value = valueOf<shape> (w);

        out[i] = value;
        previous = w;
    }

    phase = p;
    warpedPhase = w;
    previousWarpedPhase = previous;
    previousValue = value;
    walkSeed = seed;
    return false;
}

void WaveGenerator::finishFiltered (OutputFilter filter, const float* tail, int n, float p, float w, float previousWarped) noexcept
{
    outputFilter.v1 = filter.v1;
    outputFilter.v2 = filter.v2;
    outputFilter.endBlock();
    phase = p;
    warpedPhase = w;
    previousWarpedPhase = previousWarped;
    previousValue = tail[juce::jmin (n, 3) - 1];
}

template <int shape>
FERVOR_OWN_FUNCTION void WaveGenerator::generateFiltered (int n, float step, float warpAmount, OutputFilter& inlineFilter) noexcept
{
    OutputFilter filter = inlineFilter;
    float* out = workBuffer.data();
    float beforeBeforeLast = 0.0f, beforeLast = 0.0f, last = previousValue;
    juce::uint64 seed = walkSeed;
    const float walkLimit = 10.0f * increment;
    const auto* sineTable = sinetable::get().data();

    const auto run = [&] (auto phaseSteps)
    {
        float p = phase, w = warpedPhase;

        for (int i = 0; i < n; ++i)
        {
            p = phaseSteps.next (p);
            w = decltype (phaseSteps)::plain ? p : warpWith (warpAmount, p);
            beforeBeforeLast = beforeLast;
            beforeLast = last;

            if constexpr (shape == randomWalk)
                last = stepRandomWalk (seed, last, walkLimit);
            else if constexpr (shape == sine && decltype (phaseSteps)::plain)
                last = sinetable::atPosition (sineTable, p / twoPi * (float) sineTableSize);   // p is in [0, 2 pi)
            else
                last = valueOf<shape> (w);

            out[i] = filter.processSample (last);
        }

        walkSeed = seed;

        // The tail stays in registers during the loop; only its copy is handed on.
        const float tail[3] = { beforeBeforeLast, beforeLast, last };
        const int m = juce::jmin (n, 3);
        corrector.rememberBlockEnd (tail + 3 - m, m);
        finishFiltered (filter, tail + 3 - m, n, p, w, w);
    };

    runSteady (phase, step, warpAmount, run);
}

#if FERVOR_BLEP_GROUPS
namespace
{
/** x - period where x >= period: the wrap of a value below twice the period, as a mask. */
inline __m128 wrapBelow (__m128 x, float period) noexcept
{
    const auto p = _mm_set1_ps (period);
    return _mm_sub_ps (x, _mm_and_ps (_mm_cmpge_ps (x, p), p));
}

inline __m128 selectLanes (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}
} // namespace

template <int shape>
__m128 WaveGenerator::groupValues (__m128 w) noexcept
{
    // fixedShapeValue for four phases in [0, 2 pi), with the same arithmetic; the wraps of the
    // shifted phases are selects instead of branches.
    if constexpr (shape == square)
    {
        return selectLanes (_mm_cmpge_ps (w, _mm_set1_ps (pi)), _mm_set1_ps (-1.0f), _mm_set1_ps (1.0f));
    }
    else if constexpr (shape == fallingSaw || shape == risingSaw)
    {
        const auto rising = _mm_sub_ps (_mm_div_ps (wrapBelow (_mm_add_ps (w, _mm_set1_ps (pi)), twoPi), _mm_set1_ps (pi)),
                                        _mm_set1_ps (1.0f));
        return shape == risingSaw ? rising : _mm_xor_ps (rising, _mm_set1_ps (-0.0f));
    }
    else
    {
        static_assert (shape == triangle, "the shapes with discontinuities");
        const auto u = _mm_div_ps (wrapBelow (_mm_add_ps (w, _mm_set1_ps (pi * 0.5f)), twoPi), _mm_set1_ps (twoPi));
        const auto rise = _mm_mul_ps (_mm_set1_ps (2.0f), u);
        const auto fall = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_sub_ps (u, _mm_set1_ps (0.5f)), _mm_set1_ps (2.0f)));
        const auto v = selectLanes (_mm_cmplt_ps (u, _mm_set1_ps (0.5f)), rise, fall);
        return _mm_mul_ps (_mm_sub_ps (v, _mm_set1_ps (0.5f)), _mm_set1_ps (2.0f));
    }
}

template <int shape, bool inGroups>
void WaveGenerator::addGroupCorrections (int k0, __m128 previous, __m128 w) noexcept
{
    // addShapeCorrection for four samples at once: the phase moved by b since the sample
    // before; each lane that passed a discontinuity gets its correction, in sample order.
    auto b = _mm_sub_ps (w, previous);
    b = _mm_add_ps (b, _mm_and_ps (_mm_cmplt_ps (b, _mm_setzero_ps()), _mm_set1_ps (twoPi)));

    __m128 found, distance, marker;   // marker: the jump's sign, or the triangle's corner

    if constexpr (shape == triangle)
    {
        const auto p1 = wrapBelow (_mm_add_ps (w, _mm_set1_ps (1.5f * pi)), twoPi);
        const auto p3 = wrapBelow (_mm_add_ps (w, _mm_set1_ps (0.5f * pi)), twoPi);
        const auto first = _mm_cmpgt_ps (b, p1);   // the corner at 0.5 pi
        found = _mm_or_ps (first, _mm_cmpgt_ps (b, p3));
        distance = selectLanes (first, p1, p3);
        marker = first;
    }
    else
    {
        distance = wrapBelow (w, pi);
        found = _mm_cmpgt_ps (b, distance);
        if constexpr (shape != square)
            found = _mm_and_ps (found, _mm_cmplt_ps (b, w));
        marker = _mm_cmpgt_ps (b, w);
    }

    int lanes = _mm_movemask_ps (found);
    if (lanes == 0)
        return;

    alignas (16) float bs[4], distances[4], markers[4];
    _mm_store_ps (bs, b);
    _mm_store_ps (distances, distance);
    _mm_store_ps (markers, marker);

    for (int j = 0; j < 4; ++j)
    {
        if ((lanes & (1 << j)) == 0)
            continue;

        const float position = distances[j] / bs[j] - (float) (k0 + j);
        const bool marked = markers[j] != 0.0f;   // an all-ones mask reads as a non-number

        if constexpr (shape == triangle)
            addCorrection<inGroups> (position, 0.0f, triangleCornerSlope (marked ? 0 : 1));
        else if constexpr (shape == square)
            addCorrection<inGroups> (position, marked ? -2.0f : 2.0f, 0.0f);
        else
            addCorrection<inGroups> (position, shape == fallingSaw ? -2.0f : 2.0f, 0.0f);
    }
}

template <int shape, bool inGroups>
forcedinline __m128 WaveGenerator::nextPlainGroup (int k0, float step, float& p, float& previous, bool record) noexcept
{
    // The phase steps one sample at a time, as ever; the shape and the search for
    // discontinuities then take the group's four phases at once.
    const SteadyPhase<true> steps { step };
    const float p0 = steps.next (p);
    const float p1 = steps.next (p0);
    const float p2 = steps.next (p1);
    p = steps.next (p2);

    const auto phases = _mm_setr_ps (p0, p1, p2, p);
    if (record)
        addGroupCorrections<shape, inGroups> (k0, _mm_setr_ps (previous, p0, p1, p2), phases);

    previous = p;
    return groupValues<shape> (phases);
}

template <int shape>
FERVOR_OWN_FUNCTION void WaveGenerator::generatePlainInGroups (int n, float step, bool record) noexcept
{
    // The naive wave (and its discontinuities) with plain phase steps, the shape and the search
    // taking four phases at once; the corrections are mixed and the high-pass run afterwards.
    const SteadyPhase<true> steps { step };
    float p = phase, previous = previousWarpedPhase, value = previousValue;
    float* out = workBuffer.data();
    int k0 = 0;

    for (; k0 + 4 <= n; k0 += 4)
        _mm_storeu_ps (out + k0, nextPlainGroup<shape, false> (k0, step, p, previous, record));

    if (k0 > 0)
        value = out[k0 - 1];

    for (; k0 < n; ++k0)
    {
        p = steps.next (p);
        if (record)
            addShapeCorrection<shape> (k0, previous, p, 0.0f, 0.0f);

        value = fixedShapeValue<shape> (p);
        out[k0] = value;
        previous = p;
    }

    phase = warpedPhase = previousWarpedPhase = p;
    previousValue = value;
}

template <int shape>
FERVOR_OWN_FUNCTION bool WaveGenerator::generateInGroups (int n, float step, float warpAmount, OutputFilter& inlineFilter) noexcept
{
    if constexpr (shape != triangle)
        if (corrector.blockMixesStepsFaster())
            return false;

    // Each shape finds at most one discontinuity per sample; without warp, at most two per cycle.
    const int maxNew = warpAmount == 0.0f ? 2 * ((int) ((float) n * step / twoPi) + 2) : n;
    if (! corrector.beginGroups (juce::jmin (n, maxNew)))
        return false;

    // Four samples are generated (finding their discontinuities), corrected together and then
    // filtered one by one: the filter's feedback chain overlaps the next group's work.
    auto filter = inlineFilter;   // in a local, so that the stores into the block cannot alias its state
    float* out = workBuffer.data();
    float beforeBeforeLast = 0.0f, beforeLast = 0.0f, last = previousValue;

    const auto run = [&] (auto phaseSteps)
    {
        float p = phase, w = warpedPhase, previous = previousWarpedPhase;

        const auto generate = [&] (int i)
        {
            p = phaseSteps.next (p);
            w = decltype (phaseSteps)::plain ? p : warpWith (warpAmount, p);
            addShapeCorrection<shape, true> (i, previous, w, 0.0f, warpAmount);
            previous = w;
            beforeBeforeLast = beforeLast;
            beforeLast = last;
            last = fixedShapeValue<shape> (w);
            return last;
        };

        int k0 = 0;

        if constexpr (decltype (phaseSteps)::plain)
        {
            __m128 raw = _mm_setzero_ps();

            for (; k0 + 4 <= n; k0 += 4)
            {
                raw = nextPlainGroup<shape, true> (k0, step, p, previous, true);
                w = p;

                BlepCorrector::filterGroup (filter, corrector.mixGroup (k0, raw), out + k0);
            }

            if (k0 > 0)
            {
                beforeBeforeLast = _mm_cvtss_f32 (_mm_shuffle_ps (raw, raw, _MM_SHUFFLE (1, 1, 1, 1)));
                beforeLast = _mm_cvtss_f32 (_mm_shuffle_ps (raw, raw, _MM_SHUFFLE (2, 2, 2, 2)));
                last = _mm_cvtss_f32 (_mm_shuffle_ps (raw, raw, _MM_SHUFFLE (3, 3, 3, 3)));
            }
        }

        for (; k0 + 4 <= n; k0 += 4)
        {
            const float a = generate (k0);
            const float b = generate (k0 + 1);
            const float c = generate (k0 + 2);
            const float d = generate (k0 + 3);
            BlepCorrector::filterGroup (filter, corrector.mixGroup (k0, _mm_setr_ps (a, b, c, d)), out + k0);
        }

        if (k0 < n)
        {
            // The samples that do not fill a group: the rest of the group adds nothing.
            alignas (16) float four[4] = {};
            for (int j = 0; k0 + j < n; ++j)
                four[j] = generate (k0 + j);

            BlepCorrector::filterGroup (filter, corrector.mixGroup (k0, _mm_load_ps (four)), out + k0, n - k0);
        }

        const float tail[3] = { beforeBeforeLast, beforeLast, last };
        const int m = juce::jmin (n, 3);
        corrector.endGroups (tail + 3 - m, n);
        finishFiltered (filter, tail + 3 - m, n, p, w, previous);
    };

    runSteady (phase, step, warpAmount, run);

    return true;
}
#endif

template <int shape, bool inGroups>
void WaveGenerator::addShapeCorrection (int i, float previous, float w, float d, float warpAmount) noexcept
{
    // The warped phase moved by b since the last sample; a discontinuity it passed gets its
    // correction at the fraction of the sample where it lies.
    float b = w - previous;
    if (b < 0.0f)
        b += twoPi;

    if constexpr (shape == square)
    {
        const float c = remainderPi (w);
        if (b > c)
            addCorrection<inGroups> (c / b - (float) i, b > w ? -2.0f : 2.0f, 0.0f);
    }
    else if constexpr (shape == fallingSaw || shape == risingSaw)
    {
        const float c = remainderPi (w);
        if (b < w && b > c)
            addCorrection<inGroups> (c / b - (float) i, shape == fallingSaw ? -2.0f : 2.0f, 0.0f);
    }
    else if constexpr (shape == triangle)
    {
        if (d == 0.0f)
            addTriangleCornerCorrection<inGroups> (i, b, w);
    }
}

template <bool inGroups>
void WaveGenerator::addCorrection (float position, float height, float slope) noexcept
{
   #if FERVOR_BLEP_GROUPS
    if constexpr (inGroups)
    {
        corrector.addInGroup (position, height, slope);
        return;
    }
   #endif

    corrector.addCorrection ({ position, 0.0f, height, slope });
}

void WaveGenerator::prepareTriangleCorners (float warpAmount) noexcept
{
    const float corners[2] = { 0.5f * pi, 1.5f * pi };

    for (int c = 0; c < 2; ++c)
    {
        const double e = valueOf<triangle> (warpWith (warpAmount, corners[c] - 1.0e-4f));
        const double f = valueOf<triangle> (warpWith (warpAmount, corners[c]));
        const double g = valueOf<triangle> (warpWith (warpAmount, corners[c] + 1.0e-4f));
        cornerCurvature[c] = ((g - f) - (f - e)) / 1.0e-4;
    }

    // The ramp residual's length in samples (the table is normalised to 0..1 over its span).
    cornerRampSpan = (double) BlepCorrector::getRampSpan()
                   / ((double) corrector.getOversampling() * (double) corrector.getScale());
}

template <bool inGroups>
forcedinline void WaveGenerator::addTriangleCornerCorrection (int i, float b, float w) noexcept
{
    const float p1 = remainderTwoPi (w + 1.5f * pi);
    const float p3 = remainderTwoPi (w + 0.5f * pi);
    int corner = -1;
    float distance = 0.0f;

    if (b > p1)      { corner = 0; distance = p1; }   // at 0.5 pi
    else if (b > p3) { corner = 1; distance = p3; }   // at 1.5 pi

    if (corner >= 0)
        addCorrection<inGroups> (distance / b - (float) i, 0.0f, triangleCornerSlope (corner));
}

float WaveGenerator::triangleCornerSlope (int corner) const noexcept
{
    // Change of slope per sample, times the ramp residual's length in samples.
    const double slopeChange = cornerCurvature[corner] * (double) currentIncrement;
    return (float) (slopeChange * cornerRampSpan);
}

void WaveGenerator::pushDisplayPoints (const float* samples, int n) noexcept
{
    // displayCounter is the offset of the next display point within the coming samples.
    float points[32];
    int numPoints = 0;
    int i = displayCounter;

    for (; i < n; i += displayDecimation)
    {
        const float v = samples[i];
        if (std::abs (v) < 10.0f)
            points[numPoints++] = v;

        if (numPoints == (int) std::size (points))
        {
            displayFifo.push (points, numPoints);
            numPoints = 0;
        }
    }

    if (numPoints > 0)
        displayFifo.push (points, numPoints);

    displayCounter = i - n;
}

void WaveGenerator::render (juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept
{
    jassert (startSample >= 0 && startSample + numSamples <= out.getNumSamples());
    numSamples = juce::jmin (numSamples, out.getNumSamples() - startSample);
    if (numSamples <= 0 || startSample < 0)
        return;

    lastOutput[0] = lastOutput[1] = 0.0f;
    renderWave (out, numSamples, startSample);
    addRestartTail (out, numSamples, startSample);
}

void WaveGenerator::renderWave (juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept
{
    BlockGains gains;

    if (! beginWave (numSamples, gains))
        return;

    const int chunkSize = (int) workBuffer.size();
    for (int done = 0; done < numSamples; done += chunkSize)
    {
        const int m = juce::jmin (chunkSize, numSamples - done);
        makeChunk (m, nullptr);
        addChunk (out, gains, numSamples, startSample, done, m);
    }

    endWave (gains);
}

void WaveGenerator::endWave (const BlockGains& gains) noexcept
{
    lastGain[0] = gains.gain0;
    lastGain[1] = gains.gain1;
}

bool WaveGenerator::beginWave (int numSamples, BlockGains& gains) noexcept
{
    if (currentIncrement > pi || increment == 0.0f)
        return false;

    const float vol = volume.load (std::memory_order_relaxed);
    if (vol == 0.0f && lastGain[0] == 0.0f && lastGain[1] == 0.0f)
        return false;

    const float p = juce::jlimit (0.01f, 0.99f, pan.load (std::memory_order_relaxed));
    pan.store (p, std::memory_order_relaxed);
    float gain1 = decibelsToGain (3.0f - 3.0f / p) * vol;
    float gain0 = decibelsToGain (3.0f - 3.0f / (1.0f - p)) * vol;

    // After a restart the gain takes at least the fade length to arrive, even over short blocks.
    if (fadeInRemaining > numSamples)
    {
        const float share = (float) numSamples / (float) fadeInRemaining;
        gain0 = lastGain[0] + (gain0 - lastGain[0]) * share;
        gain1 = lastGain[1] + (gain1 - lastGain[1]) * share;
        fadeInRemaining -= numSamples;
    }
    else
    {
        fadeInRemaining = 0;
    }

    if (mode.load (std::memory_order_relaxed) == bandLimited)
        corrector.setScale (currentIncrement / pi * overtoneDepth.load (std::memory_order_relaxed));

    gains.gain0 = gain0;
    gains.gain1 = gain1;
    gains.sign1 = stereo.load (std::memory_order_relaxed) ? -1.0f : 1.0f;
    return true;
}

void WaveGenerator::addRestartTail (juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept
{
    if (tailRemaining <= 0)
        return;

    const int m = juce::jmin (numSamples, tailRemaining);
    const float length = (float) restartFadeLength;

    for (int c = 0; c < juce::jmin (2, out.getNumChannels()); ++c)
    {
        auto* d = out.getWritePointer (c, startSample);
        for (int k = 0; k < m; ++k)
            d[k] += restartTail[c] * (float) (tailRemaining - k - 1) / length;

        if (m == numSamples)
            lastOutput[c] += restartTail[c] * (float) (tailRemaining - m) / length;
    }

    tailRemaining -= m;
}

void WaveGenerator::makeChunk (int n, SideBySide* lanes) noexcept
{
    float* samples = workBuffer.data();
    const bool limited = mode.load (std::memory_order_relaxed) == bandLimited;

    // A steady band-limited block is corrected and high-passed as it is generated.
    auto* inlineFilter = limited && prepareOutputFilter() ? &outputFilter : nullptr;

    if (generateNaive (n, inlineFilter, lanes) || ! limited)
        return;

    if (! prepareOutputFilter())
        corrector.processBlock (samples, n);
    else if (lanes == nullptr)
        corrector.processBlock (samples, n, outputFilter);
    else
    {
        corrector.processBlock (samples, n);
        lanes->addFiltering (*this);
    }
}

void WaveGenerator::addChunk (juce::AudioBuffer<float>& out, const BlockGains& gains, int blockLength,
                              int startSample, int done, int n) noexcept
{
    const float* samples = workBuffer.data();
    pushDisplayPoints (samples, n);

    const auto at = [&] (float from, float to, int pos) { return from + (to - from) * (float) pos / (float) blockLength; };
    const float startGain0 = at (lastGain[0], gains.gain0, done), endGain0 = at (lastGain[0], gains.gain0, done + n);
    const float startGain1 = gains.sign1 * at (lastGain[1], gains.gain1, done);
    const float endGain1 = gains.sign1 * at (lastGain[1], gains.gain1, done + n);

    const int offset = startSample + done;
    const int channels = out.getNumChannels();
    if (channels > 1)
        out.addFromWithRamp (1, offset, samples, n, startGain1, endGain1);
    if (channels > 0)
        out.addFromWithRamp (0, offset, samples, n, startGain0, endGain0);

    // The gain of the ramp's last sample, as the ramp above steps towards its end gain.
    const auto lastOf = [n] (float from, float to) { return from + (to - from) / (float) n * (float) (n - 1); };
    lastOutput[0] = samples[n - 1] * lastOf (startGain0, endGain0);
    lastOutput[1] = samples[n - 1] * lastOf (startGain1, endGain1);
}

void WaveGenerator::advance (int n) noexcept
{
    if (n <= 0 || increment == 0.0f)
        return;

    pickUpTargets();

    float points[32];
    int numPoints = 0;
    int i = displayCounter;

    for (; i < n; i += displayDecimation)
    {
        points[numPoints++] = waveformAt (warpPhase (remainderTwoPi (phase + (float) i * increment)));

        if (numPoints == (int) std::size (points))
        {
            displayFifo.push (points, numPoints);
            numPoints = 0;
        }
    }

    if (numPoints > 0)
        displayFifo.push (points, numPoints);

    displayCounter = i - n;

    frequencyRamp.skip (n);
    const float offsetBefore = phaseOffset.getCurrentValue();
    phaseOffset.skip (n);
    const float d = phaseOffset.getCurrentValue() - offsetBefore;

    phase = wrapPhase ((float) n * increment + phase + d);
}

