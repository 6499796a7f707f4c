#pragma once

#include "core/dsp/JuceBiquad.h"

#include <juce_core/juce_core.h>

// Mixing in groups of four samples needs SSE2 (every x86-64 processor has it).
#if defined (__SSE2__) && (defined (__GNUC__) || defined (__clang__))
 #define FERVOR_BLEP_GROUPS 1
 #include <emmintrin.h>
#else
 #define FERVOR_BLEP_GROUPS 0
#endif

#include <array>
#include <atomic>
#include <vector>

/** One pending discontinuity correction.

    position: time in samples from the discontinuity to sample 0 of the block being processed
              (negative while the discontinuity still lies ahead; sample k of the block is at
              time k + position after it).
    rate:     table points per output sample (scale x oversampling when the correction was added).
    height:   size of the jump, value just before minus value just after; 0 for none.
    slope:    change of slope for a ramp correction; 0 for none.
    measured: the height was measured on the audio (measureCorrections), so it is not measured again.
*/
struct BlepCorrection
{
    float position = 0.0f;
    float rate = 0.0f;
    float height = 0.0f;
    float slope = 0.0f;
    bool measured = false;
};

/** Removes the aliasing of discontinuities from rendered audio.

    Keeps a list of pending corrections, each describing one jump of the value and/or the slope at a
    fractional sample position, and adds to the following samples the difference between a
    band-limited minimum-phase step (or ramp) and the ideal one, read from two process-wide tables.

    Threading: the pending list belongs to the thread that renders (the audio thread): every list
    operation except clear() must come from that thread. clear() may come from any thread; it only
    raises a request that the rendering side honours before its next access, so nothing on the audio
    thread ever waits for a lock. The list storage is reserved up front (reserve()); when it is full a
    new correction replaces the oldest one (whose residual has almost died away), so the audio thread
    never allocates.
*/
class BlepCorrector
{
public:
    static constexpr int tableSize = 161;
    static constexpr int defaultCapacity = 256;

    explicit BlepCorrector (int capacity = defaultCapacity);

    /** Builds the process-wide step and ramp tables once; later calls (from any thread) return at
        once, a concurrent first call waits until the tables are complete. */
    static void buildTables();

    /** The step residual: 1 minus the normalised band-limited step (about 1 at the start, 0 at the end). */
    static const std::array<float, tableSize>& getStepTable();
    /** The ramp residual: the normalised integral of the band-limited step minus a straight ramp. */
    static const std::array<float, tableSize>& getRampTable();

    /** The ramp table's scale: the band-limited ramp (integral of the unit step) reaches this many
        table points at the end of the table, where the table is normalised to 1. A slope change of
        s per table point needs the ramp table times s x this span. */
    static float getRampSpan();

    /** Grows the list storage (never shrinks). Not for the audio thread. */
    void reserve (int capacity);
    int getCapacity() const noexcept { return (int) positions.size(); }

    /** scale = 0.001 below 0.001, else min (s, 1). */
    void setScale (float s) noexcept;
    float getScale() const noexcept { return scale; }
    float getOversampling() const noexcept { return oversampling; }
    int getZeroCrossings() const noexcept { return zeroCrossings; }

    /** Appends the correction with rate = scale x oversampling. */
    void addCorrection (BlepCorrection c) noexcept;

    /** Copies up to maxCount pending corrections (oldest first) into dest and empties the list.
        Returns the number copied. */
    int takeCorrections (BlepCorrection* dest, int maxCount) noexcept;

    /** Appends corrections as they are (their rates are kept). */
    void appendCorrections (const BlepCorrection* source, int count) noexcept;

    /** Turns pending corrections into measured jumps of a rendered block: each correction whose
        discontinuity falls inside the block gets the height the audio really shows there (p is the
        offset of the discontinuity relative to the position, 1 for the delay-line owners). A jump
        between the previous block's last sample and this block's first is measured on this block;
        a correction is measured once.
        A correction whose first sample after the jump lies beyond the block is left as it is: the
        caller hands it over again with the next block. */
    void measureCorrections (const float* samples, int numSamples, float p) noexcept;

    /** Remembers the last sample and slope of the block, then mixes the corrections in. */
    void processBlock (float* samples, int numSamples) noexcept;

    /** Adds every pending correction into the block, advances it and drops finished ones. Each
        residual is mixed from the correction's own first sample to its end (both found once per
        block), several samples per step; the list is compacted once per block. */
    void mixCorrections (float* samples, int numSamples) noexcept;

