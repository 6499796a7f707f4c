#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/DelayLine.h"

#include <array>
#include <functional>
#include <memory>

/** The delay ("Delay", type id 4): two tempo-synced delay lines, each with its own level,
    feedback, time, offset, stereo position and filter stage on its echoes, mixed with the dry
    signal by separate "Wet" and "Dry" levels (the output stage's "Mix" stays fully wet).

    Times and offsets are in measures of the shared tempo (or in Hz, seconds or milliseconds when
    their units say so) and are worked out afresh at the start of every block, so tempo changes
    and host automation are heard in the next block. A block that comes more than half a second of
    wall-clock time after the previous one starts with empty rings. An output that runs away
    (above 50 or not a number) clears everything.

    Every buffer is sized by prepare at the processor's own rate; nothing allocates on the audio
    thread. */
class DelayProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        wetIndex,
        dryIndex,
        firstLineIndex
    };

    /** A line's parameters, counted from its first (line 1 at 3, line 2 at 12). */
    enum LineParam
    {
        gainParam = 0,
        feedbackParam,
        timeParam,
        offsetParam,
        panParam,
        sweepParam,
        resParam,
        lfoFreqParam,
        lfoAmountParam,
        numLineParams
    };

    static constexpr int numLines = 2;
    static constexpr int numParameters = firstLineIndex + numLines * numLineParams;
    static constexpr double pauseMs = 500.0;
    static constexpr float runawayLevel = 50.0f;
    static constexpr float silentLineGain = 1.0e-5f;

    /** The index of a line's parameter (line 0 or 1). */
    static constexpr int lineIndex (int line, LineParam p) noexcept { return firstLineIndex + line * numLineParams + p; }

    DelayProcessor();
    ~DelayProcessor() override;

    const juce::String getName() const override { return "Delay"; }
    double getTailLengthSeconds() const override { return DelayLine::ringSeconds; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** A time parameter's value in samples at a rate, tempo and time-signature numerator: its
        units decide ("meas" counts bars, "Hz" one cycle, "sec" seconds, anything else ms). */
    static double timeInSamples (const MidiParam& param, double sampleRate, double bpm, int numerator) noexcept;

    /** Pan gains (left, right) for a pan position 0..1: -3 dB each at the centre, 0 dB and -24 dB
        at the extremes. */
    static std::array<float, 2> panGains (float position) noexcept;

    DelayLine& getLine (int line) noexcept { return *lines[(size_t) line]; }

    /** The wall clock in milliseconds that tells a pause between blocks (replaceable for tests). */
    std::function<double()> wallClockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

private:
    struct LineSettings
    {
        float gain = 0.0f, feedback = 0.0f;
        std::array<float, 2> pan {};
    };

    void addLineParameters (int line);
    void configureWetAndDry();
    void clearLines() noexcept;

    std::array<std::unique_ptr<DelayLine>, numLines> lines;
    std::array<LineSettings, numLines> lineSettings;
    float dryGain = 1.0f, wetGain = 1.0f, lastDryGain = 0.0f;
    double lastProcessTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayProcessor)
};
