/*
 * Chains three embedded compressors in place on one stereo buffer and publishes a selection of
 * their parameters as its own. The constructor does the real work: it adds the aliases in a fixed
 * order, tunes the first stage and gives the other two their modes. After that, play head, prepare
 * and process calls are simply passed on to the stages.
 */
#include "effects/LimiterProcessor.h"

#include "effects/EffectParameters.h"

namespace
{
using Comp = CompressorProcessor;

/** The controls each of the three stages re-exposes, with the part of the name after the
    stage's prefix. */
const struct
{
    // Index of the control among the embedded compressor's own parameters, not the limiter's.
    int source;
    const char* name;
} stageControls[] = {
    { Comp::thresholdParam, "Threshold" },
    { Comp::ratioParam, "Ratio" },
    { Comp::attackParam, "Attack" },
    { Comp::releaseParam, "Release" },
};

// Adds four aliases in table order. The ParamIndex enum counts on that order and on the stages
// being added as compressor, expander, gate: the expander's ratio is 1 + 4 + 1 = 6.
void addStageAliases (ObjectWithParamArray& owner, Comp& stage, const juce::String& prefix)
{
    for (const auto& control : stageControls)
    {
        const auto name = prefix + " " + control.name;
        addRenamedAliasParameter (owner, name, *stage.getParam (control.source), name);
    }
}
} // namespace

LimiterProcessor::LimiterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    for (auto* stage : { &compressor, &expander, &gate })
        stage->loadDefaultPreset = false;

    typeId = 16;
    enabledParam.getValueObject()->setValue (1.0f);

    addAliasParameter (*this, *compressor.getParam (Comp::preGainParam), "Pregain")
        ->setNormalisedValue (0.0f, true, 0.0);
    addStageAliases (*this, compressor, "Comp");
    addStageAliases (*this, expander, "Exp");
    addStageAliases (*this, gate, "Gate");
    addAliasParameter (*this, *compressor.getParam (Comp::postGainParam), "Post Gain");

    // The compressor as a fast, soft-clipping limiter.
    compressor.getParam (Comp::attackParam)->setPlainValue (1.0f);
    compressor.getParam (Comp::thresholdParam)->setPlainValue (-15.0f);
    compressor.getParam (Comp::ratioParam)->setNormalisedValue (0.6f, true, 0.0);
    compressor.getParam (Comp::releaseParam)->setPlainValue (70.0f);
    compressor.getParam (Comp::lookaheadParam)->setPlainValue (0.0f);
    compressor.getParam (Comp::windowParam)->setPlainValue (256.0f);
    compressor.getParam (Comp::kneeParam)->setNormalisedValue (0.7f, true, 0.0);
    compressor.getParam (Comp::softClipParam)->setPlainValue (1.0f);
    compressor.getParam (Comp::autoReleaseParam)->setPlainValue (1.0f);

    // A mode is a plain member rather than a parameter, so the curve flag is raised by hand along
    // with it.
    expander.compressorMode = Comp::upwardCompression;
    expander.curveNeedsUpdate = true;
    gate.compressorMode = Comp::downwardExpansion;
    gate.curveNeedsUpdate = true;

    // Comes after the last alias, when the parameter list is complete.
    registerParameters();
}

LimiterProcessor::~LimiterProcessor()
{
    // Runs in the destructor body, while the three embedded stages still exist; members are
    // destroyed only after it.
    shutDownThreads();
}

void LimiterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);

    for (auto* stage : { &compressor, &expander, &gate })
        stage->setPlayHead (newPlayHead);
}

void LimiterProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    for (auto* stage : { &compressor, &expander, &gate })
        stage->prepareToPlay (sampleRate, blockSize);
}

void LimiterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Switched off, the limiter leaves the buffer as it came, and the stages do not advance.
    if (! isSwitchOn (enabledParam))
        return;

    // Not the order of the controls: the gate works on the compressed signal, the expander last.
    for (auto* stage : { &compressor, &gate, &expander })
        stage->processBlock (buffer, midi);
}
