/*
 * Gives tests a working processor whose audio, saved state and settings they can steer and observe
 * from outside. Preparing, processing, loading extra state and loading settings each bump an
 * atomic counter, so a test can tell what has run. While a hold flag is set, the matching load
 * callback polls inside holdWhile(), and jobHeld tells the test that the job has got there;
 * releaseJobs() lets it go on. FixedPlayHead is separate and only supplies a playing transport.
 */
#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/processor/InternalPluginThreads.h"
#include "gui_kit/EffectEditorRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace fervor::test
{
/** A small effect processor for the processor-base tests: stereo in and out, the wet signal is the
    input times wetFactor, and parameters of every save mode. */
class InternalPluginTestProcessor : public InternalPlugin
{
public:
    // The values follow the order of the addParam() calls in the constructor, because param()
    // passes them straight to getParam(). A new parameter needs the same place in both.
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        gainIndex,         // save mode 0: in every state
        sessionIndex,      // save mode 1: sessions and the settings file
        settingsIndex,     // save mode 2: settings file only
        metaIndex,         // a meta parameter
        numParams
    };

    explicit InternalPluginTestProcessor (const BusesProperties& buses = stereoEffect(), const juce::String& processorName = "Test Processor")
        : InternalPlugin (buses), name (processorName)
    {
        typeId = 42;
        EffectEditorRegistry::add<InternalPluginTestProcessor> (makeEditor);

        addParam (new MidiParam ("Enabled", enabledParam));
        addParam (new MidiParam ("Mix", mixParam));

        auto* gain = addParam (new MidiParam ("Gain", juce::NormalisableRange<float> (-24.0f, 24.0f)));
        gain->setUnits ("dB");
        gain->getValueObject()->setValue (0.0f);

        auto* session = addParam (new MidiParam ("Session Only", juce::NormalisableRange<float> (0.0f, 10.0f)));
        session->setSaveMode (1);

        auto* settings = addParam (new MidiParam ("Settings Only", juce::NormalisableRange<float> (0.0f, 10.0f)));
        settings->setSaveMode (2);

        auto* meta = addParam (new MidiParam ("Meta", juce::NormalisableRange<float> (0.0f, 1.0f)));
        meta->setIsMeta (true);

        // Comes after the last addParam(), so that all six parameters exist when they are
        // registered.
        registerParameters();
    }

    ~InternalPluginTestProcessor() override
    {
        // The holds are cleared first so that a job parked in holdWhile() can return. Shutting the
        // threads down here, not later, matters because a running job uses this class's flags and
        // counters, which are gone by the time the base destructor runs.
        releaseJobs();
        shutDownThreads();
    }

    static BusesProperties stereoEffect()
    {
        return BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    static BusesProperties instrument()
    {
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    const juce::String getName() const override { return name; }

    void prepare (double, int) override { ++prepareCount; }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++processCount;
        buffer.applyGain (wetFactor);

        // Written after the gain, so the injected value is not scaled by wetFactor. It replaces
        // one sample in the middle of the left channel: index 256 of 512, or index 0 of a single
        // sample. Zero turns it off.
        if (injectLeft != 0.0f && buffer.getNumSamples() > 0)
            buffer.setSample (0, buffer.getNumSamples() / 2, injectLeft);
    }

    /** The processor's own component: an empty 320 x 200 one. */
    static juce::Component* makeEditor (InternalPluginTestProcessor&)
    {
        auto* c = new juce::Component();
        c->setSize (320, 200);
        return c;
    }

    void saveExtraState (juce::ValueTree state) override { state.setProperty ("extra", extra.load(), nullptr); }

    void loadExtraState (juce::ValueTree state) override
    {
        // Holding before the read leaves extra and appliedJobs untouched while the job is parked.
        // A state without the property gives -1, which differs from the initial 0.
        holdWhile (holdApplyJobs);
        extra = (int) state.getProperty ("extra", -1);
        ++appliedJobs;
    }

    void loadSettings() override
    {
        InternalPlugin::loadSettings();
        // The base class has already loaded its settings when the hold begins; only the count is
        // still outstanding.
        holdWhile (holdSettingsJob);
        ++settingsLoads;
    }

    MidiParam& param (int index) { return *getParam (index); }

    /** Lets held jobs finish. */
    void releaseJobs()
    {
        holdApplyJobs = false;
        holdSettingsJob = false;
    }

    bool waitForStateThread (int timeoutMs = 5000) { return stateThread->waitUntilIdle (timeoutMs); }

    juce::String name;
    float wetFactor = 1.0f;
    float injectLeft = 0.0f;
    std::atomic<int> extra { 0 };   // written by the state thread
    std::atomic<int> prepareCount { 0 }, processCount { 0 }, appliedJobs { 0 }, settingsLoads { 0 };
    std::atomic<bool> holdApplyJobs { false }, holdSettingsJob { false };
    std::atomic<bool> jobHeld { false };

private:
    void holdWhile (std::atomic<bool>& flag)
    {
        jobHeld = flag.load();

        // Polls once a millisecond and also gives up when the state thread is asked to stop, so a
        // flag left set cannot block a shutdown.
        while (flag.load() && ! stateThread->jobShouldStop())
            juce::Thread::sleep (1);

        jobHeld = false;
    }
};

/** A play head with a fixed position, for processors that need one to make sound. */
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};
} // namespace fervor::test
