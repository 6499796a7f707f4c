#include "effects/ConvolutionProcessor.h"

#include "core/CheckedAudioFile.h"
#include "core/SharedConstants.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/PartitionedConvolver.h"

#include <cmath>

namespace
{
const juce::Identifier fileKey ("file");
const juce::Identifier presetNameKey ("preset_name");
const juce::Identifier presetNameOldKey ("presetName");
constexpr const char* productWord = "Vaultsong";

/** The last component of a path written with either kind of separator. */
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

/** The response without its silent ends: the first and the last samples at or above -80 dB in
    any channel bound what is kept (one sample of silence when there are none). */
juce::AudioBuffer<float> trimmed (const juce::AudioBuffer<float>& in)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto channels = in.getNumChannels(), length = in.getNumSamples();
    int first = length, last = -1;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = in.getReadPointer (ch);

        for (int i = 0; i < length; ++i)
        {
            if (std::abs (x[i]) >= threshold)
            {
                first = juce::jmin (first, i);
                last = juce::jmax (last, i);
            }
        }
    }

    if (last < first)
    {
        juce::AudioBuffer<float> silence (juce::jmax (1, channels), 1);
        silence.clear();
        return silence;
    }

    juce::AudioBuffer<float> out (channels, last - first + 1);

    for (int ch = 0; ch < channels; ++ch)
        out.copyFrom (ch, 0, in, ch, first, out.getNumSamples());

    return out;
}

/** The response at another rate (the framework's resampler), its level kept per second: scaled
    by the ratio of the rates, so a longer response at a higher rate is no louder. */
juce::AudioBuffer<float> atRate (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    if (fromRate == toRate || fromRate <= 0.0 || toRate <= 0.0)
        return in;

    const auto ratio = fromRate / toRate;
    auto source = in;
    juce::MemoryAudioSource memory (source, false);
    juce::ResamplingAudioSource resampler (&memory, false, in.getNumChannels());

    const auto length = juce::roundToInt (juce::jmax (1.0, in.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, fromRate);

    juce::AudioBuffer<float> out (in.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &out, 0, length });
    out.applyGain ((float) ratio);
    return out;
}

/** Whether a path was written on Windows: a drive letter or a backslash. */
bool isWindowsPath (const juce::String& path)
{
    return path.containsChar ('\\') || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':');
}
} // namespace

//==============================================================================
/** A response built for one rate: a convolver per output channel (a mono response serves both). */
struct ConvolutionProcessor::Engine
{
    std::array<PartitionedConvolver, 2> channels;

    void reset() noexcept
    {
        for (auto& c : channels)
            c.reset();
    }
};

//==============================================================================
ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 33;
    addAliasParameter (*this, mixParam);
    registerParameters();
    loadDefaultPreset = false;
    workBuffer.setSize (2, 512);

    for (auto& slot : retired)
        slot = nullptr;
}

ConvolutionProcessor::~ConvolutionProcessor()
{
    shutDownThreads();
    delete pending.exchange (nullptr);
    freeRetired();
}

//==============================================================================
void ConvolutionProcessor::reset()
{
    // Clears the tails only: a host resets on every jump of the transport, and the loaded file
    // must still be there (and in the saved state) afterwards.
    if (current != nullptr)
        current->reset();

    if (fading)
    {
        retire (std::move (previous));
        fading = false;
    }
}

void ConvolutionProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    const auto samples = juce::jmax (1, blockSize);

    for (auto* b : { &workBuffer, &dryBuffer, &fadeBuffer })
    {
        b->setSize (2, samples);
        b->clear();
    }

    fadeLength = juce::jmax (1, (int) (0.05 * sampleRate));

    // The response is built again for this rate and taken at once; whatever a load left is freed
    // here (the audio callback does not run during prepare).
    {
        const juce::ScopedLock sl (loadLock);
        preparedRate = sampleRate;
        delete pending.exchange (nullptr);
        current = response.getNumSamples() > 0 ? buildEngine (sampleRate) : nullptr;
    }

    previous.reset();
    lingering.reset();
    freeRetired();
    fading = false;
    passingDry = bypassed.load();
    bypassDone = fadeLength;
    prepared = true;
    setLatencySamples (0);
}

std::unique_ptr<ConvolutionProcessor::Engine> ConvolutionProcessor::buildEngine (double rate) const
{
    // Under loadLock.
    const auto built = atRate (response, responseRate, rate);
    auto engine = std::make_unique<Engine>();

    for (int ch = 0; ch < 2; ++ch)
        engine->channels[(size_t) ch].setResponse (built.getReadPointer (juce::jmin (ch, built.getNumChannels() - 1)),
                                                   built.getNumSamples());

    return engine;
}

