#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>

class MidiParam;
class MySharedData;

/** A short linear gain ramp that keeps running across blocks until it reaches its target.
    Unlike juce::SmoothedValue, changing the ramp length leaves a ramp in progress alone. */
struct LinearGainRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int length = 0;

    void setLength (int numSteps) noexcept { length = juce::jmax (0, numSteps); }
    void setTarget (float newTarget) noexcept;
    /** Moves the ramp on by a block of n samples and returns the value at its end. */
    float advance (int n) noexcept;
};

/** Per-channel level readings written by the audio thread and read by meters on the message
    thread. The storage never moves, so a reader can never touch freed memory; an index beyond the
    channels measured so far reads 0. */
class LevelArray
{
public:
    static constexpr int maxChannels = 32;

    float operator[] (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, numChannels.load (std::memory_order_acquire))
                   ? values[(size_t) channel].load (std::memory_order_relaxed)
                   : 0.0f;
    }

    int size() const noexcept { return numChannels.load (std::memory_order_acquire); }

    /** Grows the array with zeros to the given channel count (capped at maxChannels). */
    void ensureChannels (int count) noexcept;
    float get (int channel) const noexcept { return (*this)[channel]; }
    void set (int channel, float v) noexcept { values[(size_t) channel].store (v, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, maxChannels> values {};
    std::atomic<int> numChannels { 0 };
};

/** The level stage at the end of every processor and effect slot: "Volume", "Pan", "Solo" and
    "Mute", a 10 ms per-channel gain ramp and input/output RMS and peak meters. Channel 0 is left,
    channel 1 is right; further channels pass through the gain stage untouched. */
class AudioNode : public juce::Value::Listener
{
public:
    AudioNode();
    ~AudioNode() override;

    void valueChanged (juce::Value&) override {}

    /** Fits the work buffer and the ramp length to the owner's rate and largest block. Called
        from the owner's prepareToPlay, never on the audio thread. */
    void prepare (double sampleRate, int maximumBlockSize);
    /** Works out the two target gains from the parameters and hands them to the ramps. */
    void updateGains();
    /** Multiplies channels 0 and 1 by the ramped gains for this block. */
    void applyGains (juce::AudioBuffer<float>& buffer);

    void processInput (const juce::AudioBuffer<float>& buffer);
    void processOutput (const juce::AudioBuffer<float>& buffer);

    /** Meters that show this node's levels register while they exist; the owner of a nested
        node measures only while someone reads (a top-level owner always measures). Any thread. */
    void addMeterReader() noexcept      { meterReaders.fetch_add (1, std::memory_order_relaxed); }
    void removeMeterReader() noexcept   { meterReaders.fetch_sub (1, std::memory_order_relaxed); }
    bool hasMeterReaders() const noexcept { return meterReaders.load (std::memory_order_relaxed) > 0; }
    /** Measures the work buffer into the output meters (used by effect slots). */
    void measureOwnBuffer();

    void saveState (juce::ValueTree tree);
    void loadState (const juce::ValueTree& tree);

    juce::AudioBuffer<float>& getWorkBuffer() noexcept { return workBuffer; }
    int getWorkLength() const noexcept { return workLength; }

    MidiParam& getVolumeParam() noexcept { return *volumeParam; }
    MidiParam& getPanParam() noexcept { return *panParam; }
    MidiParam& getSoloParam() noexcept { return *soloParam; }
    MidiParam& getMuteParam() noexcept { return *muteParam; }

    /** Current gains of the two ramps (for tests and meters). */
    float getCurrentGain (int channel) const noexcept { return channel == 0 ? ramps[0].current : ramps[1].current; }

    /** Pan gain in decibels for one side, from the pan position p (0..1, clamped to 0.01..0.99). */
    static float panGain (float p, bool right) noexcept;

    LevelArray inputRms, inputPeak, outputRms, outputPeak;

protected:
    std::shared_ptr<MySharedData> shared;

private:
    struct Smoothing
    {
        float rms;
        float peak;
        float rmsFloor;
        float peakFloor;
    };

    void measure (const juce::AudioBuffer<float>& buffer, int numSamples, LevelArray& rmsLevels,
                  LevelArray& peakLevels, const Smoothing& smoothing) noexcept;

    juce::AudioBuffer<float> workBuffer { 2, 512 };
    int workLength = 512;
    double sampleRate = 0.0;
    std::array<LinearGainRamp, 2> ramps;
    std::atomic<int> meterReaders { 0 };

    std::unique_ptr<MidiParam> volumeParam, panParam, soloParam, muteParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
