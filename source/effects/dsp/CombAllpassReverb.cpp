/*
 * Adds a stereo reverberation to two channels in place: the mono sum of the input feeds eight
 * parallel damped combs per channel, whose sum passes through four all-passes in series before it
 * is mixed with the dry signal. processStereo cuts a block into stretches in which no delay line
 * wraps, so runStretch can work on plain arrays, one stage at a time. setParameters only sets
 * targets for the smoothed values, which runStretch then consumes sample by sample. setSampleRate
 * sizes and clears the delay lines.
 */
#include "effects/dsp/CombAllpassReverb.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define FERVOR_REVERB_SSE 1
#else
 #define FERVOR_REVERB_SSE 0
#endif

namespace
{
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };   // at 44100 Hz
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
// The right channel's delays are this much longer, which is what makes the two outputs differ, as
// both channels are fed the same mono input.
constexpr int stereoSpread = 23;

bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

/** The framework's guard against denormals, where it applies one (the same operations, so the
    same result to the bit). */
inline float undenormalise (float x) noexcept
{
   #if JUCE_INTEL
    // Float rounding does the work: 0.1 + 1e-20 rounds to 0.1, so subtracting 0.1 leaves exactly
    // 0. The two steps must not be folded into one.
    x += 0.1f;
    x -= 0.1f;
   #endif
    return x;
}

/** Fills a stretch with a smoothed value's next values (its target when it is not gliding). */
void fillFrom (juce::SmoothedValue<float>& value, float* out, int n) noexcept
{
    // A gliding value moves on by n samples here, so each one may be filled only once per stretch.
    if (value.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            out[i] = value.getNextValue();
    }
    else
    {
        std::fill (out, out + n, value.getTargetValue());
    }
}

/** One comb's damping filter and feedback over a stretch, sample by sample. */
void runComb (float* buffer, float& last, const float* input, const float* damp, const float* feedbackLevel,
              int from, int to) noexcept
{
    auto l = last;

    for (int i = from; i < to; ++i)
    {
        // The slot still holds what was written one full lap ago, so it must be read before the
        // new value replaces it.
        const auto output = buffer[i];
        l = undenormalise ((output * (1.0f - damp[i])) + (l * damp[i]));
        buffer[i] = undenormalise (input[i] + (l * feedbackLevel[i]));
    }

    last = l;
}
} // namespace

void CombAllpassReverb::Delay::setSize (int newSize)
{
    // A length of at least 1 keeps every stretch at least one sample long; with a stretch of 0,
    // processStereo would never finish.
    newSize = std::max (1, newSize);

    if (newSize != size())
    {
        index = 0;
        buffer.assign ((size_t) newSize, 0.0f);
    }

    // This also clears a line whose size did not change. Such a line keeps its index, which makes
    // no difference when all it holds is silence.
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

CombAllpassReverb::CombAllpassReverb()
{
    // The targets are set first because setSampleRate resets the smoothed values, which makes them
    // jump to their targets. The first block then starts at the right levels without a glide.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void CombAllpassReverb::setParameters (const Parameters& newParams) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    // wetGain1 weights a channel's own reverberation and wetGain2 the other channel's. A wet level
    // of 0.4 gives wet = 1.2: width 1 splits it into 1.2 and 0, width 0 into 0.6 and 0.6, which is
    // mono.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // Freezing shuts off new input; together with the damping of 0 and feedback of 1 from
    // updateDamping, the combs repeat what they hold without decay.
    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    // Stored before the call below, which reads the parameters from the member.
    parameters = newParams;
    updateDamping();
}

void CombAllpassReverb::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        // Room sizes 0 .. 1 map to a feedback of 0.7 .. 0.98, below 1 so that the tail dies away.
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void CombAllpassReverb::setSampleRate (double sampleRate)
{
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // The left channel's combs come first and the right channel's follow at numCombs + i.
        // Lengths round down: at 48000 Hz the tuning 1116 becomes 1214 samples.
        combs[(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        combs[(size_t) (numCombs + i)].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[(size_t) (numAllPasses + i)].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    combLast = {};

    const double smoothTime = 0.01;

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, smoothTime);
}

// Silences the tail but leaves the delay positions and any parameter glide as they are.
void CombAllpassReverb::reset() noexcept
{
    for (auto& comb : combs)
        std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);

    for (auto& allPass : allPasses)
        std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);

    combLast = {};
}

//==============================================================================
int CombAllpassReverb::stretchLength (int remaining) const noexcept
{
    // No filter wraps inside a stretch, and none is shorter than it (so every value a filter
    // reads in the stretch was written before it).
    auto length = std::min (remaining, (int) maxStretch);

    // A comb of 1116 samples at index 1100, for example, limits the stretch to 16 samples.
    for (const auto& d : combs)
        length = std::min ({ length, d.room(), d.size() });

    for (const auto& d : allPasses)
        length = std::min ({ length, d.room(), d.size() });

    return length;
}

void CombAllpassReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const auto n = stretchLength (numSamples - done);
        runStretch (left + done, right + done, n);
        done += n;
    }
}

