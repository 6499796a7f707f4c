#include "synth/dsp/BlepCorrector.h"

#include <cmath>
#include <complex>
#include <mutex>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Processors with AVX2 read slowly stepping residuals through a window of the table (chosen at run time).
#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
 #define FERVOR_BLEP_WINDOW 1
 #include <immintrin.h>
#else
 #define FERVOR_BLEP_WINDOW 0
#endif

namespace
{
constexpr int n = BlepCorrector::tableSize;
using Table = std::array<float, BlepCorrector::tableSize>;
using ComplexTable = std::array<std::complex<float>, BlepCorrector::tableSize>;

Table stepTable {};
Table rampTable {};

/** A table point with its rise to the next point (0 after the last): a read between points is
    value + rise x fraction. */
struct alignas (8) Point
{
    float value, rise;
};

/** A residual table as the mixer reads it: points with their rises side by side (one load per
    read point), and the same as two arrays padded past the end (eight consecutive points in one
    load each). */
struct Residual
{
    static constexpr int window = 8;
    std::array<Point, n> points {};
    std::array<float, n + window - 1> values {}, rises {};

    void set (int j, float value, float rise) noexcept
    {
        points[(size_t) j] = { value, rise };
        values[(size_t) j] = value;
        rises[(size_t) j] = rise;
    }
};
Residual stepResidual;
Residual rampResidual;
bool windowedReads = false;
float rampSpan = 0.0f;
std::once_flag tablesBuilt;

/** Direct DFT (no fast transform: the tables are built once). Inverse includes the 1 / n factor. */
ComplexTable dft (const ComplexTable& in, bool inverse)
{
    ComplexTable out {};
    const float sign = inverse ? 1.0f : -1.0f;

    for (int k = 0; k < n; ++k)
    {
        std::complex<float> sum {};
        for (int i = 0; i < n; ++i)
        {
            // Reduce k * i modulo n first so the angle stays small and exact in single precision.
            const auto angle = sign * juce::MathConstants<float>::twoPi * (float) ((k * i) % n) / (float) n;
            sum += in[(size_t) i] * std::complex<float> (std::cos (angle), std::sin (angle));
        }
        out[(size_t) k] = inverse ? sum / (float) n : sum;
    }
    return out;
}

ComplexTable toComplex (const Table& t)
{
    ComplexTable c {};
    for (int i = 0; i < n; ++i)
        c[(size_t) i] = { t[(size_t) i], 0.0f };
    return c;
}

Table realCepstrum (const Table& signal)
{
    auto spectrum = dft (toComplex (signal), false);
    for (auto& x : spectrum)
        x = { std::log (std::abs (x)), 0.0f };

    const auto cepstrum = dft (spectrum, true);
    Table result {};
    for (int i = 0; i < n; ++i)
        result[(size_t) i] = cepstrum[(size_t) i].real();
    return result;
}

Table minimumPhase (const Table& cepstrum)
{
    Table folded {};
    folded[0] = cepstrum[0];
    for (int k = 1; k < n / 2; ++k)
        folded[(size_t) k] = 2.0f * cepstrum[(size_t) k];
    if (n % 2 == 0)
        folded[(size_t) (n / 2)] = cepstrum[(size_t) (n / 2)];

    auto spectrum = dft (toComplex (folded), false);
    for (auto& x : spectrum)
        x = std::exp (x.real()) * std::complex<float> (std::cos (x.imag()), std::sin (x.imag()));

    const auto impulse = dft (spectrum, true);
    Table result {};
    for (int i = 0; i < n; ++i)
        result[(size_t) i] = impulse[(size_t) i].real();
    return result;
}

void computeTables()
{
    constexpr float crossings = 10.0f * 0.9f;  // cut-off at 0.9 of the Nyquist frequency
    const float pi = juce::MathConstants<float>::pi;

    // Blackman-windowed sinc over -9 .. +9 zero crossings.
    Table sinc {};
    for (int i = 0; i < n; ++i)
    {
        const float x = -crossings + ((float) i / (float) (n - 1)) * (2.0f * crossings);
        float s = x == 0.0f ? 1.0f : std::sin (pi * x) / (pi * x);
        const float w = 0.42f - 0.5f * std::cos (2.0f * pi * (float) i / (float) (n - 1))
                        + 0.08f * std::cos (4.0f * pi * (float) i / (float) (n - 1));
        sinc[(size_t) i] = s * w;
    }

    const auto impulse = minimumPhase (realCepstrum (sinc));

    Table step {}, ramp {};
    float stepSum = 0.0f, rampSum = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        stepSum += impulse[(size_t) j];
        step[(size_t) j] = stepSum;
        rampSum += stepSum;
        ramp[(size_t) j] = rampSum;
    }