void ConvolutionProcessor::publish (std::unique_ptr<Engine> engine)
{
    // Under loadLock. An engine published before and never taken is not needed any more.
    freeRetired();
    delete pending.exchange (engine.release());
}

void ConvolutionProcessor::retire (std::unique_ptr<Engine> engine) noexcept
{
    if (engine == nullptr)
        return;

    for (auto& slot : retired)
    {
        Engine* expected = nullptr;

        if (slot.compare_exchange_strong (expected, engine.get()))
        {
            engine.release();
            return;
        }
    }

    // Every slot taken: kept until the next prepare (the audio thread never frees); no new
    // response is taken meanwhile, so there is never a second one to keep.
    lingering = std::move (engine);
}

void ConvolutionProcessor::freeRetired() noexcept
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr);
}

void ConvolutionProcessor::runEngine (Engine* engine, int n) noexcept
{
    // Convolves workBuffer in place; without an engine the block passes unchanged.
    if (engine == nullptr)
        return;

    for (int ch = 0; ch < 2; ++ch)
        engine->channels[(size_t) ch].process (workBuffer.getReadPointer (ch), workBuffer.getWritePointer (ch), n);
}

void ConvolutionProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());

    if (! prepared || n <= 0 || buffer.getNumChannels() <= 0)
        return;

    // A new response is taken once the last change has finished fading.
    if (! fading && lingering == nullptr)
    {
        if (auto* next = pending.exchange (nullptr))
        {
            previous = std::move (current);
            current.reset (next);
            fading = true;
            fadeDone = 0;
        }
    }

    copyToStereo (workBuffer, buffer, n);
    const bool bypassChanging = bypassDone < fadeLength;
    const bool wantDry = bypassed.load (std::memory_order_relaxed);

    if (wantDry != passingDry && ! bypassChanging)
    {
        passingDry = wantDry;
        bypassDone = 0;
    }

    const bool keepDry = bypassDone < fadeLength;

    if (keepDry)
        for (int ch = 0; ch < 2; ++ch)
            dryBuffer.copyFrom (ch, 0, workBuffer, ch, 0, n);

    if (passingDry && ! keepDry)
        return;   // bypassed: the block as it came

    if (fading)
    {
        // The old response (or the unchanged block before the first) fades out under the new.
        for (int ch = 0; ch < 2; ++ch)
            fadeBuffer.copyFrom (ch, 0, workBuffer, ch, 0, n);

        if (previous != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                previous->channels[(size_t) ch].process (fadeBuffer.getReadPointer (ch), fadeBuffer.getWritePointer (ch), n);

        runEngine (current.get(), n);

        const auto length = juce::jmin (n, fadeLength - fadeDone);
        const auto from = (float) fadeDone / (float) fadeLength;
        const auto to = (float) (fadeDone + length) / (float) fadeLength;

        for (int ch = 0; ch < 2; ++ch)
        {
            workBuffer.applyGainRamp (ch, 0, length, from, to);
            workBuffer.addFromWithRamp (ch, 0, fadeBuffer.getReadPointer (ch), length, 1.0f - from, 1.0f - to);
        }

        fadeDone += length;

        if (fadeDone >= fadeLength)
        {
            fading = false;
            retire (std::move (previous));
        }
    }
    else
    {
        runEngine (current.get(), n);
    }

    if (keepDry)
    {
        // Between the convolved and the dry block while the bypass changes.
        const auto length = juce::jmin (n, fadeLength - bypassDone);
        const auto wetFrom = (float) bypassDone / (float) fadeLength, wetTo = (float) (bypassDone + length) / (float) fadeLength;
        const auto from = passingDry ? 1.0f - wetFrom : wetFrom;
        const auto to = passingDry ? 1.0f - wetTo : wetTo;

        for (int ch = 0; ch < 2; ++ch)
        {
            workBuffer.applyGainRamp (ch, 0, length, from, to);
            workBuffer.addFromWithRamp (ch, 0, dryBuffer.getReadPointer (ch), length, 1.0f - from, 1.0f - to);

            if (length < n && passingDry)
                workBuffer.copyFrom (ch, length, dryBuffer, ch, length, n - length);
        }

        bypassDone += length;
    }

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        buffer.copyFrom (ch, 0, workBuffer, ch, 0, n);
}

//==============================================================================
void ConvolutionProcessor::refuse (const juce::String& reason)
{
    {
        const juce::ScopedLock sl (loadLock);
        lastLoadError = reason;
    }

    DBG ("Impulse response refused: " << reason);
    sendChangeMessage();
}

