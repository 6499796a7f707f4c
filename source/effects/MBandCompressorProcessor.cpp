#include "effects/MBandCompressorProcessor.h"

#include <iterator>

namespace
{
const char* const bandPrefixes[] = { "Lo", "Mid", "Hi" };

/** The compressor parameters each band re-exposes, in the band's order, with the names they show. */
const struct
{
    int source;
    const char* name;
} bandControls[] = {
    { CompressorProcessor::thresholdParam, "Threshold" }, { CompressorProcessor::ratioParam, "Ratio" },
    { CompressorProcessor::attackParam, "Attack" },       { CompressorProcessor::releaseParam, "Release" },
    { CompressorProcessor::lookaheadParam, "Lookahead" }, { CompressorProcessor::windowParam, "Window" },
    { CompressorProcessor::postGainParam, "Gain" },       { CompressorProcessor::kneeParam, "Knee" },
};

static_assert (std::size (bandControls) == MBandCompressorProcessor::paramsPerBand);

/** An alias of the source, saved and shown under the given name. */
MidiParam* alias (const juce::String& shownName, MidiParam& source)
{
    auto* p = new MidiParam (shownName, source);
    p->setDisplayName (shownName);
    return p;
}
} // namespace

MBandCompressorProcessor::MBandCompressorProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    for (auto* inner : std::initializer_list<InternalPlugin*> { &hiBand, &midBand, &loBand, &splitter })
        inner->loadDefaultPreset = false;

    typeId = 3;

    // The three mix entries are one value: the splitter's "Mix".
    for (auto* prefix : bandPrefixes)
        addParam (alias (juce::String (prefix) + " Mix", *splitter.getParam (MultiBandEQProcessor::mixIndex)));

    for (int band = lo; band < numBands; ++band)
        for (const auto& control : bandControls)
            addParam (alias (juce::String (bandPrefixes[band]) + " " + control.name,
                             *getBandCompressor (band).getParam (control.source)));

    registerParameters();
}

MBandCompressorProcessor::~MBandCompressorProcessor()
{
    shutDownThreads();
}

CompressorProcessor& MBandCompressorProcessor::getBandCompressor (int band) noexcept
{
    switch (band)
    {
        case lo:  return loBand;
        case mid: return midBand;
        default:  return hiBand;
    }
}

juce::Component* MBandCompressorProcessor::createEffectEditor()
{
    // The multiband compressor's editor lives with the effect editors; until it is there the
    // effect offers none.
    return nullptr;
}

void MBandCompressorProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);

    for (auto* inner : std::initializer_list<InternalPlugin*> { &hiBand, &midBand, &loBand, &splitter })
        inner->setPlayHead (newPlayHead);
}

void MBandCompressorProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // Each buffer holds two slices: A the band being compressed and the splitter's second mid
    // band; B the compressed sum and the uncompressed sum.
    sliceLength = juce::jmax (1, blockSize);
    bandBufferA.setSize (2, 2 * sliceLength);
    bandBufferB.setSize (2, 2 * sliceLength);
    bandBufferA.clear();
    bandBufferB.clear();

    hiBand.prepareToPlay (sampleRate, blockSize);
    midBand.prepareToPlay (sampleRate, blockSize);
    loBand.prepareToPlay (sampleRate, blockSize);
    splitter.prepareToPlay (sampleRate, blockSize);

    lastMix = getParam (loMixIndex)->getNormalisedValue();
}

void MBandCompressorProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    if (n == 0 || sliceLength == 0 || buffer.getNumChannels() == 0)
        return;

    for (int start = 0; start < n; start += sliceLength)
        processSlice (buffer, start, juce::jmin (sliceLength, n - start));
}

void MBandCompressorProcessor::extractBand (int band, const juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    const auto lastChannel = buffer.getNumChannels() - 1;

    for (int c = 0; c < 2; ++c)
    {
        const auto* input = buffer.getReadPointer (juce::jmin (c, lastChannel), start);
        auto* target = bandBufferA.getWritePointer (c);

        juce::FloatVectorOperations::copy (target, input, n);

        switch (band)
        {
            case lo:
                splitter.filterBand (0, c, target, n);
                break;

            case mid:
            {
                auto* second = bandBufferA.getWritePointer (c, sliceLength);
                juce::FloatVectorOperations::copy (second, input, n);
                splitter.filterBand (1, c, target, n);
                splitter.filterBand (2, c, second, n);
                juce::FloatVectorOperations::add (target, second, n);
                break;
            }

            default:
                splitter.filterBand (3, c, target, n);
                break;
        }
    }
}

void MBandCompressorProcessor::processSlice (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    float* bandChannels[] = { bandBufferA.getWritePointer (0), bandBufferA.getWritePointer (1) };
    float* wet[] = { bandBufferB.getWritePointer (0), bandBufferB.getWritePointer (1) };
    float* dry[] = { bandBufferB.getWritePointer (0, sliceLength), bandBufferB.getWritePointer (1, sliceLength) };

    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::clear (wet[c], n);
        juce::FloatVectorOperations::clear (dry[c], n);
    }

    for (int band = lo; band < numBands; ++band)
    {
        extractBand (band, buffer, start, n);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (dry[c], bandChannels[c], n);

        // A view on the first slice: refers to the buffer's memory, allocates nothing.
        juce::AudioBuffer<float> bandView (bandChannels, 2, n);
        getBandCompressor (band).processBlock (bandView, noMidi);
        noMidi.clear();

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (wet[c], bandChannels[c], n);
    }

    const auto mix = getParam (loMixIndex)->getNormalisedValue();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        auto* out = buffer.getWritePointer (c, start);

        if (juce::approximatelyEqual (lastMix, mix))
        {
            juce::FloatVectorOperations::copyWithMultiply (out, wet[c], mix, n);
            juce::FloatVectorOperations::addWithMultiply (out, dry[c], 1.0f - mix, n);
        }
        else
        {
            const auto step = (mix - lastMix) / (float) n;

            for (int i = 0; i < n; ++i)
            {
                const auto m = lastMix + step * (float) (i + 1);
                out[i] = wet[c][i] * m + dry[c][i] * (1.0f - m);
            }
        }
    }

    lastMix = mix;
}
