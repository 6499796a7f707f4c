#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/CompressorProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/MultiBandEQProcessor.h"

#include <array>
#include <atomic>
#include <memory>

/** The convolution echo ("Vaultsong", type id 36): a copy of the input is convolved with an
    impulse response, delayed by "PreDelay" (0 to 200 ms), shaped by an embedded three-band
    equaliser and an embedded compressor ("Push" drives it), and mixed under the dry input by the
    effect's own "Mix"; then the output gain "Out" and the shared soft clip. The echo's character
    comes from the impulse response alone: there is no feedback path.

    The impulse response is the file the user chooses (loaded through loadImpulseResponse and
    saved in the state as "convFile", which a loaded state brings back) or the asset file of the
    preset being applied. Files are read and prepared off the audio thread by
    the embedded convolution; a file that cannot serve leaves the current response in place and
    says why (getLastLoadError). uploadCustomAssets sends the chosen file to the store for a
    content editor on a thread of its own and applies the store's answer on the message thread
    once it has been checked.

    The audio thread takes "Mix", "PreDelay" and "Out" at the start of each block and glides
    between blocks; a pre-delay change crossfades between the two read positions. Buffers and the
    pre-delay ring are sized in prepare; nothing allocates, locks or waits on the audio thread. */
class VaultsongProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        pushIndex,
        preDelayIndex,
        hiIndex,
        midHiIndex,
        midIndex,
        lowIndex,
        outIndex,
        numParameters
    };

    static constexpr double ringSeconds = 0.5;
    static constexpr float defaultMix = 0.85f;
    /** The preset of the effect's own folder that holds its default impulse response. */
    static constexpr const char* defaultResponsePreset = "Vaultsong Default";
    /** The pack under which chosen impulse responses are uploaded. */
    static constexpr const char* packName = "Vaultsong";

    VaultsongProcessor();
    ~VaultsongProcessor() override;

    const juce::String getName() const override { return "Vaultsong"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void uploadCustomAssets (bool isContentEditor) override;
    bool appliesItsOwnMix() const noexcept override { return true; }

    /** Loads a chosen impulse-response file (any thread but the audio thread); false when the
        file was refused, the reason in getLastLoadError(). */
    bool loadImpulseResponse (const juce::File& file);
    juce::File getImpulseResponseFile() const { return convolution.getImpulseResponseFile(); }
    juce::String getLastLoadError() const;

    /** True while an upload started by uploadCustomAssets is on its way. */
    bool isUploading() const;

    /** The smoothed RMS level of an output channel (0 or 1), for the editor's meters. */
    float getOutputLevel (int channel) const noexcept { return outputLevel[(size_t) (channel & 1)].load (std::memory_order_relaxed); }

    /** The first preset file of the processor's preset folder (sub-folders included) whose name
        matches the given name (".fx" removed, wildcards allowed) followed by ".fx"; an empty file
        when there is none, or when the name holds a folder separator or "..". */
    static juce::File findEffectPresetFile (const InternalPlugin& processor, const juce::String& name);

    MultiBandEQProcessor eq;
    CompressorProcessor compressor;
    ConvolutionProcessor convolution;

private:
    class AssetUpload;

    void applyUploadReply (const juce::File& uploaded, juce::ValueTree reply);
    /** The response file a state saved ("convFile"), here or among the downloaded responses;
        an empty file when it is not here. */
    juce::File findSavedResponse (const juce::String& savedPath) const;

    juce::AudioBuffer<float> workBuffer, preDelayRing;
    int writeIndex = 0;
    std::array<std::atomic<float>, 2> outputLevel {};
    std::atomic<bool> clearConvolutionTails { false };

    // Taken from the parameters at the start of each block; the last block's values for glides
    float wetGain = defaultMix, lastWetGain = defaultMix, dryGain = 1.0f - defaultMix, lastDryGain = 1.0f - defaultMix;
    float outputGain = 1.0f, lastOutputGain = 1.0f;
    float preDelaySamples = 0.0f, lastPreDelaySamples = 0.0f;

    mutable juce::CriticalSection errorLock;
    juce::String stateLoadError;
    std::unique_ptr<AssetUpload> upload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaultsongProcessor)
};