    // The step overshoots before settling: normalise by its final value, not its maximum.
    const float stepEnd = step[(size_t) (n - 1)];
    float rampMax = ramp[0];
    for (auto r : ramp)
        rampMax = std::max (rampMax, r);

    rampSpan = rampMax / stepEnd;

    for (int j = 0; j < n; ++j)
    {
        stepTable[(size_t) j] = 1.0f - step[(size_t) j] / stepEnd;
        rampTable[(size_t) j] = ramp[(size_t) j] / rampMax - (float) j / (float) (n - 1);
    }

    for (int j = 0; j < n; ++j)
    {
        const auto next = (size_t) std::min (j + 1, n - 1);
        stepResidual.set (j, stepTable[(size_t) j], stepTable[next] - stepTable[(size_t) j]);
        rampResidual.set (j, rampTable[(size_t) j], rampTable[next] - rampTable[(size_t) j]);
    }

   #if FERVOR_BLEP_WINDOW
    __builtin_cpu_init();
    windowedReads = __builtin_cpu_supports ("avx2");
   #endif
}

/** Linear interpolation in a table at a non-negative position below tableSize. */
inline float interpolate (const Table& table, int whole, float fraction) noexcept
{
    const float a = table[(size_t) whole];
    const float b = whole + 1 < n ? table[(size_t) (whole + 1)] : a;
    return a + (b - a) * fraction;
}

constexpr auto limit = (float) BlepCorrector::tableSize;

/** The first sample k of a block of numSamples at or after the discontinuity, k + position >= 0
    (numSamples if none is). A rounded sum keeps the sign of the exact one, so this is the exact
    ceiling of -position. */
int firstSampleAfter (float position, int numSamples) noexcept
{
    if (position >= 0.0f)
        return 0;
    if (position <= (float) -numSamples)
        return numSamples;

    const float ahead = -position;
    const int k = (int) ahead;
    return (float) k < ahead ? k + 1 : k;
}

/** The first sample from begin on whose read point (k + position) x rate has run past the table
    (numSamples if none has); span is the table's length in samples, tableSize / rate. The read
    point never falls as k grows, so the estimate only needs rounding errors put right. */
int endOfResidual (float position, float rate, float span, int begin, int numSamples) noexcept
{
    const float estimate = span - position;
    int end = numSamples;

    if (! (estimate > (float) begin))
        end = begin;
    else if (estimate < (float) numSamples)
        end = (float) (int) estimate < estimate ? (int) estimate + 1 : (int) estimate;

    while (end > begin && ((float) (end - 1) + position) * rate >= limit)
        --end;
    while (end < numSamples && ((float) end + position) * rate < limit)
        ++end;
    return end;
}

#if FERVOR_BLEP_WINDOW
/** While a residual steps by less than one table point per sample, eight samples read at most
    eight consecutive points: one load of values and one of rises, each lane picking its own.
    Mixes from k while eight samples remain before end and returns the first sample not mixed. */
__attribute__ ((target ("avx2")))
int mixResidualWindowed (const Residual& table, float* samples, int k, int end,
                         float position, float rate, float amount) noexcept
{
    const auto vPosition = _mm256_set1_ps (position);
    const auto vRate = _mm256_set1_ps (rate);
    const auto vAmount = _mm256_set1_ps (amount);
    auto vk = _mm256_add_ps (_mm256_set1_ps ((float) k), _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));

    for (; k + 8 <= end; k += 8)
    {
        const auto g = _mm256_mul_ps (_mm256_add_ps (vk, vPosition), vRate);
        const auto w = _mm256_cvttps_epi32 (g);
        const auto fraction = _mm256_sub_ps (g, _mm256_cvtepi32_ps (w));

        const int first = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (w));
        const auto lane = _mm256_sub_epi32 (w, _mm256_set1_epi32 (first));
        const auto values = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table.values.data() + first), lane);
        const auto rises = _mm256_permutevar8x32_ps (_mm256_loadu_ps (table.rises.data() + first), lane);

        const auto mixed = _mm256_mul_ps (_mm256_add_ps (values, _mm256_mul_ps (rises, fraction)), vAmount);
        _mm256_storeu_ps (samples + k, _mm256_add_ps (_mm256_loadu_ps (samples + k), mixed));
        vk = _mm256_add_ps (vk, _mm256_set1_ps (8.0f));
    }

    return k;
}

