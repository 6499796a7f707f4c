#include "effects/PhaseVocoder.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float wrapPhase (float x) noexcept
{
    return x - std::floor (x / twoPi + 0.5f) * twoPi;
}
} // namespace

void PhaseVocoder::prepare (int newFrameSize)
{
    jassert (juce::isPowerOfTwo (newFrameSize) && newFrameSize >= 16);

    frameSize = newFrameSize;
    hopSize = frameSize / 4;
    numBins = frameSize / 2 + 1;
    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) frameSize)));

    // Periodic Hann: at four frames per window the squared windows add up to 1.5 everywhere.
    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (twoPi * (float) i / (float) frameSize));

    outputScale = 1.0f / 1.5f;

    for (auto* v : { &inputFrame, &outputQueue, &accumulator })
        v->assign ((size_t) frameSize, 0.0f);

    work.assign (2 * (size_t) frameSize, 0.0f);

    for (auto* v : { &magnitude, &trueBin, &lastPhase, &shiftedMagnitude, &shiftedBin, &synthPhase })
        v->assign ((size_t) numBins, 0.0f);

    reset();
}

void PhaseVocoder::reset() noexcept
{
    for (auto* v : { &inputFrame, &outputQueue, &accumulator, &work, &magnitude, &trueBin, &lastPhase,
                     &shiftedMagnitude, &shiftedBin, &synthPhase })
        std::fill (v->begin(), v->end(), 0.0f);

    fill = frameSize - hopSize;
}

void PhaseVocoder::process (const float* in, float* out, int n, float ratio) noexcept
{
    if (fft == nullptr)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }

    // A frame runs once its last hop is in; its first hop is then complete (the three frames
    // before it overlapped there) and plays over the next hop, N samples after it came in.
    const auto firstNew = frameSize - hopSize;

    for (int i = 0; i < n; ++i)
    {
        inputFrame[(size_t) fill] = in[i];
        out[i] = outputQueue[(size_t) (fill - firstNew)];

        if (++fill >= frameSize)
        {
            processFrame (ratio);
            fill = firstNew;
        }
    }
}

void PhaseVocoder::processFrame (float ratio) noexcept
{
    const auto N = frameSize;
    const auto H = hopSize;
    const auto expected = twoPi * (float) H / (float) N;   // phase advance per hop of bin 1
    auto* data = work.data();

    // Analysis
    for (int i = 0; i < N; ++i)
        data[i] = inputFrame[(size_t) i] * window[(size_t) i];

    std::fill (data + N, data + 2 * N, 0.0f);
    fft->performRealOnlyForwardTransform (data, true);

    for (int j = 0; j < numBins; ++j)
    {
        const auto re = data[2 * j], im = data[2 * j + 1];
        const auto mag = std::hypot (re, im);
        const auto ph = mag >= 1.0e-7f ? std::atan2 (im, re) : 0.0f;
        const auto deviation = wrapPhase (ph - lastPhase[(size_t) j] - (float) j * expected);

        magnitude[(size_t) j] = mag;
        trueBin[(size_t) j] = mag >= 1.0e-7f ? (float) j + deviation / expected : (float) j;
        lastPhase[(size_t) j] = ph;
    }

    // Shift: bin j feeds bin j x ratio, with its true frequency scaled alike.
    std::fill (shiftedMagnitude.begin(), shiftedMagnitude.end(), 0.0f);
    std::fill (shiftedBin.begin(), shiftedBin.end(), 0.0f);

    for (int j = 0; j < numBins; ++j)
    {
        const auto t = (int) std::floor ((float) j * ratio + 0.5f);

        if (t >= numBins)
            break;

        shiftedMagnitude[(size_t) t] += magnitude[(size_t) j];
        shiftedBin[(size_t) t] = trueBin[(size_t) j] * ratio;
    }

    // Synthesis with accumulated phases
    for (int j = 0; j < numBins; ++j)
    {
        const auto m = shiftedMagnitude[(size_t) j];
        auto& phase = synthPhase[(size_t) j];
        phase = m > 0.0f ? wrapPhase (phase + shiftedBin[(size_t) j] * expected) : 0.0f;
        data[2 * j] = m * std::cos (phase);
        data[2 * j + 1] = m * std::sin (phase);
    }

    std::fill (data + 2 * numBins, data + 2 * N, 0.0f);
    fft->performRealOnlyInverseTransform (data);

    for (int i = 0; i < N; ++i)
        accumulator[(size_t) i] += data[i] * window[(size_t) i] * outputScale;

    // The first hop is finished: it becomes the output queue.
    std::copy (accumulator.begin(), accumulator.begin() + H, outputQueue.begin());
    std::copy (accumulator.begin() + H, accumulator.end(), accumulator.begin());
    std::fill (accumulator.end() - H, accumulator.end(), 0.0f);

    // Keep the last N - H input samples for the next frame.
    std::copy (inputFrame.begin() + H, inputFrame.end(), inputFrame.begin());
}
