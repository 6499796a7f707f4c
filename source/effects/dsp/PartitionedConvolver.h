#pragma once

#include "effects/dsp/RealFft.h"

#include <memory>
#include <vector>

/**
    Convolution of one channel with a response, with no latency, at a cost per sample that grows
    far slower than the response: a non-uniform partitioned convolution.

    The first headLength taps run directly in the time domain. Behind them the response is cut
    into partitions whose size grows with their distance: 7 of 128 samples, 7 of 1024, then
    partitions of 8192 to the end. Each size is a level that transforms its input once per
    partition length and keeps the spectra of its past inputs; a partition of size P starts P taps
    in, so its output is due only when the next P samples begin.

    The work is spread: at the end of each of its periods a level transforms its newest input,
    multiplies it with its first partition, adds the sum over its older inputs and transforms
    back; the sum over the older inputs for the next period is built during the period, a slice
    at every headLength samples. So a long response costs about the same in every block, and all of it
    runs on the calling thread: an offline render with no other thread is as exact as a live one.

    setResponse allocates (not on the audio thread); reset and process do not.
*/
class PartitionedConvolver
{
public:
    static constexpr int headLength = 128;

    PartitionedConvolver();
    ~PartitionedConvolver();

    /** Builds the partitions for a response of `length` taps (0 gives silence) and clears the
        history. */
    void setResponse (const float* response, int length);

    /** Clears the history (the response stays). */
    void reset() noexcept;

    /** Convolves n samples of input with the response; out may be in. */
    void process (const float* in, float* out, int n) noexcept;

    int getResponseLength() const noexcept { return responseLength; }

private:
    struct Level
    {
        int partition = 0, numPartitions = 0, numBins = 0;
        std::unique_ptr<RealFft> fft;
        std::vector<float> responseRe, responseIm;   // numPartitions x numBins, scaled by 1 / partition
        std::vector<float> inputRe, inputIm;         // the same: spectra of the last inputs
        int newest = 0;                              // the slot of the newest input spectrum
        std::vector<float> sumRe, sumIm;             // the sum over the older inputs, being built
        std::vector<float> collected, output, overlap, work;
    };

    void endOfStep() noexcept;
    void endOfPeriod (Level& level) noexcept;
    void buildSlice (Level& level, int slice) noexcept;

    int responseLength = 0;
    std::vector<float> head;       // the first headLength taps
    std::vector<float> recent;     // headLength - 1 inputs before the current step, then the step
    std::vector<float> mixed;      // headLength outputs of the current step
    std::vector<Level> levels;
    int phase = 0, cycle = headLength;   // samples into the longest period, and its length
};