/** Up to 2.25 points per sample, four samples read at most eight consecutive points (3 x 2.25
    plus the fraction of the first): the same window, four samples at a time. */
__attribute__ ((target ("avx2")))
int mixResidualWindowedFour (const Residual& table, float* samples, int k, int end,
                             float position, float rate, float amount) noexcept
{
    const auto vPosition = _mm_set1_ps (position);
    const auto vRate = _mm_set1_ps (rate);
    const auto vAmount = _mm_set1_ps (amount);
    auto vk = _mm_add_ps (_mm_set1_ps ((float) k), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));

    for (; k + 4 <= end; k += 4)
    {
        const auto g = _mm_mul_ps (_mm_add_ps (vk, vPosition), vRate);
        const auto w = _mm_cvttps_epi32 (g);
        const auto fraction = _mm_sub_ps (g, _mm_cvtepi32_ps (w));

        const int first = _mm_cvtsi128_si32 (w);
        const auto lane = _mm256_castsi128_si256 (_mm_sub_epi32 (w, _mm_set1_epi32 (first)));
        const auto values = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_loadu_ps (table.values.data() + first), lane));
        const auto rises = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_loadu_ps (table.rises.data() + first), lane));

        const auto mixed = _mm_mul_ps (_mm_add_ps (values, _mm_mul_ps (rises, fraction)), vAmount);
        _mm_storeu_ps (samples + k, _mm_add_ps (_mm_loadu_ps (samples + k), mixed));
        vk = _mm_add_ps (vk, _mm_set1_ps (4.0f));
    }

    return k;
}
#endif

/** Adds amount x the residual, read at (k + position) x rate, to the samples begin .. end - 1,
    whose read points all lie inside the table. Every path does the same arithmetic, so the
    values do not depend on which one mixes a sample. */
void mixResidual (const Residual& table, float* samples, int begin, int end,
                  float position, float rate, float amount) noexcept
{
    int k = begin;

   #if FERVOR_BLEP_WINDOW
    // Below 0.95 points per sample, eight samples span at most 7 x 0.95 points plus the fraction
    // of the first: never more than the eight points of the window, whatever the rounding.
    if (windowedReads && rate < 0.95f)
        k = mixResidualWindowed (table, samples, k, end, position, rate, amount);
    else if (windowedReads && rate < 2.25f)
        k = mixResidualWindowedFour (table, samples, k, end, position, rate, amount);
   #endif

   #if defined (__SSE2__)
    // Four samples at a time: the read points step by 4 x rate, each lane fetches its table point
    // and rise with one 8-byte load.
    const auto* points = reinterpret_cast<const double*> (table.points.data());
    const auto vPosition = _mm_set1_ps (position);
    const auto vRate = _mm_set1_ps (rate);
    const auto vAmount = _mm_set1_ps (amount);
    auto vk = _mm_add_ps (_mm_set1_ps ((float) k), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));

    for (; k + 4 <= end; k += 4)
    {
        const auto g = _mm_mul_ps (_mm_add_ps (vk, vPosition), vRate);
        const auto w = _mm_cvttps_epi32 (g);
        const auto fraction = _mm_sub_ps (g, _mm_cvtepi32_ps (w));

        const auto w0 = _mm_cvtsi128_si32 (w);
        const auto w1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 1));
        const auto w2 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 2));
        const auto w3 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 3));
        const auto p01 = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (points + w0), points + w1));
        const auto p23 = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (points + w2), points + w3));
        const auto values = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
        const auto rises = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));

        const auto mixed = _mm_mul_ps (_mm_add_ps (values, _mm_mul_ps (rises, fraction)), vAmount);
        _mm_storeu_ps (samples + k, _mm_add_ps (_mm_loadu_ps (samples + k), mixed));
        vk = _mm_add_ps (vk, _mm_set1_ps (4.0f));
    }
   #endif

    for (; k < end; ++k)
    {
        const float g = ((float) k + position) * rate;
        const int w = (int) g;
        const auto& point = table.points[(size_t) w];
        samples[k] += (point.value + point.rise * (g - (float) w)) * amount;
    }
}
} // namespace

