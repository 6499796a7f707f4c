#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

/** A streaming phase-vocoder pitch shifter for one channel: frames of N samples (a power of two)
    every hop of N / 4, Hann windows on analysis and synthesis. Every bin's magnitude moves to the
    bin at its index times the ratio and its true frequency (from the phase advance between frames)
    is multiplied by the ratio; the output is resynthesised with accumulated phases and
    overlap-added.

    Samples stream through one at a time, so any block size works: the output lags the input by a
    fixed getLatency() = N samples, with no gaps. prepare allocates; process never does. */
class PhaseVocoder
{
public:
    PhaseVocoder() = default;

    /** Sizes everything for frames of the given power-of-two size and clears the state. Not on
        the audio thread. */
    void prepare (int frameSize);

    /** Clears the frames, phases and overlap-add accumulator. */
    void reset() noexcept;

    /** Runs n samples: out[i] may be in[i]. ratio = 2^(semitones / 12). */
    void process (const float* in, float* out, int n, float ratio) noexcept;

    int getFrameSize() const noexcept { return frameSize; }
    int getHopSize() const noexcept   { return hopSize; }
    int getLatency() const noexcept   { return frameSize; }

private:
    void processFrame (float ratio) noexcept;

    std::unique_ptr<juce::dsp::FFT> fft;
    int frameSize = 0, hopSize = 0, numBins = 0;
    int fill = 0;   // write position in inputFrame; fill - (N - H) is the read position in outputQueue
    float outputScale = 1.0f;

    std::vector<float> window, inputFrame, outputQueue, accumulator, work;
    std::vector<float> magnitude, trueBin, lastPhase, shiftedMagnitude, shiftedBin, synthPhase;
};
