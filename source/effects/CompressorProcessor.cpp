// The compressor as a processor: buses, parameters, preparation and saved state. How parameter
// values reach the DSP (and the latency report) lives in CompressorProcessorSettings.cpp, the
// detector in CompressorProcessorDetector.cpp, the audio road in CompressorProcessorProcess.cpp.

#include "effects/CompressorProcessor.h"


#include <cmath>

namespace
{
// Sets up what the audio blocks later run on, with the order of steps as the main rule. The
// constructor adds the parameters in ParamIndex order, half fills the editor's histories and
// registers the parameters last. Prepare then sizes the rings and work memory, stores the sample
// rate, and only after that derives settings and latency from it. The mode and routing members are
// atomics outside the parameter array, so the extra-state pair carries them between sessions.
constexpr juce::uint32 autoReleaseColour = 0xff800080;
constexpr juce::uint32 feedbackColour = 0xff008000;
constexpr juce::uint32 usePeakColour = 0xfff5f5f5;
constexpr juce::uint32 softClipColour = 0xffffff00;

// Shared by loadExtraState and saveExtraState. Changing one of these strings makes states saved
// under the old key load the default instead.
const juce::Identifier compressorModeId ("compressorMode");
const juce::Identifier midCompById ("midCompBy");
const juce::Identifier sideCompById ("sideCompBy");
const juce::Identifier useMidSideModeId ("useMidSideMode");

// The range goes in before the value, because the value is given in plain units such as dB or ms.
// The caller receives a raw pointer and has to hand it on, as createParameters does through
// addParam.
MidiParam* makeParam (const juce::String& name, float min, float max, const juce::String& units, float value)
{
    auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setRange (min, max);

    if (units.isNotEmpty())
        p->setUnits (units);

    p->setPlainValue (value);
    return p;
}

/** An on/off parameter switched by MIDI as a toggle, stored default off. */
MidiParam* makeSwitch (const juce::String& name)
{
    auto* p = makeParam (name, 0.0f, 1.0f, {}, 0.0f);
    p->setDefaultValue (0.0f, true);
    p->setMidiMode (MidiParam::toggle);
    return p;
}
} // namespace

