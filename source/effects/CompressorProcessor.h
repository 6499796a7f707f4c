#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/dsp/SampleFifo.h"
#include "params/ParameterNotifier.h"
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

    Threads: prepare, updateParameters and process run on the audio side. At the start of every
    block updateParameters reads the parameters' current values (atomic reads) and the editor's
    mode and routing members into the block's settings, recomputing only what changed; the process
    steps read nothing else, so a host change is heard in the next block with no message loop
    running. parameterValueChanged only serves the editor (curve redraw, change message) and the
    host's latency report. The editor writes the mode and routing members, the history rate, the
    audition and curve flags without a lock, and reads the readouts and histories; all of them are
    atomics or single-writer FIFOs. Times and the lookahead run at the rate of the processor's own
    prepare.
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
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree state) override;
    void saveExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    //==============================================================================
    // Detector and transfer curve

    /** Gain change in dB for a linear detector level under the parameters' current threshold,
        ratio and knee and the current mode: positive attenuates, negative boosts. Any thread; no
        side effects (the editor's transfer curve). */
    float computeGain (float level) const noexcept;

    /** The transfer curve with explicit settings (threshold dB, ratio 0..1, knee 0..1, mode). */
    static float computeGain (float level, float threshold, float ratioAmount, float kneeAmount, int mode) noexcept;

    /** Runs the detector over channels 0 and 1 of the detector buffer and fills gainCurve[0..1]
        with one linear gain per sample, under the block's settings. Audio thread. */
    void computeGainCurves (juce::AudioBuffer<float>& detector);

    /** Switches mid/side operation and refreshes the reported latency (the lookahead is not
        applied in mid/side mode). Message thread. */
    void setUseMidSideMode (bool shouldUseMidSide);

    /** The latency the processor applies at the current "Lookahead" and mode, in samples at the
        rate of its own prepare (0 before it is prepared). */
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

    // The values the DSP last took from the parameters (written by updateParameters and prepare,
    // readable on any thread)
    std::atomic<float> thresholdDb { 0.0f }, ratio { 0.0f }, attackMs { 0.0f }, releaseMs { 0.0f },
                       lookaheadMs { 0.0f }, windowSamples { 16.0f };
    float previousPreGain = 0.0f;
    std::atomic<float> knee { 0.0f };

    // Detector state, per detector channel
    std::array<float, 2> windowSum {}, peakLevel {};
    std::array<SampleFifo, 2> levelHistory, outputHistory, gainHistory;
    std::array<int, 2> historyCounter {};
    std::array<std::vector<float>, 2> gainCurve;
    std::vector<float> detectorRms;   // per sample: RMS, peak and release of each detector channel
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
    /** Carries a latency change noticed on the audio or state thread over to the message thread
        (the shared notifier's timer), without allocating or locking on the raising side. */
    class LatencyRefresher : public ParameterNotifier::Client
    {
    public:
        explicit LatencyRefresher (CompressorProcessor& p) : owner (p) { notifier->add (*this); }
        ~LatencyRefresher() override { notifier->remove (*this); }
        void request() noexcept { requestDelivery (1); }

    protected:
        void deliverPendingNotifications (juce::uint32) override { owner.refreshLatency(); }

    private:
        CompressorProcessor& owner;
        juce::SharedResourcePointer<ParameterNotifier> notifier;
    };

    /** Everything one block runs with: written by updateParameters (and prepare) at the start of
        a block, read by the process steps; audio thread only. */
    struct BlockSettings
    {
        float threshold = 0.0f, ratioAmount = 0.0f, kneeAmount = 0.0f, window = 16.0f;
        float attackTimeMs = 0.0f, releaseTimeMs = 0.0f;
        float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
        float lookaheadTimeMs = 0.0f;
        int lookaheadSamples = 0;
        float preGainDb = 0.0f, preGain = 1.0f;
        float postGainDb = 0.0f, postGain = 1.0f;
        float linkSpread = 1.0f;                  // 1 - normalised "Stereo Link"
        std::array<float, 3> shapeAmounts {};     // soft clip, saturation, tanh; 0 = stage off
        bool autoMakeup = false, sidechain = false, usePeak = false, autoRelease = false;
        bool feedback = false, detectorFilterOn = false, midSide = false;
        int mode = downwardCompression, midBy = 0, sideBy = 2;
        float historyRate = 200.0f;
    };

    static BusesProperties compressorBuses();
    void createParameters();
    void refreshSettings (bool everything) noexcept;
    void refreshLatency();
    float timeParameterMs (int index) const noexcept;
    static int lookaheadSamplesFor (float milliseconds, double sampleRate) noexcept;
    /** exp (-1000 / (time x rate)): the one-pole coefficient of a detector time. */
    static float timeCoefficient (float timeMs, double sampleRate) noexcept;

    // detector steps
    bool detectorsInStep (const float* x0, const float* x1, int numSamples) const noexcept;
    void copyDetectorState (int from, int to, int numSamples);
    void runDetector (int k, const float* x, int numSamples) noexcept;
    template <int count>
    void runLevelDetectors (const float* const* x, int numSamples) noexcept;
    static constexpr int detectorWorkPerSample = 6;
    void pushHistories (int k, int numSamples, bool playing);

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

    BlockSettings settings;
    std::atomic<double> dspRate { 0.0 };   // the rate of the last prepare
    std::atomic<int> reportedLatency { 0 };   // the latency last reported to the host
    LatencyRefresher latencyRefresher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};
