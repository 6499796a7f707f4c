#pragma once

// The yardstick the synth's benchmarks are measured against: the plainest band-limited voice a
// synth engine can have, a two-point polyBLEP sawtooth through one low-pass biquad, added to both
// output channels. Its cost moves with the machine's load the way ours does, so the ratio of our
// time to its time stays meaningful on a busy machine where the absolute times do not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace bench
{
/** The calling thread's processor time in nanoseconds: on a machine busy with other work it
    counts only the time this thread ran, which wall-clock time does not. */
inline double threadCpuNanos()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
}

class ReferenceVoice
{
public:
    void prepare (double sampleRate, double frequency, double cutoff)
    {
        increment = (float) (frequency / sampleRate);

        // RBJ low pass, Q = 1/sqrt(2).
        const auto w = 2.0 * 3.14159265358979323846 * cutoff / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * 0.70710678118654752);
        const auto cosW = std::cos (w);
        const auto a0 = 1.0 + alpha;
        b0 = (float) ((1.0 - cosW) / 2.0 / a0);
        b1 = (float) ((1.0 - cosW) / a0);
        b2 = b0;
        a1 = (float) (-2.0 * cosW / a0);
        a2 = (float) ((1.0 - alpha) / a0);
    }

    /** Adds n samples of the voice to both channels. */
    void renderAdding (float* left, float* right, int n) noexcept
    {
        auto p = phase;
        auto s1 = z1, s2 = z2;

        for (int i = 0; i < n; ++i)
        {
            auto x = 2.0f * p - 1.0f - polyBlep (p);

            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;

            left[i] += 0.25f * y;
            right[i] += 0.25f * y;

            p += increment;
            if (p >= 1.0f)
                p -= 1.0f;
        }

        phase = p;
        z1 = s1;
        z2 = s2;
    }

private:
    float polyBlep (float t) const noexcept
    {
        const auto dt = increment;

        if (t < dt)
        {
            t /= dt;
            return t + t - t * t - 1.0f;
        }

        if (t > 1.0f - dt)
        {
            t = (t - 1.0f) / dt;
            return t * t + t + t + 1.0f;
        }

        return 0.0f;
    }

    float phase = 0.0f, increment = 0.01f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
};

/** Renders numVoices reference voices (the notes 48, 50, ... as the synth benchmarks play them)
    into a stereo block for the given number of blocks and returns the mean processor time in
    nanoseconds per sample per voice (a mean, as the benchmarks' own times are). */
inline double referenceNanosPerSamplePerVoice (int numVoices, int blockSize, double sampleRate,
                                               int numBlocks = 1000)
{
    std::vector<ReferenceVoice> voices ((size_t) numVoices);

    for (int v = 0; v < numVoices; ++v)
        voices[(size_t) v].prepare (sampleRate, 440.0 * std::pow (2.0, (48 + 2 * v - 69) / 12.0), 8000.0);

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    const auto start = threadCpuNanos();

    for (int b = 0; b < numBlocks; ++b)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        for (auto& voice : voices)
            voice.renderAdding (left.data(), right.data(), blockSize);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    return (threadCpuNanos() - start) / ((double) numBlocks * blockSize * numVoices);
}

/** Times a benchmark's own loop with the same clock the reference uses. */
class LoopTimer
{
public:
    double elapsedNanos() const { return threadCpuNanos() - start; }

private:
    double start = threadCpuNanos();
};

/** Adds the counters every synth benchmark reports: our processor time per sample (per voice
    where there are several), the reference's at the same voice count, and the ratio of the two. */
inline void reportAgainstReference (benchmark::State& state, double ourNanosPerUnit, int numVoices,
                                    int blockSize, double sampleRate)
{
    const auto reference = referenceNanosPerSamplePerVoice (numVoices, blockSize, sampleRate);
    state.counters["ns_per_sample"] = ourNanosPerUnit;
    state.counters["reference_ns"] = reference;
    state.counters["ratio_to_reference"] = ourNanosPerUnit / reference;
}
} // namespace bench
