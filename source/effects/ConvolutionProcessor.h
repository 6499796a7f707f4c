#pragma once

#include "core/processor/InternalPlugin.h"

#include <juce_dsp/juce_dsp.h>

/** The impulse-response convolution ("Impulse Tester", type id 33): the block convolved with an
    impulse response read from an audio file, through the framework's zero-latency partitioned
    convolution. The convolution echo embeds one as its convolution stage; its editor and its
    state load responses into it.

    Loading (loadImpulseResponse, any thread but the audio thread): the file is read, cut to its
    first four seconds, checked and scaled to unit energy (the louder channel's) on the calling
    thread; the framework then trims its silent ends, resamples it to the processing rate and
    builds the partitions on its own background thread, and process switches to it at a block
    boundary. A file that is missing, not audio, empty, silent or broken leaves the current
    response in place and the reason in getLastLoadError(); nothing is half-loaded.

    A saved path that is missing here (another machine's, or an old Windows path) is looked for
    by its file name in the downloaded-media folder, then by the preset's name there; failing
    that the web client is asked for the clip, and the finished download is loaded when its
    reply arrives (message thread). The audio thread never reads files or the path. */
class ConvolutionProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        numParameters
    };

    static constexpr double maxSeconds = 4.0;

    ConvolutionProcessor();
    ~ConvolutionProcessor() override;

    const juce::String getName() const override { return "Impulse Tester"; }
    void reset() override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Loads a response (see the class notes); returns whether the file was accepted. */
    bool loadImpulseResponse (const juce::File& file);

    /** The file of the current response (empty before the first accepted load). */
    juce::File getImpulseResponseFile() const;

    /** Why the last load was refused; empty after an accepted one. */
    juce::String getLastLoadError() const;

    /** Where a saved path that is missing here is looked for, in order: the path's file name in
        the downloaded-media folder of the convolution echo, then the preset's name there (blanks
        as "_", with ".wav"). Returns the first that exists, or an empty file. */
    static juce::File findInMediaFolder (const juce::String& savedPath, const juce::String& presetName);

    /** The folder of the convolution echo's downloaded impulse responses. */
    static juce::File getMediaFolder();

    /** Handed to the convolution's process context. */
    std::atomic<bool> bypassed { false };

private:
    void refuse (const juce::String& reason);

    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> workBuffer;
    bool prepared = false;

    mutable juce::CriticalSection loadLock;   // loads and the path; never taken on the audio thread
    juce::File irFile;
    juce::String lastLoadError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionProcessor)
};