bool ConvolutionProcessor::loadImpulseResponse (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile())
    {
        refuse ("The impulse response \"" + path + "\" is missing or is not a file.");
        return false;
    }

    // The header is checked (rate, channels, length against the file's real size) before any
    // buffer is sized from it.
    juce::String error;
    const auto reader = CheckedAudioFile::open (file, error);

    if (reader == nullptr)
    {
        refuse (error);
        return false;
    }

    const auto rate = reader->sampleRate;
    const auto length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) std::ceil (maxSeconds * rate));
    const int channels = (int) juce::jlimit (1u, 2u, reader->numChannels);

    juce::AudioBuffer<float> loaded (channels, length);

    if (! reader->read (&loaded, 0, length, 0, true, channels > 1))
    {
        refuse ("\"" + file.getFileName() + "\" could not be read to its end.");
        return false;
    }

    double loudestEnergy = 0.0;

    for (int ch = 0; ch < channels; ++ch)
    {
        double energy = 0.0;

        for (int i = 0; i < length; ++i)
            energy += (double) loaded.getSample (ch, i) * loaded.getSample (ch, i);

        loudestEnergy = juce::jmax (loudestEnergy, energy);
    }

    if (! std::isfinite (loudestEnergy))
    {
        refuse ("\"" + file.getFileName() + "\" holds broken samples.");
        return false;
    }

    if (loudestEnergy < 1.0e-12)
    {
        refuse ("\"" + file.getFileName() + "\" holds only silence.");
        return false;
    }

    // Unit energy: a unit impulse passes the signal unchanged, a long tail comes out no louder
    // than the dry signal on average.
    loaded.applyGain ((float) (1.0 / std::sqrt (loudestEnergy)));

    auto kept = trimmed (loaded);

    const juce::ScopedLock sl (loadLock);
    response = std::move (kept);
    responseRate = rate;

    if (preparedRate > 0.0)
        publish (buildEngine (preparedRate));

    irFile = file;
    lastLoadError.clear();
    sendChangeMessage();
    return true;
}

juce::File ConvolutionProcessor::getImpulseResponseFile() const
{
    const juce::ScopedLock sl (loadLock);
    return irFile;
}

juce::String ConvolutionProcessor::getLastLoadError() const
{
    const juce::ScopedLock sl (loadLock);
    return lastLoadError;
}

//==============================================================================
juce::File ConvolutionProcessor::getMediaFolder()
{
    return downloadsMediaFolder.getChildFile ("1").getChildFile (productWord);
}

juce::File ConvolutionProcessor::findInMediaFolder (const juce::String& savedPath, const juce::String& presetName)
{
    const auto folder = getMediaFolder();
    const auto name = fileNameOf (savedPath);

    if (name.isNotEmpty())
    {
        const auto byName = folder.getChildFile (name);

        if (byName.existsAsFile())
            return byName;
    }

    if (presetName.isNotEmpty())
    {
        const auto byPreset = folder.getChildFile (presetName.replaceCharacter (' ', '_') + ".wav");

        if (byPreset.existsAsFile())
            return byPreset;
    }

    return {};
}

void ConvolutionProcessor::saveExtraState (juce::ValueTree state)
{
    const auto file = getImpulseResponseFile();

    if (file.existsAsFile())
        state.setProperty (fileKey, file.getFullPathName(), nullptr);
}

void ConvolutionProcessor::loadExtraState (juce::ValueTree state)
{
    const auto path = toPortablePath (state.getProperty (fileKey).toString());

    if (path.isEmpty())
        return;

    // A path of this system is used as it is; another system's goes by its file name.
    if (! isWindowsPath (path) && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        loadImpulseResponse (juce::File (path));
        return;
    }

    auto presetName = state.getProperty (presetNameKey).toString();

    if (presetName.isEmpty())
        presetName = state.getProperty (presetNameOldKey).toString();

    const auto local = findInMediaFolder (path, presetName);

    if (local.existsAsFile())
    {
        loadImpulseResponse (local);
        return;
    }

    // Not here: ask the web service for the clip (this runs on the state thread, never on the
    // audio or the message thread); the download arrives as a reply of the web client.
    if (fileNameOf (path).upToLastOccurrenceOf (".", false, false).isNotEmpty() && presetName.isNotEmpty())
        webClient.getAudioInfo (presetName, productWord);
}

void ConvolutionProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The response is looked for before the base class handles the replies: it takes finished
    // downloads out of the client's cache.
    if (source == &webClient)
        loadDownloadedResponse();

    InternalPlugin::changeListenerCallback (source);
}

void ConvolutionProcessor::loadDownloadedResponse()
{
    // The newest finished download whose file is there is the response; older ones are stale.
    const auto replies = webClient.getAllResponses();

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);

        // A failed download may have left part of a file behind: never load it.
        if (! reply.isDownload() || reply.code != 0)
            continue;

        const auto file = reply.url.getLocalFile();

        if (file.existsAsFile() && file != getImpulseResponseFile())
            loadImpulseResponse (file);

        break;
    }
}
