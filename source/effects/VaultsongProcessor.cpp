#include "effects/VaultsongProcessor.h"

#include "core/SafeDirectory.h"
#include "core/SharedConstants.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/ShownAliases.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>
#include <utility>

namespace
{
using Row = EffectParameterRow;

const juce::Identifier convFileKey ("convFile");
const EffectParameterRow preDelayRow { "PreDelay", 0.0f, 200.0f, "ms", 15.0f, 0.0f, Row::unset, 0.0f };

const ShownAlias eqAliases[] = {
    { MultiBandEQProcessor::hiGainIndex, "Hi" },
    { MultiBandEQProcessor::midHiGainIndex, "Mid Hi" },
    { MultiBandEQProcessor::midGainIndex, "Mid" },
    { MultiBandEQProcessor::lowGainIndex, "Lo" },
};

/** The RMS of the first n samples of a channel (double sum), 0 for an empty block. */
double channelRms (const juce::AudioBuffer<float>& buffer, int channel, int n) noexcept
{
    if (n <= 0 || channel >= buffer.getNumChannels())
        return 0.0;

    const float* s = buffer.getReadPointer (channel);
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) s[i] * s[i];

    return std::sqrt (sum / n);
}

/** Whether a reply of the store names an uploaded clip: a valid tree with an id above 0 and no error. */
bool isAcceptedUploadReply (const juce::ValueTree& reply)
{
    return reply.isValid() && ! reply.hasProperty ("errorMessage") && ! reply.hasProperty ("error_message")
           && (int) reply.getProperty ("id", -1) > 0;
}
} // namespace

//==============================================================================
/** Sends one file to the store on a thread of its own and hands the answer to the message
    thread. Cancelled (the request abandoned) when the processor goes. */
class VaultsongProcessor::AssetUpload : private juce::Thread,
                                        private juce::AsyncUpdater
{
public:
    explicit AssetUpload (VaultsongProcessor& p) : juce::Thread ("Vaultsong Upload"), owner (p) {}

    ~AssetUpload() override
    {
        signalThreadShouldExit();
        cancellation.cancel();
        stopThread (-1);
        cancelPendingUpdate();
    }

    /** Starts sending the file unless a send is still on its way; message thread. */
    bool start (const juce::File& file)
    {
        if (isThreadRunning() || isUpdatePending())
            return false;

        sentFile = file;
        return startThread();
    }

    bool isBusy() const { return isThreadRunning() || isUpdatePending(); }

private:
    void run() override
    {
        cancellation.reset (threadShouldExit());
        auto answer = owner.webClient.uploadAudioClip (sentFile, packName, &cancellation);

        if (threadShouldExit())
            return;

        reply = answer;
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        // The thread has handed over its answer and ended (or is about to).
        stopThread (-1);
        owner.applyUploadReply (sentFile, std::exchange (reply, {}));
    }

    VaultsongProcessor& owner;
    WebService::Cancellation cancellation;
    juce::File sentFile;
    juce::ValueTree reply;
};

//==============================================================================
VaultsongProcessor::VaultsongProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      upload (std::make_unique<AssetUpload> (*this))
{
    typeId = 36;
    eq.loadDefaultPreset = false;
    compressor.loadDefaultPreset = false;

    auto* mix = addAliasParameter (*this, mixParam);
    mix->setDefaultValue (defaultMix, true);
    mix->setNormalisedValue (defaultMix, false, 0.0);

    addAliasParameter (*this, *compressor.getParam (CompressorProcessor::preGainParam), "Push");
    addParam (makeEffectParameter (preDelayRow));

    addShownAliases (*this, eq, eqAliases);

    auto* out = addAliasParameter (*this, audioNode.getVolumeParam(), "Out");
    out->setDefaultValue (80.0f / 86.0f, true);

    compressor.getParam (CompressorProcessor::thresholdParam)->setPlainValue (-16.0f);
    compressor.getParam (CompressorProcessor::ratioParam)->setNormalisedValue (0.75f, false, 0.0);
    compressor.getParam (CompressorProcessor::autoReleaseParam)->setPlainValue (1.0f);
    compressor.getParam (CompressorProcessor::feedbackModeParam)->setPlainValue (1.0f);
    compressor.getParam (CompressorProcessor::softClipParam)->setPlainValue (1.0f);
    compressor.getParam (CompressorProcessor::postGainParam)->setPlainValue (0.0f);

    workBuffer.setSize (2, 512);
    loadDefaultPreset = false;
    registerParameters();

    // Without that preset here the unit response stands: the echo then passes the signal through
    // the equaliser and the compressor only.
    if (findEffectPresetFile (*this, defaultResponsePreset).existsAsFile())
        loadPresetByName (defaultResponsePreset);
}

VaultsongProcessor::~VaultsongProcessor()
{
    upload.reset();
    shutDownThreads();
}

void VaultsongProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    convolution.setPlayHead (newPlayHead);
    compressor.setPlayHead (newPlayHead);
    eq.setPlayHead (newPlayHead);
}

//==============================================================================
void VaultsongProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    const int size = juce::jmax (1, blockSize);
    workBuffer.setSize (2, size);
    workBuffer.clear();

    convolution.prepareToPlay (sampleRate, blockSize);
    compressor.prepareToPlay (sampleRate, blockSize);
    eq.prepareToPlay (sampleRate, blockSize);

    // Half a second, and never shorter than a block beyond the longest pre-delay, so a block's
    // write and its read cannot overlap at tiny rates.
    const auto longestDelay = (int) std::ceil (sampleRate * 0.2);
    preDelayRing.setSize (2, juce::jmax ((int) (sampleRate * ringSeconds), longestDelay + size + 1));
    preDelayRing.clear();
    writeIndex = 0;

    lastWetGain = wetGain;
    lastDryGain = dryGain;
    lastOutputGain = outputGain;
    lastPreDelaySamples = preDelaySamples;

    if (convolution.getLatencySamples() != getLatencySamples())
        setLatencySamples (convolution.getLatencySamples());
}

void VaultsongProcessor::updateParameters()
{
    // "Mix" moves in the steps its value object allows (whole percents once a state was loaded).
    auto* mix = getParam (mixIndex);
    const auto& range = mix->getNormalisableRange();
    const auto l = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (plainValueOr (*mix, 100.0f * lastWetGain))));
    dryGain = 1.0f - l;

    // While a state is applied or saved the wet part is left out; the dry part keeps its level.
    wetGain = isBusy() ? 0.0f : l;

    outputGain = decibelParameterGain (*getParam (outIndex));
    if (std::isnan (outputGain))
        outputGain = lastOutputGain;

    const auto ms = juce::jlimit (0.0f, 200.0f, plainValueOr (*getParam (preDelayIndex), 0.0f));
    preDelaySamples = (float) (getSampleRate() / 1000.0) * ms;
}

void VaultsongProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());
    const int channels = buffer.getNumChannels();
    const int ringLength = preDelayRing.getNumSamples();

    if (n <= 0 || channels <= 0 || ringLength <= 0)
        return;

    if (clearConvolutionTails.exchange (false))
        convolution.reset();

    // The wet path: convolution, pre-delay, equaliser, compressor.
    auto work = leadingView (workBuffer, n);
    copyToStereo (work, buffer, n);

    // A broken input sample would stay in the convolution's and the filters' memory: the wet
    // path hears silence in its place.
    if (! allFinite (work, 2, n))
        for (int ch = 0; ch < 2; ++ch)
            for (float* s = work.getWritePointer (ch), *end = s + n; s != end; ++s)
                if (! std::isfinite (*s))
                    *s = 0.0f;

    convolution.processBlock (work, midi);

    ringWriteWithRamp (preDelayRing, writeIndex, work, 1.0f, 1.0f);

    const auto readIndexFor = [&] (float delay)
    {
        return juce::jlimit (0, ringLength - 1, (int) ((float) writeIndex - delay + (float) ringLength) % ringLength);
    };

    const auto readIndex = readIndexFor (preDelaySamples);

    if (preDelaySamples == lastPreDelaySamples)
    {
        ringReadWithRamp (work, preDelayRing, readIndex, 1.0f, 1.0f);
    }
    else
    {
        // A moved pre-delay fades from the old read position to the new one across the block.
        ringReadWithRamp (work, preDelayRing, readIndexFor (lastPreDelaySamples), 1.0f, 0.0f);
        ringAddWithRamp (work, preDelayRing, readIndex, 0.0f, 1.0f);
        lastPreDelaySamples = preDelaySamples;
    }

    writeIndex = (writeIndex + n) % ringLength;

    eq.processBlock (work, midi);
    compressor.processBlock (work, midi);

    // Dry and wet by "Mix", then "Out"; each glides from the previous block's value.
    const int mixed = juce::jmin (2, channels);

    for (int ch = 0; ch < mixed; ++ch)
    {
        buffer.applyGainRamp (ch, 0, n, lastDryGain, dryGain);

        if (wetGain != 0.0f || lastWetGain != 0.0f)
            buffer.addFromWithRamp (ch, 0, work.getReadPointer (ch), n, lastWetGain, wetGain);
    }

    for (int ch = 0; ch < channels; ++ch)
        buffer.applyGainRamp (ch, 0, n, lastOutputGain, outputGain);

    lastDryGain = dryGain;
    lastWetGain = wetGain;
    lastOutputGain = outputGain;

    // Meters: up at once, down by a tenth of the way per block.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto r = buffer.hasBeenCleared() ? 0.0 : channelRms (buffer, juce::jmin (ch, channels - 1), n);
        auto& level = outputLevel[(size_t) ch];
        const auto previous = (double) level.load (std::memory_order_relaxed);
        level.store ((float) (r > previous ? r : 0.9 * previous + 0.1 * r), std::memory_order_relaxed);
    }

    if (! allFinite (buffer, mixed, n))
    {
        buffer.clear (0, n);
        outputLevel[0].store (0.0f);
        outputLevel[1].store (0.0f);
    }

    for (int ch = 0; ch < mixed; ++ch)
        softClip (buffer.getWritePointer (ch), n);
}

