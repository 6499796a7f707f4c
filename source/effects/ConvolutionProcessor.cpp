#include "effects/ConvolutionProcessor.h"

#include "core/CheckedAudioFile.h"
#include "core/SharedConstants.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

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

/** Whether a path was written on Windows: a drive letter or a backslash. */
bool isWindowsPath (const juce::String& path)
{
    return path.containsChar ('\\') || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':');
}
} // namespace

ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 33;
    addAliasParameter (*this, mixParam);
    registerParameters();
    loadDefaultPreset = false;
    workBuffer.setSize (2, 512);
    convolution.reset();
}

ConvolutionProcessor::~ConvolutionProcessor()
{
    shutDownThreads();
}

//==============================================================================
void ConvolutionProcessor::reset()
{
    // Clears the tails only: a host resets on every jump of the transport, and the loaded file
    // must still be there (and in the saved state) afterwards.
    convolution.reset();
}

void ConvolutionProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    workBuffer.setSize (2, juce::jmax (1, blockSize));
    workBuffer.clear();

    // The framework rebuilds the current response for the new rate and block size here.
    convolution.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    prepared = true;
    setLatencySamples (convolution.getLatency());
}

void ConvolutionProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());

    if (! prepared || n <= 0 || buffer.getNumChannels() <= 0)
        return;

    copyToStereo (workBuffer, buffer, n);
    auto block = juce::dsp::AudioBlock<float> (workBuffer).getSubBlock (0, (size_t) n);
    juce::dsp::ProcessContextReplacing<float> context (block);
    context.isBypassed = bypassed.load (std::memory_order_relaxed);
    convolution.process (context);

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

    juce::AudioBuffer<float> response (channels, length);

    if (! reader->read (&response, 0, length, 0, true, channels > 1))
    {
        refuse ("\"" + file.getFileName() + "\" could not be read to its end.");
        return false;
    }

    double loudestEnergy = 0.0;

    for (int ch = 0; ch < channels; ++ch)
    {
        double energy = 0.0;

        for (int i = 0; i < length; ++i)
            energy += (double) response.getSample (ch, i) * response.getSample (ch, i);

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
    response.applyGain ((float) (1.0 / std::sqrt (loudestEnergy)));

    const juce::ScopedLock sl (loadLock);
    convolution.loadImpulseResponse (std::move (response), rate,
                                     channels > 1 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::no);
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
    InternalPlugin::changeListenerCallback (source);

    if (source != &webClient)
        return;

    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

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
