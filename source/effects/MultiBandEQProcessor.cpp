#include "effects/MultiBandEQProcessor.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"

#include <cmath>

namespace
{
MidiParam* makeBandGain (const juce::String& name)
{
    auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setRange (-80.0f, 6.0f);
    p->setSkewForCentre (0.0f);
    p->setUnits ("dB");
    p->setDefaultValue (0.0f, false);
    p->setPlainValue (0.0f);
    return p;
}

MidiParam* makeCrossoverDisplay (const juce::String& name, float value)
{
    auto* p = new MidiParam (name, melSpectrumRange);
    p->setRange (20.0f, 20000.0f);
    p->setSkew (0.3f);
    p->setUnits ("Hz");
    p->setPlainValue (value);
    return p;
}
} // namespace

MultiBandEQProcessor::MultiBandEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser.loadDefaultPreset = false;

    for (auto& gain : gains)
        gain.setCurrentAndTargetValue (1.0f);

    typeId = 5;

    addParam (new MidiParam (mixParam));
    addParam (makeBandGain ("Low"));
    addParam (makeBandGain ("Mid"));
    addParam (makeBandGain ("Mid Hi"));
    addParam (makeBandGain ("Hi"));
    // Saved and shown; the split itself keeps its fixed crossovers.
    addParam (makeCrossoverDisplay ("Freq Lo", 200.0f));
    addParam (makeCrossoverDisplay ("Freq Hi", 8000.0f));

    loadDefaultPreset = false;

    // Registering also makes this processor a listener of every parameter in the array.
    registerParameters();
}

MultiBandEQProcessor::~MultiBandEQProcessor()
{
    shutDownThreads();
}

juce::Component* MultiBandEQProcessor::createEffectEditor()
{
    // The equaliser's editor lives with the effect editors; until it is there it offers none.
    return nullptr;
}

void MultiBandEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

//==============================================================================
void MultiBandEQProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        auto lowPass = Coefficients::makeLowPass (sampleRate, crossovers[i], filterQ);
        auto highPass = Coefficients::makeHighPass (sampleRate, crossovers[i], filterQ);

        auto& below = bands[i];
        auto& above = bands[i + 1];

        for (int ch = 0; ch < 2; ++ch)
        {
            below.first[(size_t) ch] = Filter (lowPass);
            above.second[(size_t) ch] = Filter (highPass);
        }

        below.hasFirst = true;
        above.hasSecond = true;
    }

    prepared = true;

    const auto rampLength = (int) std::floor (0.01 * sampleRate);

    for (size_t k = 0; k < gains.size(); ++k)
    {
        gains[k].reset (rampLength);
        gains[k].setCurrentAndTargetValue (getBandTargetGain ((int) k));
    }

    computeResponseCurve();

    inputCopy.setSize (2, juce::jmax (1, blockSize));
    bandSum.setSize (2, juce::jmax (1, blockSize));
    analyser.prepareToPlay (sampleRate, blockSize);
}

float MultiBandEQProcessor::getBandTargetGain (int band) const noexcept
{
    auto* param = getParam (lowGainIndex + band);

    if (param == nullptr || param->getValueObject() == nullptr)
        return 1.0f;

    const auto db = param->getPlainValue();
    return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
}

void MultiBandEQProcessor::runFilter (Filter& filter, float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    filter.snapToZero();
}

void MultiBandEQProcessor::filterBand (int band, int channel, float* samples, int numSamples) noexcept
{
    if (! prepared || band < 0 || band >= numBands || channel < 0 || channel > 1 || numSamples <= 0)
        return;

    auto& b = bands[(size_t) band];

    if (b.hasFirst)
        runFilter (b.first[(size_t) channel], samples, numSamples);

    if (b.hasSecond)
        runFilter (b.second[(size_t) channel], samples, numSamples);
}

void MultiBandEQProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();

    if (n == 0 || ! prepared)
        return;

    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (inputCopy.getNumSamples() != n)
    {
        inputCopy.setSize (2, n, false, false, true);
        bandSum.setSize (2, n, false, false, true);
    }

    std::array<float, numBands> startGain {}, endGain {};
    bool targetChanged = false;

    for (size_t k = 0; k < gains.size(); ++k)
    {
        const auto target = getBandTargetGain ((int) k);

        if (! juce::approximatelyEqual (target, gains[k].getTargetValue()))
        {
            gains[k].setTargetValue (target);
            targetChanged = true;
        }

        startGain[k] = gains[k].getCurrentValue();
        endGain[k] = gains[k].skip (n);
    }

    if (targetChanged)
        computeResponseCurve();

    bandSum.clear();

    for (int k = 0; k < numBands; ++k)
    {
        for (int c = 0; c < channels; ++c)
        {
            inputCopy.copyFrom (c, 0, buffer, c, 0, n);
            filterBand (k, c, inputCopy.getWritePointer (c), n);

            const auto g0 = startGain[(size_t) k], g1 = endGain[(size_t) k];

            if (juce::approximatelyEqual (g0, g1))
                bandSum.addFrom (c, 0, inputCopy, c, 0, n, g0);
            else
                bandSum.addFromWithRamp (c, 0, inputCopy.getReadPointer (c), n, g0, g1);
        }
    }

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, bandSum, c, 0, n);

    analyser.processBlock (buffer, midi);
}

//==============================================================================
double MultiBandEQProcessor::responsePointFrequency (int point) noexcept
{
    return 700.0 * (std::pow (10.0, ((double) point / (double) numCurvePoints * 3785.165 + 31.748415) / 2595.0) - 1.0);
}

void MultiBandEQProcessor::computeResponseCurve() noexcept
{
    auto rate = shared->getSampleRate();

    if (rate <= 0.0)
        rate = getSampleRate();

    for (int p = 0; p < numCurvePoints; ++p)
    {
        float sum = 0.0f;

        if (rate > 0.0 && prepared)
        {
            const auto f = juce::jmin (responsePointFrequency (p), 0.499 * rate);

            for (size_t k = 0; k < bands.size(); ++k)
            {
                const auto& b = bands[k];
                double magnitude = 0.0;

                if (b.hasFirst)
                    magnitude += b.first[0].coefficients->getMagnitudeForFrequency (f, rate);

                if (b.hasSecond)
                    magnitude += b.second[0].coefficients->getMagnitudeForFrequency (f, rate);

                sum += (float) (magnitude * (double) gains[k].getCurrentValue() * 0.25);
            }
        }

        responseCurve[(size_t) p].store (sum, std::memory_order_relaxed);
    }
}
