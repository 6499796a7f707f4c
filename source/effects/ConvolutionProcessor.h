#pragma once

#include "core/processor/InternalPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** The impulse-response convolution ("Impulse Tester", type id 33): the block convolved with an
    impulse response read from an audio file, with no latency, through a non-uniform partitioned
    convolution (PartitionedConvolver, one per channel). The convolution echo embeds one as its
    convolution stage; its editor and its state load responses into it.

    Loading (loadImpulseResponse, any thread but the audio thread): the file is read, cut to its
    first four seconds, checked and scaled to unit energy (the louder channel's), its silent ends
    (below -80 dB) trimmed, resampled to the processing rate and built into partitions, all on
    the calling thread; process takes the new response at the start of a block and crossfades to
    it over 50 ms. Before the first response the block passes unchanged. prepare rebuilds the
    response for a new rate. A file that is missing, not audio, empty, silent or broken leaves
    the current response in place and the reason in getLastLoadError(); nothing is half-loaded.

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

    /** While set, the block passes dry (the change glides over 50 ms). */
    std::atomic<bool> bypassed { false };

private:
    void loadDownloadedResponse();

    struct Engine;

    void refuse (const juce::String& reason);
    std::unique_ptr<Engine> buildEngine (double rate) const;
    void publish (std::unique_ptr<Engine> engine);
    void retire (std::unique_ptr<Engine> engine) noexcept;
    void freeRetired() noexcept;
    void runEngine (Engine* engine, int n) noexcept;

    std::unique_ptr<Engine> current, previous;           // audio thread (and prepare)
    std::atomic<Engine*> pending { nullptr };            // built by a load, taken by the audio thread
    std::array<std::atomic<Engine*>, 4> retired {};      // left by the audio thread, freed by loads
    std::unique_ptr<Engine> lingering;                   // retired while every slot was full
    juce::AudioBuffer<float> workBuffer, dryBuffer, fadeBuffer;
    int fadeLength = 1, fadeDone = 0, bypassDone = 0;
    bool fading = false, passingDry = false;
    bool prepared = false;

    mutable juce::CriticalSection loadLock;   // loads, prepare, the response and the path; never taken on the audio thread
    juce::AudioBuffer<float> response;        // trimmed, at its own rate; under loadLock
    double responseRate = 0.0, preparedRate = 0.0;
    juce::File irFile;
    juce::String lastLoadError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionProcessor)
};
