#pragma once

#include "core/InternalPlugin.h"
#include "core/SampleFifo.h"
#include "effects/AutoFilterProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <vector>

/**
    The compressor ("Compressor", type id 37): a feed-forward dynamics stage, built-in effect on its
    own and the dynamics stage the synth's output chain, the convolution echo, the overdrive and
    the Embertine saturation embed.

    Road of one block: pre gain; a two-channel detector signal (left/right blended by "Stereo Link",
    or mid and side) from the main pair or, on buses of four channels or more with "Sidechain" on,
    from channels 3 and 4; the detector filter; the detector (RMS window or peak, attack and release,
    automatic release, feedback detection) turning levels into one gain per sample through the
    transfer curve of one of four modes; lookahead delay of the main pair; the gains (left/right, or
    mid and side with selectable routing); make-up (manual or automatic); three output shaping
    stages; level readouts and histories for the editor.

    Threads: process and prepare run on the audio thread. Parameter changes reach the DSP copies
    through parameterValueChanged on the thread that delivered them. The editor writes the mode and
    routing members, the history rate, the audition and curve flags without a lock, and reads the
    readouts and histories; all of them are atomics or single-writer FIFOs.
*/
class CompressorProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        preGainParam = 0,
        thresholdParam,
        ratioParam,
        attackParam,
        releaseParam,
        kneeParam,
        lookaheadParam,
        windowParam,
        postGainParam,
        autoMakeupParam,
        sidechainParam,
        midSideModeParam,
        stereoLinkParam,
        autoReleaseParam,
        feedbackModeParam,
        usePeakParam,
        softClipParam,
        saturationParam,
        tanhSaturationParam,
        filterEnabledParam,
        filterFreqParam,
        filterResParam,
        mixParamIndex,
        numParameters
    };

    /** Transfer-curve modes. */
    enum Mode
    {
        downwardCompression = 0,
        upwardCompression = 1,
        downwardExpansion = 2,
        upwardExpansion = 3
    };

    CompressorProcessor();
    ~CompressorProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Compressor"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createEffectEditor() override;
    void loadExtraState (juce::ValueTree state) override;
    void saveExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    //==============================================================================
    // Detector and transfer curve

    /** Gain change in dB for a linear detector level under the current threshold, ratio, knee and
        mode: positive attenuates, negative boosts. Any thread; no side effects. */
    float computeGain (float level) const noexcept;

    /** The transfer curve with explicit settings (threshold dB, ratio 0..1, knee 0..1, mode). */
    static float computeGain (float level, float threshold, float ratioAmount, float kneeAmount, int mode) noexcept;

    /** Runs the detector over channels 0 and 1 of the detector buffer and fills gainCurve[0..1]
        with one linear gain per sample. Audio thread. */
    void computeGainCurves (juce::AudioBuffer<float>& detector);

    /** Switches mid/side operation and refreshes the reported latency (the lookahead is not
        applied in mid/side mode). Message thread. */
    void setUseMidSideMode (bool shouldUseMidSide);

    /** The latency the processor applies at its current settings, in samples. */
    int computeLatencySamples() const noexcept;

    /** Milliseconds of a time in measures at the shared transport's tempo and time signature
        (a tempo of 0 counts as 120 bpm, a numerator of 0 as 4). */
    float measuresToMs (float measures) const noexcept;

    /** The two icons of the "Sidechain" button (main pair; sidechain pair feeding the detector),
        each inside a 0..20 box. */
    static std::array<juce::Path, 2> createSidechainIcons();

    //==============================================================================
    juce::AudioBuffer<float> lookaheadRing { 2, 441 };
    int lookaheadWritePos = 0;

    AutoFilterProcessor detectorFilter;

    // DSP copies of the parameters
    std::atomic<float> thresholdDb { 0.0f }, ratio { 0.0f }, attackMs { 0.0f }, releaseMs { 0.0f },
                       lookaheadMs { 0.0f }, windowSamples { 16.0f };
    float previousPreGain = 0.0f;
    std::atomic<float> knee { 0.0f };

    // Detector state, per detector channel
    std::array<float, 2> windowSum {}, peakLevel {};
    std::array<SampleFifo, 2> levelHistory, outputHistory, gainHistory;
    std::array<int, 2> historyCounter {};
    std::array<std::vector<float>, 2> gainCurve;
    std::array<std::vector<float>, 2> windowRing;
    std::array<int, 2> windowIndex {};
    std::array<float, 2> envelope {};

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 2> makeupGain;

    juce::AudioBuffer<float> detectorBuffer, midSideBuffer, shapeBuffer;

    // Written by the editor
    std::atomic<bool> auditionDetector { false };
    std::atomic<float> historyRate { 200.0f };
    std::atomic<bool> curveNeedsUpdate { true };
    std::atomic<float> saturationDrop { 0.0f };
    juce::Path transferCurve;   // filled and drawn by the transfer-curve graph (message thread)
    std::atomic<int> compressorMode { 0 };
    std::atomic<bool> useMidSideMode { false };
    std::atomic<int> midCompBy { 0 }, sideCompBy { 2 };
    std::atomic<int> feedbackMode { 0 };

    // Readouts for the editor
    std::array<std::atomic<float>, 2> envelopeDisplay {};
    std::atomic<float> meanInputLevel { 0.0f };
    std::atomic<float> compressedLevel { 0.0f };
    std::array<std::atomic<float>, 2> inputLevel {}, outputLevel {};

    /** Icons of the "Sidechain" button (see createSidechainIcons). */
    const std::array<juce::Path, 2> sidechainIcons;

    /** Capacity of each history FIFO, and the values each starts with. */
    static constexpr int historySize = 1000;
    static constexpr int historyPrefill = 500;

private:
    class LatencyRefresher : public juce::AsyncUpdater
    {
    public:
        explicit LatencyRefresher (CompressorProcessor& p) : owner (p) {}
        ~LatencyRefresher() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { owner.refreshLatency(); }

    private:
        CompressorProcessor& owner;
    };

    static BusesProperties compressorBuses();
    void createParameters();
    void refreshDspCopies() noexcept;
    void refreshTimes() noexcept;
    void refreshLatency();
    float timeParameterMs (int index) const noexcept;

    // process steps
    int detectorChannel (const juce::AudioBuffer<float>& buffer) const noexcept;
    void applyPreGain (juce::AudioBuffer<float>& buffer) noexcept;
    void buildDetectorSignal (const juce::AudioBuffer<float>& buffer, int c, bool midSide) noexcept;
    void applyLookahead (juce::AudioBuffer<float>& buffer) noexcept;
    void applyGainCurves (juce::AudioBuffer<float>& buffer, bool midSide) noexcept;
    void applyMakeup (juce::AudioBuffer<float>& buffer, int c) noexcept;
    void applyShapingStages (juce::AudioBuffer<float>& buffer) noexcept;
    void recoverFromBrokenOutput (juce::AudioBuffer<float>& buffer) noexcept;
    static void fitWorkBuffer (juce::AudioBuffer<float>& work, int numChannels, int numSamples);

    std::atomic<bool> latencyMidSide { false };   // the mode the reported latency was computed for
    LatencyRefresher latencyRefresher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};
