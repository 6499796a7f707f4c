/*
 * Measures the input's level with an embedded follower and lets it move an embedded filter, whose
 * output replaces the block. Only the five amounts are created here; the other parameters are
 * aliases. Mix, resonance and the two LFO targets are modulated through their parameters, the
 * cutoff through a separate input of the filter. updateParameters applies a mode change to the
 * envelope on the audio thread, while the display waits for modeDisplay to call showMode.
 * configureShapes runs at construction and again after each load.
 */
#include "effects/SkewboxProcessor.h"

#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

/** The five modulation amounts: -100..100 %, the default (0.5) the middle, no modulation. */
const EffectParameterRow amountTable[] = {
    { "Mix Mod",     -100.0f, 100.0f, "%", Row::unset, Row::unset, 0.75f, 0.5f },
    { "Freq Mod",    -100.0f, 100.0f, "%", Row::unset, Row::unset, 0.75f, 0.5f },
    { "Res Mod",     -100.0f, 100.0f, "%", Row::unset, Row::unset, 0.5f,  0.5f },
    { "LFO F Mod",   -100.0f, 100.0f, "%", Row::unset, Row::unset, 0.5f,  0.5f },
    { "LFO Amp Mod", -100.0f, 100.0f, "%", Row::unset, Row::unset, 0.5f,  0.5f },
};

/** Which amount modulates which target, in the order the modulation is applied. */
struct ModulationRoute
{
    int amount, target;
};

// "Freq Mod" has no route, since process hands the cutoff offset to the filter directly.
constexpr ModulationRoute routes[] = {
    { SkewboxProcessor::mixModIndex,     SkewboxProcessor::mixIndex },
    { SkewboxProcessor::resModIndex,     SkewboxProcessor::resIndex },
    { SkewboxProcessor::lfoFreqModIndex, SkewboxProcessor::lfoFreqIndex },
    { SkewboxProcessor::lfoAmpModIndex,  SkewboxProcessor::lfoAmpIndex },
};

constexpr float baseFrequencySkew = 0.2f;
constexpr float smallestCutoffOffset = 1.0e-5f;
} // namespace

SkewboxProcessor::SkewboxProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    follower.loadDefaultPreset = false;
    follower.enabledParam.setPlainValue (1.0f);
    autoFilter.loadDefaultPreset = false;
    autoFilter.enabledParam.setPlainValue (1.0f);

    typeId = 20;
    enabledParam.setPlainValue (0.0f);

    // The effect's mix, the filter's mix and every alias of either are one value.
    mixParam.linkTo (autoFilter.getParam (AutoFilterProcessor::mixIndex), true);

    addAliasParameter (*this, mixParam);
    mixParam.setNormalisedValue (1.0f, false, 0.0);

    // Both ParamIndex enums have to list these parameters in the same order, from mode to release
    // slope, because the position alone decides which index an alias gets.
    for (int index = EnvFollowerProcessor::modeIndex; index <= EnvFollowerProcessor::releaseSlopeIndex; ++index)
        addAliasParameter (*this, *follower.getParam (index));

    for (const auto& row : amountTable)
        addParam (makeEffectParameter (row));

    addRenamedAliasParameter (*this, "Base", *autoFilter.getParam (AutoFilterProcessor::freqIndex), "Freq");
    addAliasParameter (*this, *autoFilter.getParam (AutoFilterProcessor::resIndex));
    addRenamedAliasParameter (*this, "Freq", *autoFilter.getParam (AutoFilterProcessor::lfoFreqIndex), "LFO Freq");
    addRenamedAliasParameter (*this, "Amp", *autoFilter.getParam (AutoFilterProcessor::lfoAmpIndex), "LFO %");
    addRenamedAliasParameter (*this, "Skew", *autoFilter.getParam (AutoFilterProcessor::lfoWarpIndex), "Warp");
    addRenamedAliasParameter (*this, "Phase", *autoFilter.getParam (AutoFilterProcessor::lfoPhaseIndex), "Phase");

    configureShapes();

    auto* mode = getParam (modeIndex);
    mode->setMidiMode (MidiParam::toggle);
    mode->setButtonHueShift (true);
    mode->getValueObject()->setColour ((int) modeColour);

    const bool trigger = isTriggerMode (mode->getPlainValue());
    follower.followerEnvelope.setDecayEnabled (trigger);
    // appliedMode has to agree with the envelope set just above, or updateParameters would miss a
    // needed switch or make a needless one.
    appliedMode = trigger ? 1 : 0;
    showMode();

    registerParameters();
}

SkewboxProcessor::~SkewboxProcessor()
{
    shutDownThreads();
}

void SkewboxProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    follower.setPlayHead (newPlayHead);
    autoFilter.setPlayHead (newPlayHead);
}

bool SkewboxProcessor::isTriggerMode (float modeValue) noexcept
{
    return ! (modeValue == 0.0f);   // a value that is not a number counts as not 0
}