    /** processBlock followed by filter.processSamples, the same to the bit, in one pass: four
        samples at a time get their corrections and then go through the filter, so the filter's
        feedback chain overlaps the mixing of the next four. */
    void processBlock (float* samples, int numSamples, JuceBiquad& filter) noexcept;

   #if FERVOR_BLEP_GROUPS
    //==============================================================================
    /** Mixing four samples at a time, for a generator that corrects and filters each group of
        four as soon as it has generated it. The values are those of processBlock to the bit.
        Between beginGroups and endGroups, the generator adds the corrections it finds with
        addInGroup (in sample order) and passes every group through mixGroup, in order.
        beginGroups says false (then nothing is to be mixed this way) while a pending correction
        needs the careful path of mixCorrections, or when maxNewCorrections more could overflow
        the list. */
    bool beginGroups (int maxNewCorrections) noexcept;

    /** Whether steps at the current scale cost less mixed block by block than in groups (on
        processors where the block mixer reads eight samples at once). */
    bool blockMixesStepsFaster() const noexcept;

    /** addCorrection between beginGroups and endGroups (inline: it runs in the generating loop). */
    void addInGroup (float position, float height, float slope) noexcept;

    /** The four samples from k0 on, with every pending correction mixed in. */
    __m128 mixGroup (int k0, __m128 samples) noexcept;

    /** Ends the block: rawTail holds the uncorrected block's last min (numSamples, 3) samples,
        remembered as processBlock would; then the corrections advance by the block. */
    void endGroups (const float* rawTail, int numSamples) noexcept;

    /** Runs the first count samples of a group through filter, in order, into out. */
    static void filterGroup (JuceBiquad& filter, __m128 group, float* out, int count = 4) noexcept;
   #endif

    /** What processBlock remembers of a block (its last sample and slope, see measureCorrections),
        for owners that mix nothing this block: tail holds its last min (numSamples, 3) samples. */
    void rememberBlockEnd (const float* tail, int numSamples) noexcept;

    /** Empties the list and forgets the last sample and slope. Safe from any thread. */
    void clear() noexcept;

    int getNumPending() const noexcept;
    /** The pending correction at index (oldest first); for owners and tests on the rendering thread. */
    BlepCorrection getPending (int index) const noexcept;

    float getLastSample() const noexcept { return lastSample.load(); }
    float getLastSlope() const noexcept { return lastSlope.load(); }

private:
    void applyClearRequest() noexcept;
    /** Moves every correction on by the block and drops the finished ones, keeping the order. */
    void advanceBy (int numSamples) noexcept;
    /** Whether every pending correction can be mixed four samples at a time: usual rates and
        positions, in the order of their first samples. */
    bool canMixInGroups() const noexcept;
   #if FERVOR_BLEP_GROUPS
    /** One correction's residual, read from table at four samples' read points g, where on is set. */
    static __m128 readFour (const float* table, __m128 g, __m128 on, __m128 amount) noexcept;
    bool finishedAt (int index, float k) const noexcept;
   #endif
    void append (const BlepCorrection& c) noexcept;
    BlepCorrection get (int index) const noexcept;
    void set (int index, const BlepCorrection& c) noexcept;
    /** Mixes one correction into the block sample by sample (rates or positions out of the usual range). */
    void mixOne (const BlepCorrection& c, float* samples, int numSamples, float currentRate) const noexcept;

    float oversampling = 8.0f;
    int zeroCrossings = 10;
    std::atomic<float> lastSample { 0.0f };
    std::atomic<float> lastSlope { 0.0f };
    float scale = 0.5f;

    // The pending corrections as a structure of arrays, oldest first: entries 0 .. count - 1.
    std::vector<float> positions, rates, heights, slopes;
    std::vector<char> measuredFlags;
    int count = 0;
    std::atomic<bool> clearRequested { false };

    // While mixing in groups: the oldest correction that may still sound, the first that has not
    // begun, whether any has a step or a ramp, the ramp's rate, the tables' points.
    bool inGroups = false;
    int first = 0, begun = 0;
    bool anySteps = false, anyRamps = false;
    float rampRate = 0.0f;
    const float* stepPoints = nullptr;
    const float* rampPoints = nullptr;

    JUCE_LEAK_DETECTOR (BlepCorrector)
};

