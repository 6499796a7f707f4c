/*
 * Splits stereo input into bands, compresses three of them separately and blends the compressed
 * sum with the untouched sum. The constructor publishes the splitter's mix and each band's
 * controls as aliases, in the order the index enum expects. process cuts the host block into
 * slices that fit the scratch buffers; for each slice, splitInput fills the bands, the dry sum is
 * taken, and the compressors then overwrite the bands in place. The mix target is read once per
 * block and glides over the first slice that follows a change.
 */
#include "effects/MBandCompressorProcessor.h"


#include <iterator>

namespace
{
// In the order of the Band enum, which indexes this array.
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

// The parameter layout reserves paramsPerBand places for each band, so a control added to the
// table must be matched in the enum.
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

    // A control sits at firstBandIndex + band x paramsPerBand + its place in the table: "Mid
    // Ratio" is 3 + 8 + 1 = 12. Reordering either loop or the table would move parameters to other
    // indices.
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
        // Values other than lo and mid, even ones out of range, end up at the high band.
        default:  return hiBand;
    }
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

    // bandBufferA holds the splitter's four bands, one slice each (the second mid band is added
    // into the first); bandBufferB the compressed sum and the uncompressed sum.
    sliceLength = juce::jmax (1, blockSize);
    // With blocks of 512 samples a channel holds 4 x 512 = 2048 samples, and the splitter's band 3
    // starts at 1536.
    bandBufferA.setSize (2, MultiBandEQProcessor::numBands * sliceLength);
    bandBufferB.setSize (2, 2 * sliceLength);
    bandBufferA.clear();
    bandBufferB.clear();

    hiBand.prepareToPlay (sampleRate, blockSize);
    midBand.prepareToPlay (sampleRate, blockSize);
    loBand.prepareToPlay (sampleRate, blockSize);
    splitter.prepareToPlay (sampleRate, blockSize);

    targetMix = getParam (loMixIndex)->getNormalisedValue();
    // Starting with both values equal means the first slice has no mix ramp.
    lastMix = targetMix;
}

void MBandCompressorProcessor::updateParameters()
{
    targetMix = getParam (loMixIndex)->getNormalisedValue();
}

void MBandCompressorProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    // sliceLength is 0 until prepare has run; without this check the loop below would never
    // advance.
    if (n == 0 || sliceLength == 0 || buffer.getNumChannels() == 0)
        return;

    // A host block longer than prepared is still handled: 1200 samples with slices of 512 run as
    // 512, 512 and 176.
    for (int start = 0; start < n; start += sliceLength)
        processSlice (buffer, start, juce::jmin (sliceLength, n - start));
}

// Start of one splitter band in bandBufferA. The spacing is the full sliceLength even when a slice
// is shorter, so bands keep their places.
float* MBandCompressorProcessor::bandSlice (int splitterBand, int channel) noexcept
{
    return bandBufferA.getWritePointer (channel, splitterBand * sliceLength);
}

void MBandCompressorProcessor::splitInput (const juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    const auto lastChannel = buffer.getNumChannels() - 1;

    for (int c = 0; c < 2; ++c)
    {
        float* outputs[MultiBandEQProcessor::numBands];

        for (int k = 0; k < MultiBandEQProcessor::numBands; ++k)
            outputs[k] = bandSlice (k, c);

        // A mono buffer feeds its one channel to both sides, so the compressors still get two
        // channels. Each side passes its own channel number because the splitter keeps separate
        // filter history for each.
        splitter.splitBands (c, buffer.getReadPointer (juce::jmin (c, lastChannel), start), outputs, n);

        // Mid is the splitter's bands 1 and 2 together.
        juce::FloatVectorOperations::add (outputs[1], outputs[2], n);
    }
}

void MBandCompressorProcessor::processSlice (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    float* wet[] = { bandBufferB.getWritePointer (0), bandBufferB.getWritePointer (1) };
    float* dry[] = { bandBufferB.getWritePointer (0, sliceLength), bandBufferB.getWritePointer (1, sliceLength) };

    // Where each compressor's band lies among the splitter's bands.
    constexpr int splitterBands[numBands] = { 0, 1, 3 };

    splitInput (buffer, start, n);

    // The dry sum has to be taken before the compressors run, since they overwrite the band slices
    // it is made from.
    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::clear (wet[c], n);
        juce::FloatVectorOperations::clear (dry[c], n);

        for (auto k : splitterBands)
            juce::FloatVectorOperations::add (dry[c], bandSlice (k, c), n);
    }

    for (int band = lo; band < numBands; ++band)
    {
        float* bandChannels[] = { bandSlice (splitterBands[band], 0), bandSlice (splitterBands[band], 1) };

        // A view on the band's slice: refers to the buffer's memory, allocates nothing.
        juce::AudioBuffer<float> bandView (bandChannels, 2, n);
        getBandCompressor (band).processBlock (bandView, noMidi);
        // Emptied after each compressor so that nothing one of them may leave there reaches the
        // next.
        noMidi.clear();

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (wet[c], bandChannels[c], n);
    }

    const auto mix = targetMix;
    // A mono buffer receives only the left result, and channels beyond the second are not written.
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
                // Counting from i + 1 makes the last sample land on the target: from 0 to 1 over 4
                // samples the mix is 0.25, 0.5, 0.75, 1.
                const auto m = lastMix + step * (float) (i + 1);
                out[i] = wet[c][i] * m + dry[c][i] * (1.0f - m);
            }
        }
    }

    // Updated after the channel loop so both channels follow the same ramp; later slices of the
    // block then find equal values and use the constant mix.
    lastMix = mix;
}
