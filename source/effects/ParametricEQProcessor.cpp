/*
 * Runs the input in place through four embedded dynamic filters in series, blends each one's
 * output with its input, and hands the result to a single analyser. The constructor builds two
 * matching sets of designs from one type table: those inside the bands filter audio, while the
 * display set serves getMagnitudeResponse without touching the filters in use. prepare sizes the
 * dry copy and the mix curve that runBand needs, and must therefore come before process. Saving
 * and loading pair each band with its settings through a numbered child tree.
 */
#include "effects/ParametricEQProcessor.h"

#include "effects/EffectParameters.h"
#include "effects/dsp/FilterCatalogue.h"

#include <cmath>

namespace
{
namespace Cat = Dsp::Catalogue;

// Indexed by band, for both the audio and the display designs, so the drawn curve and the sound
// use the same shapes.
constexpr int bandTypes[ParametricEQProcessor::numBands] = { Cat::lowShelf, Cat::bandShelf, Cat::bandShelf, Cat::highShelf };
constexpr int shelfOrder = 2;

/** A design at its declared defaults, second order, level (0 dB). */
std::unique_ptr<Dsp::Filter> levelShelf (std::unique_ptr<Dsp::Filter> design)
{
    // The defaults go in first because setParams replaces the whole set; order and gain then
    // override two of them.
    design->setParams (design->getDefaultParams());
    design->setParamById (Dsp::idOrder, shelfOrder);
    design->setParamById (Dsp::idGain, 0.0);
    return design;
}

juce::String bandStateType (int band)
{
    // Saving and loading both use this name ("Band0" to "Band3"), so changing it would cut
    // existing states off from their bands.
    return "Band" + juce::String (band);
}

float bandMix (const DynFilterProcessor& band) noexcept
{
    const auto* p = band.getParam (DynFilterProcessor::mixIndex);
    const auto mix = p != nullptr ? p->getNormalisedValue() : 1.0f;
    // jlimit would pass NaN on, hence the finite test first. Anything unusable counts as full mix,
    // for the audio and the response curve alike.
    return std::isfinite (mix) ? juce::jlimit (0.0f, 1.0f, mix) : 1.0f;
}
} // namespace

ParametricEQProcessor::ParametricEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser = std::make_unique<FFTProcessor>();
    analyser->loadDefaultPreset = false;

    for (int b = 0; b < numBands; ++b)
    {
        auto band = std::make_unique<DynFilterProcessor>();
        band->loadDefaultPreset = false;
        band->analyserEnabled = false;   // the equaliser analyses once, after every band
        band->setFilter (levelShelf (Cat::createAudioDesign (Cat::butterworth, bandTypes[b], transitionSamples)));
        band->designFamily = Cat::butterworth;
        band->designType = bandTypes[b];
        band->configureShapeParam();

        // A fresh band passes its input unchanged: full mix, 0 dB, at the foot of its range.
        band->getParam (DynFilterProcessor::mixIndex)->setNormalisedValue (1.0f, false, 0.0);
        band->getParam (DynFilterProcessor::freqIndex)->setPlainValue (0.01f);
        band->getParam (DynFilterProcessor::gainIndex)->setPlainValue (0.0f);
        band->reset();

        displays[(size_t) b] = levelShelf (Cat::createDisplayDesign (Cat::butterworth, bandTypes[b]));
        bands[(size_t) b] = std::move (band);
    }

    // The id the factory makes it for: a slot compares it with the description the user chose.
    typeId = 6;
    enabledParam.getValueObject()->setValue (1.0f);

    // Runs after the bands exist, as each alias refers to a band's own parameter. Band 2 with i =
    // 1 gives "p7", its "Freq". The scheme relies on Mix, Freq and Gain being the first three
    // parameters of a band.
    for (int b = 0; b < numBands; ++b)
        for (int i = 0; i < paramsPerBand; ++i)
            addRenamedAliasParameter (*this, "p" + juce::String (b * paramsPerBand + i), *bands[(size_t) b]->getParam (i));

    loadDefaultPreset = false;
    registerParameters();
}

ParametricEQProcessor::~ParametricEQProcessor()
{
    shutDownThreads();
}

void ParametricEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // The bands run their full audio callback, which needs a play head.
    InternalPlugin::setPlayHead (newPlayHead);

    for (auto& band : bands)
        band->setPlayHead (newPlayHead);

    analyser->setPlayHead (newPlayHead);
}