//==============================================================================
BlepCorrector::BlepCorrector (int capacity)
{
    buildTables();
    reserve (juce::jmax (1, capacity));
}

void BlepCorrector::buildTables()
{
    std::call_once (tablesBuilt, computeTables);
}

const std::array<float, BlepCorrector::tableSize>& BlepCorrector::getStepTable()
{
    buildTables();
    return stepTable;
}

const std::array<float, BlepCorrector::tableSize>& BlepCorrector::getRampTable()
{
    buildTables();
    return rampTable;
}

float BlepCorrector::getRampSpan()
{
    buildTables();
    return rampSpan;
}

void BlepCorrector::reserve (int capacity)
{
    if (capacity <= getCapacity())
        return;

    applyClearRequest();
    for (auto* v : { &positions, &rates, &heights, &slopes })
        v->resize ((size_t) capacity);
    measuredFlags.resize ((size_t) capacity);
}

void BlepCorrector::setScale (float s) noexcept
{
    scale = s < 0.001f ? 0.001f : std::min (s, 1.0f);
}

void BlepCorrector::applyClearRequest() noexcept
{
    // Read first: the exchange is a locked operation, and a clear is rare.
    if (clearRequested.load (std::memory_order_relaxed) && clearRequested.exchange (false))
        count = 0;
}

BlepCorrection BlepCorrector::get (int index) const noexcept
{
    const auto i = (size_t) index;
    return { positions[i], rates[i], heights[i], slopes[i], measuredFlags[i] != 0 };
}

void BlepCorrector::set (int index, const BlepCorrection& c) noexcept
{
    const auto i = (size_t) index;
    positions[i] = c.position;
    rates[i] = c.rate;
    heights[i] = c.height;
    slopes[i] = c.slope;
    measuredFlags[i] = c.measured ? 1 : 0;
}

void BlepCorrector::append (const BlepCorrection& c) noexcept
{
    if (count == getCapacity())
    {
        // Full: the oldest correction has almost reached the end of its table; let it go.
        for (int i = 1; i < count; ++i)
            set (i - 1, get (i));
        --count;
    }

    set (count++, c);
}

void BlepCorrector::addCorrection (BlepCorrection c) noexcept
{
    applyClearRequest();
    c.rate = scale * oversampling;
    append (c);
}

int BlepCorrector::takeCorrections (BlepCorrection* dest, int maxCount) noexcept
{
    applyClearRequest();
    const int taken = juce::jmin (count, juce::jmax (0, maxCount));

    for (int i = 0; i < taken; ++i)
        dest[i] = get (i);

    count = 0;
    return taken;
}

void BlepCorrector::appendCorrections (const BlepCorrection* source, int numToAdd) noexcept
{
    applyClearRequest();
    for (int i = 0; i < numToAdd; ++i)
        append (source[i]);
}

void BlepCorrector::measureCorrections (const float* samples, int numSamples, float p) noexcept
{
    applyClearRequest();
    if (numSamples <= 0)
        return;

    float before = lastSample.load();
    float beforeSlope = lastSlope.load();
    int kept = 0;

    // Oldest first, so a later jump in the same block extrapolates from the samples just before it.
    for (int i = 0; i < count; ++i)
    {
        auto c = get (i);
        const float f = p - c.position;

        // The jump lies at time f: sample w = ceil (f) is the first one after it, the same sample
        // from which mixCorrections adds the correction. The height is measured between the
        // sample before (the previous block's last one for w = 0), extrapolated forwards, and
        // sample w, extrapolated back to the jump.
        if (! c.measured && f > -1.0f && std::ceil (f) <= (float) (numSamples - 1))
        {
            const int w = (int) std::ceil (f);
            const float fraction = f - (float) (w - 1);

            if (w >= 2)
            {
                before = samples[w - 1];
                beforeSlope = samples[w - 1] - samples[w - 2];
            }
            else if (w == 1)
            {
                before = samples[0];
                beforeSlope = 0.0f;
            }

            const float afterSlope = w + 1 < numSamples ? samples[w + 1] - samples[w] : 0.0f;
            const float height = before + beforeSlope * fraction - (samples[w] - (1.0f - fraction) * afterSlope);

            if (std::abs (height) < 1.0e-4f)
                continue;

            c = { c.position - p, scale * oversampling, height, 0.0f, true };
        }

        set (kept++, c);
    }

    count = kept;
}