// The sidechain is the second input bus, so its channels follow the main pair in the process
// buffer, at indices 2 and 3.
juce::AudioProcessor::BusesProperties CompressorProcessor::compressorBuses()
{
    return BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                            .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

CompressorProcessor::CompressorProcessor()
    : InternalPlugin (compressorBuses()),
      sidechainIcons (createSidechainIcons())
{
    // A new AudioBuffer holds undefined samples, which the lookahead would otherwise play.
    lookaheadRing.clear();

    typeId = 37;
    enabledParam.setNormalisedValue (1.0f, false, 0.0);

    createParameters();

    for (int k = 0; k < 2; ++k)
    {
        float minus100[historyPrefill], zeros[historyPrefill];
        std::fill (std::begin (minus100), std::end (minus100), -100.0f);
        std::fill (std::begin (zeros), std::end (zeros), 0.0f);

        for (auto* fifo : { &levelHistory[(size_t) k], &outputHistory[(size_t) k], &gainHistory[(size_t) k] })
            fifo->setSize (historySize);

        levelHistory[(size_t) k].push (minus100, historyPrefill);
        outputHistory[(size_t) k].push (minus100, historyPrefill);
        // Gains are kept in dB, so 0 stands for unity gain, while -100 is what historyDb gives for
        // silence. With 500 of 1000 places filled, each history starts half full.
        gainHistory[(size_t) k].push (zeros, historyPrefill);
    }

    // Has to follow createParameters, whose 22 parameters take indices 0 to 21; this one belongs
    // at mixParamIndex, 22.
    auto* mixAlias = addParam (new MidiParam (mixParam));
    mixAlias->setNormalisedValue (1.0f, false, 0.0);

    getParam (thresholdParam)->setPlainValue (-15.0f);
    curveNeedsUpdate = true;

    // Registering also makes this processor a listener of every parameter in the array.
    registerParameters();
}

// Threads are stopped in the body because the members are destroyed right after it.
CompressorProcessor::~CompressorProcessor()
{
    shutDownThreads();
}

// The order of the addParam calls must match ParamIndex, since parameters are fetched by that
// index. A parameter inserted here needs its enum entry at the same place, or every later index
// reads its neighbour.
void CompressorProcessor::createParameters()
{
    auto* pre = addParam (makeParam ("PreGain", 0.0f, 20.0f, "dB", 0.0f));
    pre->setDisplayName ("Pre");

    auto* threshold = addParam (makeParam ("Threshold", -48.0f, 0.0f, "dB", -15.0f));
    threshold->getValueObject()->setFullAndCurrentRange (-48.0f, 0.0f);

    // An amount from 0 to 1 that goes to the transfer curve as it is, not an x:1 figure.
    addParam (makeParam ("Ratio", 0.0f, 1.0f, {}, 0.5f));

    // The time becomes a one-pole coefficient: 1 ms at 48000 Hz gives exp (-1000 / 48000), about
    // 0.979, the share of the gap between envelope and level left after each sample.
    auto* attack = addParam (makeParam ("Attack", 0.01f, 400.0f, "ms", 1.0f));
    attack->setSkew (0.1f);

    auto* release = addParam (makeParam ("Release", 0.1f, 5000.0f, "ms", 10.0f));
    release->setSkew (0.1f);
    release->getValueObject()->setFullAndCurrentRange (0.1f, 5000.0f);

    addParam (makeParam ("Knee", 0.0f, 1.0f, {}, 0.5f));
    addParam (makeParam ("Lookahead", 0.0f, 10.0f, "ms", 0.0f));
    // Sets both the RMS length and the peak decay, 1 - 1 / window: 256 gives about 0.996 per
    // sample, and 1 drops the old peak at once. The upper limit matches the 1000 values prepare
    // reserves per window ring, so raise both together.
    addParam (makeParam ("Window", 1.0f, 1000.0f, "Samp", 256.0f));

    auto* post = addParam (makeParam ("PostGain", 0.0f, 24.0f, "dB", 0.0f));
    post->setDisplayName ("Post");

    auto* autoMakeup = addParam (makeSwitch ("AutoMakeup"));
    autoMakeup->setDisplayName ("Auto");

    auto* sidechain = addParam (makeSwitch ("Sidechain"));
    sidechain->setButtonHueShift (true);
    ParameterIcon ownInputIcon, sidechainIcon;
    ownInputIcon.path = sidechainIcons[0];
    sidechainIcon.path = sidechainIcons[1];
    sidechain->getValueObject()->setIcons (ownInputIcon, sidechainIcon);

    auto* midSide = addParam (makeParam ("Mid Side Mode", 0.0f, 4.0f, {}, 0.0f));
    midSide->getValueObject()->setIntegerOnly (true);
    midSide->setDefaultValue (0.0f, true);

    auto* link = addParam (makeParam ("Stereo Link", 0.0f, 100.0f, "%", 0.0f));
    link->setDefaultValue (0.0f, true);

    auto* autoRelease = addParam (makeSwitch ("AutoRelease"));
    autoRelease->setDisplayName ("Auto");
    autoRelease->getValueObject()->setColour ((int) autoReleaseColour);

    auto* feedback = addParam (makeSwitch ("Feedback Mode"));
    feedback->setDisplayName ("Feedback");
    feedback->getValueObject()->setColour ((int) feedbackColour);

    auto* usePeak = addParam (makeSwitch ("Use Peak"));
    usePeak->setDisplayName ("Peak");
    usePeak->getValueObject()->setColour ((int) usePeakColour);

    // The shaping stages stay off until the editor enables them.
    auto* softClipStage = addParam (makeParam ("Soft Clip", 0.0f, 100.0f, "%", 0.0f));
    softClipStage->setDefaultValue (0.0f, true);
    softClipStage->getValueObject()->setColour ((int) softClipColour);
    softClipStage->setEnabled (false);

    auto* saturation = addParam (makeParam ("Saturation", 0.0f, 100.0f, "%", 0.0f));
    saturation->setDefaultValue (0.0f, true);
    saturation->setEnabled (false);

    auto* tanhSaturation = addParam (makeParam ("TanH Saturation", 0.0f, 100.0f, "%", 0.0f));
    tanhSaturation->setDefaultValue (0.0f, true);
    tanhSaturation->setEnabled (false);

    // The detector filter's switch, cut-off and resonance. The switch is saved under a key of its
    // own: under the filter's "intPlugEnabled" it would overwrite the compressor's own switch in
    // the saved state.
    addParam (new MidiParam ("Detector Enabled", detectorFilter.enabledParam));
    addParam (new MidiParam (*detectorFilter.getParam (AutoFilterProcessor::freqIndex)));
    addParam (new MidiParam (*detectorFilter.getParam (AutoFilterProcessor::resIndex)));

    detectorFilter.loadDefaultPreset = false;

    // The detector filter is a plain filter: its LFO sweep stays off.
    if (auto* lfoAmount = detectorFilter.getParam (AutoFilterProcessor::lfoAmpIndex))
        static_cast<juce::AudioProcessorParameter*> (lfoAmount)->setValue (0.0f);
}

std::array<juce::Path, 2> CompressorProcessor::createSidechainIcons()
{
    const auto boxed = []
    {
        juce::Path p;
        // Two empty sub-paths mark opposite corners, stretching the bounds to 20 by 20. The arrow
        // alone would be only 5 wide.
        p.startNewSubPath (0.0f, 0.0f);
        p.startNewSubPath (20.0f, 20.0f);
        p.addArrow ({ 10.0f, 0.0f, 10.0f, 20.0f }, 1.0f, 5.0f, 4.0f);
        return p;
    };

    auto mainPair = boxed();
    auto fromSidechain = boxed();
    fromSidechain.addLineSegment ({ 22.0f, 0.0f, 22.0f, 6.0f }, 1.0f);
    fromSidechain.addArrow ({ 22.0f, 6.0f, 14.0f, 10.0f }, 1.0f, 5.0f, 4.0f);

    // createParameters relies on this order: index 0 is the processor's own input, index 1 the
    // sidechain.
    return { mainPair, fromSidechain };
}

//==============================================================================
void CompressorProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    // The embedded filter is not known to the host, so it gets the play head only through this
    // call.
    detectorFilter.setPlayHead (newPlayHead);
}

