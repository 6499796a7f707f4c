#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/dsp/VarispeedResampler.h"

#include <atomic>

/** The stutter ("Stutter", type id 49): the input is recorded into a one-bar buffer aligned to
    the shared transport's bar; while the stutter is on, a grain cut from that bar loops, played
    at "Grain Freq" by a varispeed read, faded in and out at its ends, its start optionally moving
    by "Grain Move" after each pass. Grain starts snap to the "Grain Window" grid (to the next
    window boundary when the request lies in the window's last fifth).

    Requests from other threads (a clicked "Grain Position", a new "Fade Length", switching the
    stutter on in Live mode) are taken on the audio thread at the start of the next block, so the
    grain buffer is only ever rebuilt where it is read. Every buffer is sized by prepare for the
    longest bar (up to maxBarSeconds) and the fastest read; a tempo change only moves the used
    lengths, so nothing allocates on the audio thread. Lengths under one sample, a bar not yet
    measured and silent levels never divide by zero; the level match gain stays within
    maxLevelGain. */
class StutterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        lengthIndex,
        windowIndex,
        freqIndex,
        moveIndex,
        positionIndex,
        fadeIndex,
        numParameters
    };

    static constexpr double maxBarSeconds = 8.0;
    static constexpr float fastestRead = 4.0f;      // +24 semitones
    static constexpr float maxLevelGain = 4.0f;     // +12 dB

    StutterProcessor();
    ~StutterProcessor() override;

    const juce::String getName() const override { return "Stutter"; }
    void releaseResources() override {}
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** "Grain Length" and "Grain Window" in samples: measures of the current bar, milliseconds at
        the processor's rate, or the plain value in any other units. */
    float getGrainLengthSamples() const noexcept;
    float getWindowLengthSamples() const noexcept;

    /** The read speed "Grain Freq" asks for: 2^(semitones / 12), or a percentage / 100. */
    float getPitchTarget() const noexcept;

    /** Starts a grain at a bar position (-1: the current recording position), snapped to the
        window grid. Audio thread (or while no audio runs). */
    void startGrain (int position) noexcept;

    int getBarLength() const noexcept          { return barLength.load (std::memory_order_relaxed); }
    int getBarWritePosition() const noexcept   { return barWritePosition.load (std::memory_order_relaxed); }
    int getGrainStart() const noexcept         { return grainStart.load (std::memory_order_relaxed); }
    int getGrainBufferLength() const noexcept  { return grainLength.load (std::memory_order_relaxed); }
    float getGrainReadPosition() const noexcept { return grainReadPosition.load (std::memory_order_relaxed); }
    const juce::AudioBuffer<float>& getBarBuffer() const noexcept { return barStorage; }

    /** Set by the editor: a started grain replaces the input (the dry signal fades out). */
    std::atomic<bool> replaceInput { false };
    /** Set by the editor: the output is scaled to the input's level. */
    std::atomic<bool> levelMatch { false };
    /** Read only by the editor's measure view. */
    std::atomic<bool> showGrainOverlay { true };

private:
    float lengthInSamples (int index) const noexcept;
    void rebuildGrain (bool resetRead) noexcept;
    void takeRequests() noexcept;
    void resizeBar (int samplesPerBar) noexcept;
    void fillWindow (int needed) noexcept;
    int wrapToBar (juce::int64 position) const noexcept;
    void showPosition (int position) noexcept;
    int wantedGrainLength() const noexcept;

    VarispeedResampler resampler;
    juce::Array<float> increments;
    juce::SmoothedValue<float> pitch { 1.0f }, dryGain { 1.0f }, levelGain { 1.0f };
    juce::AudioBuffer<float> barStorage, grainStorage, windowStorage, output;

    std::atomic<int> barLength { 0 }, barWritePosition { 0 }, grainStart { 0 }, grainLength { 0 };
    std::atomic<float> grainReadPosition { 0.0f };
    int samplesPerBar = 0;

    // Requests taken at the next block
    std::atomic<int> requestedStart { -2 };
    std::atomic<bool> rebuildRequested { false };
    bool lastEnabled = true;
    float lastFade = 0.0f, seenPosition = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterProcessor)
};