//==============================================================================
void ParametricEQProcessor::prepare (double sampleRate, int blockSize)
{
    analyser->prepareToPlay (sampleRate, blockSize);

    for (auto& band : bands)
        band->prepareToPlay (sampleRate, blockSize);

    for (size_t b = 0; b < bands.size(); ++b)
    {
        // reset sets the ramp length, 480 samples at 48 kHz. Setting current and target together
        // then makes playback start at the stored mix instead of gliding to it.
        mixes[b].reset (sampleRate, mixRampSeconds);
        mixes[b].setCurrentAndTargetValue (bandMix (*bands[b]));
    }

    bandInput.setSize (2, juce::jmax (1, blockSize), false, true, false);
    mixCurve.setSize (1, juce::jmax (1, blockSize), false, true, false);
    // Reserves room up front, so that events added during a block need not allocate on the audio
    // thread.
    bandMidi.ensureSize (2048);
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
}

void ParametricEQProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    // The dry copy and the mix curve hold only the prepared size, so a longer block is left as it
    // came.
    if (n == 0 || channels == 0 || n > bandInput.getNumSamples())
        return;

    // A view: refers to the buffer's memory, allocates nothing.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);

    for (int b = 0; b < numBands; ++b)
        runBand (b, view);

    // The bands and the analyser get this private MIDI buffer, not the host's. It is cleared after
    // each call so that nothing one of them adds reaches the next.
    analyser->processBlock (view, bandMidi);
    bandMidi.clear();
}

void ParametricEQProcessor::runBand (int b, juce::AudioBuffer<float>& view)
{
    auto& band = *bands[(size_t) b];
    auto& mix = mixes[(size_t) b];
    mix.setTargetValue (bandMix (band));

    // The exact comparison works because a finished linear ramp lands on its target value itself.
    // At full mix the dry copy and the blend would only cost time.
    if (! mix.isSmoothing() && mix.getCurrentValue() == 1.0f)
    {
        band.processBlock (view, bandMidi);
        bandMidi.clear();
        return;
    }

    const auto n = view.getNumSamples();

    for (int c = 0; c < view.getNumChannels(); ++c)
        bandInput.copyFrom (c, 0, view, c, 0, n);

    // The band runs even at a mix of 0, so its filter memory is up to date when the mix rises
    // again.
    band.processBlock (view, bandMidi);
    bandMidi.clear();

    // The same mix sequence for every channel.
    auto* curve = mixCurve.getWritePointer (0);

    // getNextValue advances the ramp, so calling it per channel would give the second channel a
    // later part of the glide.
    for (int i = 0; i < n; ++i)
        curve[i] = mix.getNextValue();

    for (int c = 0; c < view.getNumChannels(); ++c)
    {
        auto* out = view.getWritePointer (c);
        const auto* in = bandInput.getReadPointer (c);

        for (int i = 0; i < n; ++i)
            out[i] = in[i] + curve[i] * (out[i] - in[i]);
    }
}

//==============================================================================
double ParametricEQProcessor::getMagnitudeResponse (double x)
{
    // Filters in series multiply their responses, so the neutral start is 1.
    double product = 1.0;

    for (size_t b = 0; b < bands.size(); ++b)
    {
        auto& band = *bands[b];

        if (band.enabledParam.getPlainValue() == 0.0f)
            continue;

        auto& display = *displays[b];
        const auto rate = band.getPreparedRate();
        // Before the first prepare there is no usable rate, so 44100 stands in and the curve can
        // still be drawn.
        display.setParam (0, rate > 0.0 ? rate : 44100.0);
        band.applyParametersTo (display);

        const auto mix = (double) bandMix (band);
        // The blend is done on the complex response, before taking the magnitude, to match what
        // runBand does to the samples: a response of -1 at mix 0.5 cancels to 0, where mixing
        // magnitudes would give 1. Halving x turns a fraction of the Nyquist frequency into one of
        // the sample rate.
        product *= std::abs ((1.0 - mix) + mix * display.response (x / 2.0));
    }

    return std::isnan (product) ? 0.0 : product;
}

//==============================================================================
void ParametricEQProcessor::saveExtraState (juce::ValueTree state)
{
    for (int b = 0; b < numBands; ++b)
    {
        // All bands are of the same class, so the numbered holder around each state is what tells
        // them apart.
        juce::ValueTree holder (bandStateType (b));
        auto& band = *bands[(size_t) b];
        band.copyStateUnderLock (holder);
        // Comes after the copy, since it works on the band's state that was just placed as the
        // holder's first child.
        copySharedValuesIntoNestedState (*this, state, band, holder.getChild (0));
        state.appendChild (holder, nullptr);
    }
}

void ParametricEQProcessor::loadExtraParameterValues (const juce::ValueTree& state)
{
    for (int b = 0; b < numBands; ++b)
    {
        // A missing child yields an invalid tree, and so does its getChild (0); that band then
        // keeps its present values.
        const auto nested = state.getChildWithName (bandStateType (b)).getChild (0);

        if (nested.isValid())
            bands[(size_t) b]->applyParameterValues (nested);
    }
}
