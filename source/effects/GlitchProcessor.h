#pragma once

#include "core/processor/AudioNode.h"
#include "core/processor/InternalPlugin.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/dsp/ChanceSequence.h"

#include <array>
#include <atomic>

/** The glitch machine ("Glitch Machine", type id 11): a tempo-synced repeat effect.

    The current bar of input is kept in a capture ring aligned to the bar of the shared transport.
    At every boundary between two of the bar's sixteen steps the step just played draws its
    probability from a ChanceSequence; a draw that fires starts a glitch: the step's fragment
    ("Length" of a bar from the step's start) is replayed "Repeats" times, each pass "Decay" dB
    quieter than the one before, reversed with "Reverse Chance", pitch-shifted by "Pitch Shift"
    with "Pitch Chance", the playback rate gliding back to normal speed by "Pitch Ramp" (within a
    pass and at each new pass). The repeats run through an embedded filter stage (bypassed while
    its "Enabled" is off) and an own audio node ("Pan"), at the "Wet" gain, and are added to the
    input at the "Dry" gain.

    The capture ring is sized by prepare at the processor's own rate for a bar of up to
    maxBarSeconds (or the current bar, when longer); a longer bar keeps only its last
    maxBarSeconds. A change of the bar length clears the ring. Parameters reach the DSP at the
    start of each block; nothing allocates on the audio thread. The editor reads the capture ring,
    the fragment, the read position, the probabilities and the meters. */
class GlitchProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        dryIndex,
        wetIndex,
        lengthIndex,
        repeatsIndex,
        decayIndex,
        panIndex,
        reverseChanceIndex,
        pitchChanceIndex,
        pitchShiftIndex,
        pitchRampIndex,
        firstFilterIndex,
        numParameters = firstFilterIndex + 8
    };

    static constexpr double maxBarSeconds = 8.0;

    /** The span over which "Pitch Ramp" at 100 % moves the rate 2 % of the way back to normal
        speed; the glide is the same at any block size and rate. */
    static constexpr double rampReferenceSeconds = 512.0 / 44100.0;

    GlitchProcessor();
    ~GlitchProcessor() override;

    const juce::String getName() const override { return "Glitch Machine"; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void loadExtraParameterValues (const juce::ValueTree& state) override;

    /** Whether a glitch is playing (the sequence's last fired step is set). */
    bool isGlitchActive() const noexcept { return sequence.getLastFiredStep() != -1; }

    /** The capture ring's used length (the samples per bar, at most the ring's room). */
    int getCaptureLength() const noexcept { return captureLength.load (std::memory_order_relaxed); }
    const juce::AudioBuffer<float>& getCaptureRing() const noexcept { return captureRing; }

    /** The playing fragment (start and end index in the capture ring) and the read position. */
    int getFragmentStart() const noexcept { return shownStart.load (std::memory_order_relaxed); }
    int getFragmentEnd() const noexcept { return shownEnd.load (std::memory_order_relaxed); }
    double getReadPosition() const noexcept { return shownPosition.load (std::memory_order_relaxed); }

    ChanceSequence sequence;
    AudioNode repeatNode;
    AutoFilterProcessor filter;

    /** Level meters of the input and of the repeats, per channel. */
    std::array<std::atomic<float>, 2> inputLevel {}, outputLevel {};

private:
    /** The values a block runs with, taken from the parameters at its start. */
    struct Settings
    {
        float dryGain = 1.0f, wetGain = 1.0f;
        double length = 0.5;
        int repeats = 8;
        float decayDb = 0.2f;
        float reverseChance = 0.0f, pitchChance = 0.0f, pitchRatio = 1.0f, pitchRamp = 0.5f;
    };

    void configureShapedParameters();
    void startGlitch (int step, int samplesPerBar) noexcept;
    float renderRepeat (int channel) const noexcept;
    void advanceRepeat() noexcept;
    void measure (const juce::AudioBuffer<float>& block, int channels, int n, std::array<std::atomic<float>, 2>& levels) const noexcept;

    juce::Random random;
    juce::AudioBuffer<float> outputBuffer, captureRing;
    std::atomic<int> captureLength { 1 };
    int samplesPerBar = 0;
    Settings settings;

    // The glitch: rate r, direction d, read position P, fragment S..E, pass counter k
    float rate = 1.0f, direction = 1.0f;
    double position = 0.0, travelled = 0.0;
    int fragmentStart = 0, fragmentEnd = 0, passLength = 0, fragmentLength = 0, pass = 0;
    float repeatGain = 1.0f;
    double glidePerSample = 1.0;

    float previousDryGain = 0.0f, previousWetGain = 0.0f;
    std::atomic<int> shownStart { 0 }, shownEnd { 0 }, shownPasses { 8 };
    std::atomic<double> shownPosition { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchProcessor)
};
