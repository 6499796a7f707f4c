#pragma once

#include <juce_core/juce_core.h>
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

    /** Empties the list and forgets the last sample and slope. Safe from any thread. */
    void clear() noexcept;

    int getNumPending() const noexcept;
    /** The pending correction at index (oldest first); for owners and tests on the rendering thread. */
    BlepCorrection getPending (int index) const noexcept;

    float getLastSample() const noexcept { return lastSample.load(); }
    float getLastSlope() const noexcept { return lastSlope.load(); }

private:
    void applyClearRequest() noexcept;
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

    JUCE_LEAK_DETECTOR (BlepCorrector)
};