void SkewboxProcessor::configureShapes()
{
    // The cutoff control runs on a strongly bent scale, the same for a new and a loaded Skewbox.
    auto* base = getParam (baseIndex);
    base->setUnits ("Hz");
    base->getValueObject()->setSkew (baseFrequencySkew);

    getParam (freqModIndex)->setRange (-100.0f, 100.0f);

    auto* threshold = getParam (thresholdIndex);
    threshold->setUnits ("dB");
    threshold->setRange (-100.0f, -6.0f);
    threshold->setSkewForCentre (-40.0f);

    const auto value = threshold->getPlainValue();
    // A value outside the range moves to the nearest end, so 0 dB becomes -6 dB, and one that is
    // not a number becomes -40 dB.
    const auto clamped = juce::jlimit (-100.0f, -6.0f, std::isnan (value) ? -40.0f : value);

    // NaN compares unequal to everything, so its replacement is written too; a value already in
    // range is not set again.
    if (clamped != value)
        threshold->setPlainValue (clamped);
}

void SkewboxProcessor::showMode()
{
    // Reads the parameter rather than appliedMode, which belongs to the audio thread.
    const bool trigger = isTriggerMode (getParam (modeIndex)->getPlainValue());
    getParam (modeIndex)->setDisplayName (trigger ? "Trigger Mode" : "Track Mode");
    getParam (decayIndex)->setEnabled (trigger);
    getParam (sustainIndex)->setEnabled (trigger);
    sendChangeMessage();
}

void SkewboxProcessor::parameterValueChanged (int, float)
{
    // The sound takes every value at the start of a block; the editor refreshes here.
    notifyEditors();
}

//==============================================================================
void SkewboxProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // The buffer is resized only when its length differs from the block size, and then holds at
    // least one sample.
    if (workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, juce::jmax (1, blockSize));

    workBuffer.clear();
    follower.prepareToPlay (sampleRate, blockSize);
    autoFilter.prepareToPlay (sampleRate, blockSize);
}

void SkewboxProcessor::updateParameters()
{
    const int mode = isTriggerMode (getParam (modeIndex)->getPlainValue()) ? 1 : 0;

    // Comparing with appliedMode makes the switch happen once per change, not in every block. The
    // display is only requested here, since showMode changes the name and the flags by way of the
    // notifier.
    if (mode != appliedMode)
    {
        follower.followerEnvelope.setDecayEnabled (mode == 1);
        modeDisplay.requestDelivery (1);
        appliedMode = mode;
    }
}

void SkewboxProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    auto work = leadingView (workBuffer, n);
    copyToStereo (work, buffer, n);

    // Runs before the levels are read; otherwise the modulation would follow the previous block.
    follower.processBlock (work, midi);

    // This is the mean of both channels: levels of 0.6 and 0.2 give 0.4. Relaxed loads are enough,
    // as no other data is read on the strength of these values.
    const double level = 0.5 * (std::abs ((double) follower.envelopeLevel[0].load (std::memory_order_relaxed))
                              + std::abs ((double) follower.envelopeLevel[1].load (std::memory_order_relaxed)));
    const auto e = (float) level;
    envelopeValue.store (e, std::memory_order_relaxed);

    // Each amount (-100..100 %) scales the level into its target's modulation; the ramps move
    // on with the next block's parameter work.
    for (const auto& route : routes)
    {
        auto* target = getParam (route.target);
        target->setModulationDepth (getParam (route.amount)->getPlainValue() / 100.0f);
        target->applyModulation (e);
    }

    // With e = 0.4 and "Freq Mod" at 50 % the offset is 0.2; the filter is given 0.4 and adds half
    // of it, 0.2 again. A negative amount turns the offset negative.
    auto offset = e * getParam (freqModIndex)->getPlainValue() / 100.0f;

    // Tiny offsets become exactly 0, so a fading level ends in no cutoff modulation at all.
    if (std::abs (offset) < smallestCutoffOffset)
        offset = 0.0f;

    cutoffOffset.store (offset, std::memory_order_relaxed);
    autoFilter.modulationInput = 2.0f * offset;   // the filter adds half of its input
    autoFilter.processBlock (work, midi);

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, work, ch, 0, n);
}

//==============================================================================
void SkewboxProcessor::saveExtraState (juce::ValueTree state)
{
    // The modulated parameters store their base values, in the nested states too.
    auto filterState = nestEmbeddedState (*this, state, autoFilter);
    // The filter's LFO nests its state inside the filter's, so its shared values have to be copied
    // one level deeper, into a child of the tree returned above.
    copySharedValuesIntoNestedState (*this, state, autoFilter.lfo, filterState.getChildWithName (autoFilter.lfo.getStateType()));
    nestEmbeddedState (*this, state, follower);
}

void SkewboxProcessor::loadExtraState (juce::ValueTree state)
{
    autoFilter.applyStateTree (state);
    follower.applyStateTree (state);

    // A loaded "Threshold" is kept (within its range); the shapes are imposed again.
    configureShapes();
    // Requested on every load, because updateParameters asks for a new display only when the mode
    // differs from appliedMode.
    modeDisplay.requestDelivery (1);
}