void BlepCorrector::processBlock (float* samples, int numSamples) noexcept
{
    applyClearRequest();
    if (numSamples <= 0)
        return;

    const int tail = juce::jmin (numSamples, 3);
    rememberBlockEnd (samples + numSamples - tail, numSamples);
    mixCorrections (samples, numSamples);
}

void BlepCorrector::processBlock (float* samples, int numSamples, JuceBiquad& section) noexcept
{
   #if FERVOR_BLEP_GROUPS
    bool rampsPending = false;
    for (int i = 0; i < count; ++i)
        rampsPending = rampsPending || slopes[(size_t) i] != 0.0f;

    if (numSamples > 0 && (rampsPending || ! blockMixesStepsFaster()) && beginGroups (0))
    {
        const int tail = juce::jmin (numSamples, 3);
        float rawTail[3] = {};
        std::copy (samples + numSamples - tail, samples + numSamples, rawTail);

        auto filter = section;   // in a local, so that the stores into the block cannot alias its state
        int k0 = 0;

        for (; k0 + 4 <= numSamples; k0 += 4)
            filterGroup (filter, mixGroup (k0, _mm_loadu_ps (samples + k0)), samples + k0);

        if (k0 < numSamples)
        {
            // The last group of a block whose length is not a multiple of four, through a padded copy.
            alignas (16) float four[4] = {};
            std::copy (samples + k0, samples + numSamples, four);
            filterGroup (filter, mixGroup (k0, _mm_load_ps (four)), samples + k0, numSamples - k0);
        }

        filter.endBlock();
        section = filter;
        endGroups (rawTail, numSamples);
        return;
    }
   #endif

    processBlock (samples, numSamples);
    section.processSamples (samples, numSamples);
}

#if FERVOR_BLEP_GROUPS
bool BlepCorrector::beginGroups (int maxNewCorrections) noexcept
{
    applyClearRequest();

    if (count + maxNewCorrections > getCapacity() || ! canMixInGroups())
        return false;

    inGroups = true;
    first = begun = 0;
    anySteps = anyRamps = false;

    for (int i = 0; i < count; ++i)
    {
        anySteps = anySteps || heights[(size_t) i] != 0.0f;
        anyRamps = anyRamps || slopes[(size_t) i] != 0.0f;
    }

    rampRate = scale * oversampling;
    stepPoints = &stepResidual.points[0].value;
    rampPoints = &rampResidual.points[0].value;
    return true;
}

void BlepCorrector::endGroups (const float* rawTail, int numSamples) noexcept
{
    jassert (inGroups);
    inGroups = false;

    if (numSamples > 0)
    {
        rememberBlockEnd (rawTail, numSamples);
        advanceBy (numSamples);
    }
}

bool BlepCorrector::blockMixesStepsFaster() const noexcept
{
    // Below 0.95 table points per sample the block mixer reads eight samples of a step from one
    // window of the table; such residuals also last long, so many overlap.
    return windowedReads && scale * oversampling < 0.95f;
}
#endif

bool BlepCorrector::canMixInGroups() const noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto c = (size_t) i;
        if (! (rates[c] > 0.0f && rates[c] < 1.0e30f && std::abs (positions[c]) < 1.0e30f))
            return false;
        if (i > 0 && positions[c] > positions[c - 1])
            return false;   // begins before an older correction (corrections handed over out of order)
    }

    return true;
}

