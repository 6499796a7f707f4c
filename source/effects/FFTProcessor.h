#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/dsp/SampleFifo.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

/** The analyser ("FFT Processor", type id 12): lets its audio pass unchanged, hands channel 0 of
    every block to a lock-free FIFO, and computes on request, on the reader's thread, a mel-spaced
    magnitude spectrum of the latest window. Embedded by the effects and the synth that draw a
    spectrum. The audio thread never transforms and never allocates after preparation.

    Its "Enabled" switch is taken at the start of each block (updateParameters), so a block is
    analysed whole or not at all. The bands map bins to frequencies at the rate of the analyser's
    own prepare, whatever rate other processors in the process run at. */
class FFTProcessor : public InternalPlugin
{
public:
    FFTProcessor();
    ~FFTProcessor() override;

    const juce::String getName() const override { return "FFT Processor"; }
    void releaseResources() override {}
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Rounds the size up to a power of two and rebuilds the transform, the window and the FIFO
        for it (pending samples are dropped, the bands zeroed). Not while audio runs through
        process. */
    void setFFTSize (int size);

    /** Per band, log10 (1 + triangle-weighted magnitude sum) for numBands bands of equal width on
        the mel scale from 20 Hz to 20 kHz, computed from the latest fftSize samples. Returns the
        previous values when no new samples arrived, or while the size is being changed on
        another thread. Message thread (the FIFO's one reader). The pointer stays valid until the
        next call. */
    const float* getMelBands (int numBands);

    int getFFTSize() const noexcept { return fftSize.load(); }

    /** Views that show the spectrum register while they exist. An analyser inside another
        processor fills its window (and its signal flags) only while one does; a top-level one
        always. Any thread. */
    void addReader() noexcept      { readers.fetch_add (1, std::memory_order_relaxed); }
    void removeReader() noexcept   { readers.fetch_sub (1, std::memory_order_relaxed); }
    bool hasReaders() const noexcept { return readers.load (std::memory_order_relaxed) > 0; }

    /** The rate the analyser was last prepared at (0 before); the bands are mapped with it. */
    double getAnalysisRate() const noexcept { return analysisRate.load(); }

    /** True when the last block's level reached 1e-5. */
    std::atomic<bool> hasSignal { false };
    /** The millisecond counter at the last processed block. */
    std::atomic<juce::uint32> lastProcessTime { 0 };

    static constexpr float melLow = 31.748415f;  // 20 Hz
    static constexpr float melHigh = 3816.9136f; // 20 kHz

private:
    std::unique_ptr<juce::dsp::FFT> fftEngine;
    std::vector<float> fftWork;
    std::vector<std::complex<float>> spectrum;
    std::vector<float> bands, returnedBands;
    std::vector<float> analysisWindow;
    juce::AudioBuffer<float> readBuffer;
    SampleFifo inputFifo;
    std::atomic<int> fftSize { 0 };
    std::atomic<double> analysisRate { 0.0 };
    std::atomic<int> readers { 0 };
    bool analysing = true;   // "Enabled" as the current block took it (audio thread)
    juce::CriticalSection analysisLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