// Only the main buses are counted, and they need not match: 4 in with 2 out passes, mono does not.
// The sidechain bus has no say.
bool CompressorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return in >= 2 && in <= 4 && out >= 2 && out <= 4;
}

//==============================================================================
void CompressorProcessor::fitWorkBuffer (juce::AudioBuffer<float>& work, int numChannels, int numSamples)
{
    // A buffer that already fits is left alone. Otherwise the samples within the new size are
    // kept, added space is zeroed, and shrinking reuses the memory already held.
    if (work.getNumChannels() != numChannels || work.getNumSamples() != numSamples)
        work.setSize (numChannels, numSamples, true, true, true);
}

void CompressorProcessor::prepare (double sampleRate, int blockSize)
{
    const auto ringLength = (int) (sampleRate * 0.5);

    // Compared before rounding. At 44100 Hz a ring of 22050 samples matches, so a repeated prepare
    // keeps its contents; at 11025 Hz the half second is 5512.5, which no length equals, so the
    // ring is cleared each time.
    if ((double) lookaheadRing.getNumSamples() != sampleRate * 0.5)
    {
        if (lookaheadRing.getNumSamples() != ringLength || lookaheadRing.getNumChannels() != 2)
            lookaheadRing.setSize (2, juce::jmax (1, ringLength));

        if (! lookaheadRing.hasBeenCleared())
            lookaheadRing.clear();
    }

    // A lower rate shortens the ring and could leave the position past its end: 20000 in a new
    // ring of 11025 becomes 8975.
    lookaheadWritePos %= juce::jmax (1, lookaheadRing.getNumSamples());

    detectorFilter.prepareToPlay (sampleRate, blockSize);

    // Room for a four-channel bus (main pair and sidechain), so the first blocks do not allocate.
    const auto samples = juce::jmax (1, blockSize);

    for (auto* work : { &detectorBuffer, &midSideBuffer, &shapeBuffer })
    {
        if (work->getNumChannels() != 2 || work->getNumSamples() != samples)
        {
            work->setSize (4, samples);
            // Shrinks the buffer to two channels but keeps the four-channel allocation.
            work->setSize (2, samples, false, true, true);
        }
    }

    for (int k = 0; k < 2; ++k)
    {
        // Reserves capacity only; computeGainCurves sets the sizes, without allocating while
        // blocks stay within blockSize.
        gainCurve[(size_t) k].reserve ((size_t) samples);
        windowRing[(size_t) k].reserve (1000);
    }

    // Holds RMS, peak and release traces for two channels, one after another: a block of 512 needs
    // 6 x 512 = 3072 values.
    detectorRms.reserve ((size_t) (detectorWorkPerSample * samples));

    // Stored before the refresh, because the time coefficients and the lookahead length depend on
    // the rate.
    dspRate = sampleRate;
    refreshSettings (true);

    for (auto& gain : makeupGain)
        gain.reset ((int) std::floor (sampleRate * 0.5));

    windowSum = {};
    peakLevel = {};

    refreshLatency();
}

//==============================================================================
void CompressorProcessor::loadExtraState (juce::ValueTree state)
{
    // A missing key falls back to 0 or false. The audio side picks the values up when its next
    // block starts.
    compressorMode = (int) state.getProperty (compressorModeId, 0);
    midCompBy = (int) state.getProperty (midCompById, 0);
    sideCompBy = (int) state.getProperty (sideCompById, 0);
    useMidSideMode = (bool) state.getProperty (useMidSideModeId, false);
    curveNeedsUpdate = true;

    // This runs on the state thread: the host hears of a latency change from the message thread.
    latencyRefresher.request();
}

// A ValueTree is a handle to shared data, so properties set on this by-value copy reach the
// caller's tree.
void CompressorProcessor::saveExtraState (juce::ValueTree state)
{
    state.setProperty (compressorModeId, compressorMode.load(), nullptr);
    state.setProperty (midCompById, midCompBy.load(), nullptr);
    state.setProperty (sideCompById, sideCompBy.load(), nullptr);
    state.setProperty (useMidSideModeId, useMidSideMode.load(), nullptr);
}