#if FERVOR_BLEP_GROUPS
//==============================================================================
inline void BlepCorrector::addInGroup (float position, float height, float slope) noexcept
{
    // beginGroups made room for every correction of the block.
    jassert (inGroups && count < getCapacity());
    const auto i = (size_t) count++;
    positions[i] = position;
    rates[i] = rampRate;
    heights[i] = height;
    slopes[i] = slope;
    measuredFlags[i] = 0;
    anySteps = anySteps || height != 0.0f;
    anyRamps = anyRamps || slope != 0.0f;
}

inline __m128 BlepCorrector::readFour (const float* table, __m128 g, __m128 on, __m128 amount) noexcept
{
    // Each table point is a value and its rise to the next, side by side: one 8-byte load per
    // lane. Lanes that are off read point 0, which lies inside the table.
    const auto w = _mm_and_si128 (_mm_cvttps_epi32 (g), _mm_castps_si128 (on));
    const auto fraction = _mm_sub_ps (g, _mm_cvtepi32_ps (w));

    const auto* points = reinterpret_cast<const double*> (table);
    const auto p01 = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (points + _mm_cvtsi128_si32 (w)),
                                                  points + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 1))));
    const auto p23 = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (points + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 2))),
                                                  points + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, 3))));
    const auto values = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
    const auto rises = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));

    return _mm_and_ps (on, _mm_mul_ps (_mm_add_ps (values, _mm_mul_ps (rises, fraction)), amount));
}

inline __m128 BlepCorrector::mixGroup (int k0, __m128 sum) noexcept
{
    jassert (inGroups);

    // Per sample, the same reads added in the same order as mixCorrections: each correction,
    // oldest first, its step and then its ramp, from its own first sample (k + position >= 0)
    // while its read point lies inside the table. A lane that is off adds 0, which changes
    // nothing. Corrections begin in list order, so those that have begun by the group's last
    // sample are a range of the list; the oldest leave it once past both tables.
    const float lastK = (float) (k0 + 3);
    while (begun < count && lastK + positions[(size_t) begun] >= 0.0f)
        ++begun;

    const auto k = _mm_add_ps (_mm_set1_ps ((float) k0), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
    const auto end = _mm_set1_ps ((float) tableSize);

    for (int i = first; i < begun; ++i)
    {
        const auto c = (size_t) i;
        const auto t = _mm_add_ps (k, _mm_set1_ps (positions[c]));
        const auto started = _mm_cmpge_ps (t, _mm_setzero_ps());

        if (anySteps)
        {
            const auto g = _mm_mul_ps (t, _mm_set1_ps (rates[c]));
            sum = _mm_add_ps (sum, readFour (stepPoints, g, _mm_and_ps (started, _mm_cmplt_ps (g, end)), _mm_set1_ps (heights[c])));
        }

        if (anyRamps)
        {
            const auto h = _mm_mul_ps (t, _mm_set1_ps (rampRate));
            sum = _mm_add_ps (sum, readFour (rampPoints, h, _mm_and_ps (started, _mm_cmplt_ps (h, end)), _mm_set1_ps (slopes[c])));
        }
    }

    while (first < begun && finishedAt (first, lastK))
        ++first;

    return sum;
}

inline void BlepCorrector::filterGroup (JuceBiquad& filter, __m128 group, float* out, int count) noexcept
{
    if (count == 4)
    {
        out[0] = filter.processSample (_mm_cvtss_f32 (group));
        out[1] = filter.processSample (_mm_cvtss_f32 (_mm_shuffle_ps (group, group, _MM_SHUFFLE (1, 1, 1, 1))));
        out[2] = filter.processSample (_mm_cvtss_f32 (_mm_shuffle_ps (group, group, _MM_SHUFFLE (2, 2, 2, 2))));
        out[3] = filter.processSample (_mm_cvtss_f32 (_mm_shuffle_ps (group, group, _MM_SHUFFLE (3, 3, 3, 3))));
        return;
    }

    alignas (16) float four[4];
    _mm_store_ps (four, group);
    for (int j = 0; j < count; ++j)
        out[j] = filter.processSample (four[j]);
}

inline bool BlepCorrector::finishedAt (int index, float k) const noexcept
{
    // Read points only move on: once past both tables, a correction stays silent.
    const auto c = (size_t) index;
    const float t = k + positions[c];
    return t >= 0.0f && (heights[c] == 0.0f || t * rates[c] >= (float) tableSize)
                     && (slopes[c] == 0.0f || t * rampRate >= (float) tableSize);
}
#endif