//==============================================================================
bool VaultsongProcessor::loadImpulseResponse (const juce::File& file)
{
    {
        const juce::ScopedLock sl (errorLock);
        stateLoadError.clear();
    }

    return convolution.loadImpulseResponse (file);
}

juce::String VaultsongProcessor::getLastLoadError() const
{
    {
        const juce::ScopedLock sl (errorLock);

        if (stateLoadError.isNotEmpty())
            return stateLoadError;
    }

    return convolution.getLastLoadError();
}

void VaultsongProcessor::saveExtraState (juce::ValueTree state)
{
    const auto file = convolution.getImpulseResponseFile();

    if (file.existsAsFile())
        state.setProperty (convFileKey, file.getFullPathName(), nullptr);

    nestEmbeddedState (*this, state, eq);
}

juce::File VaultsongProcessor::findSavedResponse (const juce::String& savedPath) const
{
    if (savedPath.isEmpty())
        return {};

    // A path of this system is used as it is; another system's is looked for by its file name
    // among the downloaded responses.
    if (juce::File::isAbsolutePath (savedPath) && juce::File (savedPath).existsAsFile())
        return juce::File (savedPath);

    return ConvolutionProcessor::findInMediaFolder (savedPath, getCurrentPresetName());
}

void VaultsongProcessor::loadExtraState (juce::ValueTree state)
{
    // The response of a loaded state is the file it was saved with ("convFile", the user's
    // choice), else the preset's asset file. Without either here the current response stays (a
    // refused file too: the convolution keeps what it has and says why); the rest of the state
    // loads all the same.
    const auto savedPath = state.getProperty (convFileKey).toString();
    const auto saved = findSavedResponse (savedPath);
    const auto link = getAssetLink();
    const auto asset = getAssetLocalFile();

    // The tails of the previous sound go at the next block (the audio thread owns them).
    clearConvolutionTails = true;

    {
        const juce::ScopedLock sl (errorLock);
        stateLoadError.clear();
    }

    if (saved.existsAsFile())
    {
        loadImpulseResponse (saved);
    }
    else if (asset.existsAsFile())
    {
        loadImpulseResponse (asset);
    }
    else if (savedPath.isNotEmpty())
    {
        const juce::ScopedLock sl (errorLock);
        stateLoadError = "The impulse response \"" + savedPath + "\" saved with this sound is missing; the previous response stays.";
    }
    else if (! link.isEmpty())
    {
        const juce::ScopedLock sl (errorLock);
        stateLoadError = "The preset's impulse response \"" + link.getFileName() + "\" is not here yet; the previous response stays.";
    }

    eq.applyStateTree (state);

    // From the first load on, the mix moves in whole percents.
    if (auto* values = getParam (mixIndex)->getValueObject())
        values->setIntegerOnly (true);

    if (isTopLevel() && ! metaTree.getChildWithName ("asset").isValid())
        requestPresetRefresh (false);

    sendChangeMessage();
}

//==============================================================================
void VaultsongProcessor::uploadCustomAssets (bool isContentEditor)
{
    // Only a content editor's files go to the store.
    if (! isContentEditor)
        return;

    const auto file = convolution.getImpulseResponseFile();

    if (file.existsAsFile())
        upload->start (file);
}

bool VaultsongProcessor::isUploading() const
{
    return upload->isBusy();
}

void VaultsongProcessor::applyUploadReply (const juce::File& uploaded, juce::ValueTree reply)
{
    // An answer that names no clip, or one for a file that is no longer the response, changes nothing.
    if (! isAcceptedUploadReply (reply) || uploaded != convolution.getImpulseResponseFile())
        return;

    applyAssetInfo (reply);
    sendChangeMessage();
}

//==============================================================================
juce::File VaultsongProcessor::findEffectPresetFile (const InternalPlugin& processor, const juce::String& name)
{
    const auto pattern = name.replace (".fx", {});

    // A name is a name: nothing that reaches into another folder.
    if (pattern.isEmpty() || pattern.containsAnyOf ("/\\") || pattern.contains (".."))
        return {};

    const auto folder = processor.getPresetFolder();
    juce::File found;

    SafeDirectory::forEachChild (folder, SafeDirectory::files, true, pattern + ".fx", [&] (const juce::File& file)
    {
        if (! file.isAChildOf (folder))
            return true;

        found = file;
        return false;
    });

    return found;
}