void BlepCorrector::rememberBlockEnd (const float* tail, int numSamples) noexcept
{
    // Never read before the start of the block: short blocks use what the previous block left.
    const float* end = tail + juce::jmin (numSamples, 3);
    const float previousLast = lastSample.load();
    const float newLast = end[-1];
    const float beforeLast = numSamples >= 2 ? end[-2] : previousLast;

    // The newest discontinuity lies in the last sample when its position is in [1 - n, 2 - n).
    const bool newestInLastSample = count > 0
                                    && (int) std::floor (positions[(size_t) (count - 1)]) == 1 - numSamples;

    if (! newestInLastSample)
        lastSlope.store (newLast - beforeLast);
    else if (numSamples >= 3)
        lastSlope.store (end[-2] - end[-3]);
    else if (numSamples == 2)
        lastSlope.store (end[-2] - previousLast);
    // One sample with a jump in it: the slope before the jump is the one remembered.

    lastSample.store (newLast);
}

void BlepCorrector::mixOne (const BlepCorrection& c, float* samples, int numSamples, float currentRate) const noexcept
{
    const bool hasStep = c.height != 0.0f;
    const bool hasRamp = c.slope != 0.0f;

    for (int k = 0; k < numSamples; ++k)
    {
        const float t = (float) k + c.position;
        const float g = t * c.rate;
        const float h = hasRamp ? t * currentRate : 0.0f;

        if (g < 0.0f)
            continue;

        // Written so that a position that is not a number counts as done: no table index is
        // ever made from one.
        const bool stepDone = ! hasStep || ! (g < limit);
        const bool rampDone = ! hasRamp || ! (h < limit) || ! (h >= 0.0f);
        if (stepDone && rampDone)
            break;

        if (! stepDone)
        {
            const int w = (int) g;
            samples[k] += interpolate (stepTable, w, g - (float) w) * c.height;
        }

        if (! rampDone)
        {
            const int w = (int) h;
            samples[k] += interpolate (rampTable, w, h - (float) w) * c.slope;
        }
    }
}

void BlepCorrector::mixCorrections (float* samples, int numSamples) noexcept
{
    applyClearRequest();
    if (numSamples <= 0 || count == 0)
        return;

    // A ramp is read at the current rate, a step at the rate it was added with (mostly the same).
    const float currentRate = scale * oversampling;
    const float currentSpan = limit / currentRate;

    for (int i = 0; i < count; ++i)
    {
        const auto c = get (i);

        if (c.rate > 0.0f && c.rate < 1.0e30f && std::abs (c.position) < 1.0e30f)
        {
            // From the correction's own first sample to the end of each residual, computed once.
            const int begin = firstSampleAfter (c.position, numSamples);

            if (c.height != 0.0f)
            {
                const float span = c.rate == currentRate ? currentSpan : limit / c.rate;
                mixResidual (stepResidual, samples, begin, endOfResidual (c.position, c.rate, span, begin, numSamples),
                             c.position, c.rate, c.height);
            }

            if (c.slope != 0.0f)
                mixResidual (rampResidual, samples, begin, endOfResidual (c.position, currentRate, currentSpan, begin, numSamples),
                             c.position, currentRate, c.slope);
        }
        else
        {
            mixOne (c, samples, numSamples, currentRate);
        }
    }

    advanceBy (numSamples);
}

void BlepCorrector::advanceBy (int numSamples) noexcept
{
    // Keep a correction, in order, while it is still running.
    const float currentRate = scale * oversampling;
    int kept = 0;

    for (int i = 0; i < count; ++i)
    {
        auto c = get (i);
        c.position += (float) numSamples;
        const float stepEnd = c.position * c.rate;
        const bool stepFinished = c.height == 0.0f || stepEnd > limit;
        const bool rampFinished = c.slope == 0.0f || c.position * currentRate > limit;

        if (! (stepFinished && rampFinished && stepEnd > limit))
            set (kept++, c);
    }

    count = kept;
}

void BlepCorrector::clear() noexcept
{
    clearRequested.store (true);
    lastSample.store (0.0f);
    lastSlope.store (0.0f);
}

int BlepCorrector::getNumPending() const noexcept
{
    return clearRequested.load() ? 0 : count;
}

BlepCorrection BlepCorrector::getPending (int index) const noexcept
{
    if (clearRequested.load() || ! juce::isPositiveAndBelow (index, count))
        return {};

    return get (index);
}
