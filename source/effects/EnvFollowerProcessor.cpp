/*
 * Gates an ADSR envelope with each block's stereo loudness and publishes the resulting level,
 * leaving the samples untouched. updateParameters has to run before process, since process
 * advances an envelope whose settings are taken there; the threshold is the exception and is read
 * from its parameter inside process. The result leaves by two routes: atomics that hold the newest
 * value, and two FIFOs that receive one point each per block.
 */
#include "effects/EnvFollowerProcessor.h"

#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

const EffectParameterRow modeRow { "Mode", 0.0f, 1.0f, "", Row::unset, 0.0f };
const EffectParameterRow thresholdRow { "Threshold", -100.0f, -6.0f, "dB", -40.0f, -40.0f };
} // namespace

EnvFollowerProcessor::EnvFollowerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    for (auto& fifo : graphFifo)
        fifo.setSize (512);

    typeId = 1;
    enabledParam.setPlainValue (0.0f);

    auto* mode = addParam (makeEffectParameter (modeRow));
    mode->setMidiMode (MidiParam::toggle);
    addParam (makeEffectParameter (thresholdRow));

    // The order has to follow ParamIndex from attackIndex on, because parameters are looked up by
    // position.
    for (int index : { ADSR_Generator::attackParam, ADSR_Generator::decayParam, ADSR_Generator::sustainParam,
                       ADSR_Generator::releaseParam, ADSR_Generator::attackSlopeParam, ADSR_Generator::releaseSlopeParam })
        addAliasParameter (*this, followerEnvelope.getParameter (index));

    // The sustain level reads in percent; it keeps the envelope's own full sustain.
    followerEnvelope.setSustainInDb (false);
    followerEnvelope.getSustain().setPlainValue (100.0f);
    followerEnvelope.setDecayEnabled (true);

    registerParameters();
}

EnvFollowerProcessor::~EnvFollowerProcessor()
{
    // Called in the destructor body, while the envelope and the FIFOs still exist; members are
    // destroyed only after it.
    shutDownThreads();
}

void EnvFollowerProcessor::parameterValueChanged (int, float)
{
    // The sound takes every value at the start of a block; the editor hears of changes here.
    if (getSampleRate() > 0.0)
        notifyEditors();
}

//==============================================================================
void EnvFollowerProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    followerEnvelope.prepare ((int) sampleRate);
}

void EnvFollowerProcessor::updateParameters()
{
    followerEnvelope.updateParameters();
}

float EnvFollowerProcessor::blockLevelDb (float leftRms, float rightRms) noexcept
{
    // This averages amplitudes, not powers: 0.2 on the left and silence on the right give 0.1,
    // which is -20 dB.
    const double mean = 0.5 * (double) rightRms + 0.5 * (double) leftRms;

    // The negated test also catches a mean that is not a number, so the logarithm sees positive
    // values only.
    if (! (mean > 0.0))
        return -100.0f;

    return (float) juce::jmax (-100.0, 20.0 * std::log10 (mean));
}

void EnvFollowerProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const float left = buffer.getRMSLevel (0, 0, n);
    const float right = buffer.getNumChannels() > 1 ? buffer.getRMSLevel (1, 0, n) : left;

    const float level = blockLevelDb (left, right);
    const float threshold = getParam (thresholdIndex)->getPlainValue();
    auto& envelope = followerEnvelope;
    const bool held = envelope.isActive() && envelope.getState() != ADSR_Generator::release;

    // A level exactly on the threshold takes neither branch, so the envelope keeps its state.
    if (level > threshold)
    {
        if (! held)
            envelope.noteOn (true);
    }
    else if (level < threshold && held)
    {
        envelope.noteOff (true);
    }

    // Advancing after the gate decision means that the block which crosses the threshold already
    // contains n samples of attack or release.
    const float envelopeValue = envelope.advance (n);

    for (auto& value : envelopeLevel)
        value.store (envelopeValue, std::memory_order_relaxed);

    // One point per block for the editor's graph: the level (dB, -100..0) and the envelope.
    const float shownLevel = juce::jlimit (-100.0f, 0.0f, level);
    graphFifo[levelFifo].push (&shownLevel, 1);
    graphFifo[envelopeFifo].push (&envelopeValue, 1);
}