void CombAllpassReverb::runStretch (float* left, float* right, int n) noexcept
{
    auto* in = input.data();

    // The input is summed into its own array, since left and right must stay untouched until the
    // dry mix at the end.
    for (int i = 0; i < n; ++i)
        in[i] = (left[i] + right[i]) * gain;

    fillFrom (damping, damp.data(), n);
    fillFrom (feedback, feedbackLevel.data(), n);

    // The combs' outputs are the values their buffers hold, summed in the comb order.
    for (int c = 0; c < 2; ++c)
    {
        auto* out = c == 0 ? outL.data() : outR.data();
        std::fill (out, out + n, 0.0f);

        for (int k = 0; k < numCombs; ++k)
        {
            const auto& comb = combs[(size_t) (c * numCombs + k)];
            const auto* held = comb.buffer.data() + comb.index;

            for (int i = 0; i < n; ++i)
                out[i] += held[i];
        }
    }

    // This must follow the sums above, because it overwrites the values they read and moves each
    // comb's index on.
    runCombs (in, damp.data(), feedbackLevel.data(), n);

    for (int c = 0; c < 2; ++c)
    {
        auto* x = c == 0 ? outL.data() : outR.data();

        for (int k = 0; k < numAllPasses; ++k)
        {
            auto& allPass = allPasses[(size_t) (c * numAllPasses + k)];
            auto* held = allPass.buffer.data() + allPass.index;

            for (int i = 0; i < n; ++i)
            {
                const auto bufferedValue = held[i];
                // The buffer is written before x is replaced, since both lines need the incoming
                // x. With x = 1 and 0.4 held, 1.2 is stored and -0.6 goes on to the next all-pass.
                held[i] = undenormalise (x[i] + (bufferedValue * 0.5f));
                x[i] = bufferedValue - x[i];
            }

            allPass.advance (n);
        }
    }

    fillFrom (dryGain, dry.data(), n);
    fillFrom (wetGain1, wet1.data(), n);
    fillFrom (wetGain2, wet2.data(), n);

    for (int i = 0; i < n; ++i)
    {
        const auto l = outL[(size_t) i], r = outR[(size_t) i];
        left[i] = l * wet1[(size_t) i] + r * wet2[(size_t) i] + left[i] * dry[(size_t) i];
        right[i] = r * wet1[(size_t) i] + l * wet2[(size_t) i] + right[i] * dry[(size_t) i];
    }
}

void CombAllpassReverb::runCombs (const float* in, const float* dampValues, const float* feedbackValues, int n) noexcept
{
    std::array<float*, 2 * numCombs> held {};

    for (size_t k = 0; k < combs.size(); ++k)
        held[k] = combs[k].buffer.data() + combs[k].index;

    // Counts the samples the vector loop has finished; runComb takes the rest. For n = 10 the
    // vectors cover 0 .. 7 and runComb 8 and 9, or all ten where the vector loop is not built.
    int done = 0;

   #if FERVOR_REVERB_SSE && JUCE_INTEL
    // Four combs to a vector, the four vectors side by side: samples are read four at a time
    // from each comb, turned into one vector per sample, run, and turned back.
    constexpr int groups = 2 * numCombs / 4;
    __m128 last[groups];

    for (int g = 0; g < groups; ++g)
        last[g] = _mm_loadu_ps (combLast.data() + 4 * g);

    // The vector form of undenormalise. It is applied unconditionally, which is why this block
    // also requires JUCE_INTEL.
    const auto tenth = _mm_set1_ps (0.1f);

    for (; done + 4 <= n; done += 4)
    {
        __m128 v[groups][4];

        for (int g = 0; g < groups; ++g)
        {
            for (int k = 0; k < 4; ++k)
                v[g][k] = _mm_loadu_ps (held[(size_t) (4 * g + k)] + done);

            // Before this, v[g][k] holds four samples of comb k; after it, v[g][s] holds sample s
            // of four combs.
            _MM_TRANSPOSE4_PS (v[g][0], v[g][1], v[g][2], v[g][3]);
        }

        // Samples run in order because each one's damping filter needs last[g] from the sample
        // before.
        for (int s = 0; s < 4; ++s)
        {
            const auto d = _mm_set1_ps (dampValues[done + s]);
            const auto oneMinusD = _mm_set1_ps (1.0f - dampValues[done + s]);
            const auto fb = _mm_set1_ps (feedbackValues[done + s]);
            const auto x = _mm_set1_ps (in[done + s]);

            for (int g = 0; g < groups; ++g)
            {
                auto l = _mm_add_ps (_mm_mul_ps (v[g][s], oneMinusD), _mm_mul_ps (last[g], d));
                l = _mm_sub_ps (_mm_add_ps (l, tenth), tenth);
                last[g] = l;
                auto t = _mm_add_ps (x, _mm_mul_ps (l, fb));
                v[g][s] = _mm_sub_ps (_mm_add_ps (t, tenth), tenth);
            }
        }

        for (int g = 0; g < groups; ++g)
        {
            _MM_TRANSPOSE4_PS (v[g][0], v[g][1], v[g][2], v[g][3]);

            for (int k = 0; k < 4; ++k)
                _mm_storeu_ps (held[(size_t) (4 * g + k)] + done, v[g][k]);
        }
    }

    // The filter states go back to combLast before runComb continues from them.
    for (int g = 0; g < groups; ++g)
        _mm_storeu_ps (combLast.data() + 4 * g, last[g]);
   #endif

    for (size_t k = 0; k < combs.size(); ++k)
    {
        runComb (held[k], combLast[k], in, dampValues, feedbackValues, done, n);
        // The indices move only here, so the held pointers stay valid for both loops.
        combs[k].advance (n);
    }
}
