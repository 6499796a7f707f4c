/*
 * Splits audio into four bands and either hands them out through splitBands or weights them with
 * smoothed gains and sums them in place through process. Both routes do nothing until prepare has
 * run with a positive sample rate, and both use the same filter history per channel, so one
 * instance should serve one route at a time. updateParameters only sets gain targets; processSlice
 * moves the gains towards them. The displayed response is rebuilt from band responses cached in
 * prepare whenever the applied gains have changed.
 */
#include "effects/MultiBandEQProcessor.h"


#include "core/SharedConstants.h"
#include "effects/dsp/MelScale.h"

#include <cmath>

namespace
{
// A band starts at 0 dB, which getBandTargetGain turns into a factor of 1, so a new instance
// leaves the band levels alone.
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
    // The four gains must stay next to each other in band order, because getBandTargetGain finds
    // them at lowGainIndex + band.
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

void MultiBandEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

//==============================================================================
void MultiBandEQProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    prepared = sampleRate > 0.0;
    sliceLength = juce::jmax (1, blockSize);

    // Must come before the loop over the curve points, which asks the crossover for its responses.
    crossover.setup (sampleRate, crossovers);

    for (auto& state : channelStates)
        state.reset();

    // The band responses depend on the sample rate but not on the gains, so they are worked out
    // once here and a gain change only needs a weighted sum. Frequencies are passed as a fraction
    // of the sample rate and capped just below half of it: at 32 kHz, points above 15968 Hz all
    // use that value.
    for (int p = 0; p < numCurvePoints; ++p)
    {
        const auto f = prepared ? juce::jmin (responsePointFrequency (p), 0.499 * sampleRate) / sampleRate : 0.0;

        for (int k = 0; k < numBands; ++k)
            pointResponses[(size_t) p][(size_t) k] = crossover.bandResponse (k, f);
    }

    const auto rampLength = (int) std::floor (gainRampSeconds * sampleRate);

    for (size_t k = 0; k < gains.size(); ++k)
    {
        // The ramp length is set first, then the gain jumps straight to its parameter, so playback
        // does not start with a fade.
        gains[k].reset (rampLength);
        gains[k].setCurrentAndTargetValue (getBandTargetGain ((int) k));
    }

    computeResponseCurve (currentGains());

    analyserMidi.ensureSize (2048);
    analyser.prepareToPlay (sampleRate, blockSize);
}

// Converts a band's decibel setting to a linear factor: -6 dB gives about 0.5, and -80 dB gives
// 0.0001 rather than silence. A parameter that cannot be found counts as unity gain.
float MultiBandEQProcessor::getBandTargetGain (int band) const noexcept
{
    auto* param = getParam (lowGainIndex + band);

    if (param == nullptr || param->getValueObject() == nullptr)
        return 1.0f;

    const auto db = param->getPlainValue();
    return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
}

MultiBandEQProcessor::BandGains MultiBandEQProcessor::currentGains() const noexcept
{
    BandGains result {};

    for (size_t k = 0; k < gains.size(); ++k)
        result[k] = gains[k].getCurrentValue();

    return result;
}

// Sets targets only. The gains themselves move in processSlice, so a change is spread over the
// ramp instead of being heard as a jump.
void MultiBandEQProcessor::updateParameters()
{
    for (size_t k = 0; k < gains.size(); ++k)
        gains[k].setTargetValue (getBandTargetGain ((int) k));
}

//==============================================================================
void MultiBandEQProcessor::splitBands (int channel, const float* input, float* const* bandOutputs, int numSamples) noexcept
{
    // On this early return the outputs are not written, so they keep what they held before.
    if (! prepared || channel < 0 || channel > 1 || numSamples <= 0)
        return;

    auto& state = channelStates[(size_t) channel];
    Crossover::Bands bands {};

    for (int i = 0; i < numSamples; ++i)
    {
        crossover.process ((double) input[i], bands, state);

        // A null output skips the copy for that band; the filters still run over every sample,
        // which keeps their history continuous.
        for (size_t k = 0; k < bands.size(); ++k)
            if (bandOutputs[k] != nullptr)
                bandOutputs[k][i] = (float) bands[k];
    }

    state.flushTinyHistory();
}

void MultiBandEQProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || channels == 0 || ! prepared)
        return;

    for (int start = 0; start < n; start += sliceLength)
    {
        const auto length = juce::jmin (sliceLength, n - start);
        // The equaliser runs first, so the analyser is given the signal with the band gains
        // already applied.
        processSlice (buffer, start, length, channels);

        // A view on the slice: refers to the buffer's memory, allocates nothing.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, start, length);
        analyser.processBlock (view, analyserMidi);
        analyserMidi.clear();
    }

    const auto applied = currentGains();

    // Compared with the gains the curve was last computed from, so it follows a ramp block by
    // block and costs nothing once the gains have settled.
    if (applied != curveGains)
        computeResponseCurve (applied);
}

void MultiBandEQProcessor::processSlice (juce::AudioBuffer<float>& buffer, int start, int n, int numChannels) noexcept
{
    // Each band's gain moves in a straight line from its value at the start of the slice to its
    // value at the end.
    std::array<double, numBands> startGain {}, step {};

    for (size_t k = 0; k < gains.size(); ++k)
    {
        startGain[k] = gains[k].getCurrentValue();
        // skip advances the smoother by n samples and returns the value reached. It is called once
        // per slice, before the channel loop, so both channels get the same ramp. From 1 to 0.5
        // over 100 samples the step is -0.005: the last sample uses 0.505 and the next slice
        // starts at 0.5.
        step[k] = ((double) gains[k].skip (n) - startGain[k]) / n;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c, start);
        auto& state = channelStates[(size_t) c];
        Crossover::Bands bands {};

        for (int i = 0; i < n; ++i)
        {
            crossover.process ((double) samples[i], bands, state);

            double sum = 0.0;

            for (size_t k = 0; k < bands.size(); ++k)
                sum += bands[k] * (startGain[k] + step[k] * i);

            samples[i] = (float) sum;
        }

        state.flushTinyHistory();
    }
}

//==============================================================================
double MultiBandEQProcessor::responsePointFrequency (int point) noexcept
{
    return Dsp::melStepFrequency ((double) point, (double) numCurvePoints);
}

void MultiBandEQProcessor::computeResponseCurve (const BandGains& bandGains) noexcept
{
    curveGains = bandGains;

    for (size_t p = 0; p < responseCurve.size(); ++p)
    {
        Dsp::complex_t sum;

        // The bands are summed as complex numbers and the magnitude is taken afterwards, because
        // their phases differ: responses of 0.5 and -0.5 cancel to 0, while adding their
        // magnitudes would show 1.
        for (size_t k = 0; k < bandGains.size(); ++k)
            sum += (double) bandGains[k] * pointResponses[p][k];

        // Each point is stored atomically on its own, so a reader on another thread may see old
        // and new points side by side during an update.
        responseCurve[p].store (prepared ? (float) std::abs (sum) : 0.0f, std::memory_order_relaxed);
    }
}
