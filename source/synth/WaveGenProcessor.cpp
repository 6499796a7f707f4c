/*
 * Renders a generator's wave into a stereo work buffer, scales it by a ramped amplitude and copies
 * it over the plug-in's buffer, replacing the input. Parameter changes go to the generator as they
 * arrive, except the amplitude, which each block reads for itself. The frequency is also worked
 * out once per block, because a rate given in measures follows the transport without any parameter
 * changing.
 */
#include "synth/WaveGenProcessor.h"

#include "core/MySharedData.h"

namespace
{
    MidiParam* makeParam (const juce::String& name)
    {
        return new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    }
}

WaveGenProcessor::WaveGenProcessor() : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    workBuffer.clear();
    typeId = 9;
    enabledParam.getValueObject()->setValue (1.0f);
    loadDefaultPreset = false;

    auto* freq = addParam (makeParam ("Freq"));
    freq->setRange (0.1f, 10.0f);
    freq->setUnits ("Hz");
    // Gives slow rates more of the travel: halfway reads 0.1 + 9.9 x 0.5^2 = 2.575 Hz.
    freq->setSkew (0.5f);
    freq->setDefaultValue (0.5f, true);
    freq->setPlainValue (1.0f);

    auto* amp = addParam (makeParam ("Amp"));
    amp->setRange (0.0f, 100.0f);
    amp->setUnits ("%");
    amp->setDefaultValue (1.0f, true);
    amp->setPlainValue (100.0f);

    auto* warp = addParam (makeParam ("Warp"));
    warp->setDisplayName ("Skew");
    warp->setRange (-100.0f, 100.0f);
    warp->setUnits ("%");
    warp->setDefaultValue (0.5f, true);
    warp->setPlainValue (0.0f);

    auto* phase = addParam (makeParam ("Phase"));
    phase->setRange (-180.0f, 180.0f);
    phase->setUnits (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    phase->setDefaultValue (0.5f, true);
    phase->setPlainValue (0.0f);

    auto* tone = addParam (makeParam ("Tone"));
    tone->setRange (0.0f, 24.0f);
    tone->setDefaultValue (0.0f, true);

    auto* toneDepth = addParam (makeParam ("Tone Depth"));
    toneDepth->setRange (4.0f, 128.0f);
    toneDepth->setSkew (0.5f);
    toneDepth->setDefaultValue (0.5f, true);

    auto* pitchOffset = addParam (makeParam ("Pitch Offset"));
    pitchOffset->setRange (-24.0f, 24.0f);
    pitchOffset->setUnits ("semis");
    pitchOffset->setDefaultValue (0.5f, true);
    pitchOffset->setPlainValue (0.0f);

    generator.setWaveType (WaveGenerator::sine);
    generator.setMode (WaveGenerator::bandLimited);

    registerParameters();
}

WaveGenProcessor::~WaveGenProcessor()
{
    // Done here because the generator and work buffer still exist; by the time the base destructor
    // runs, they are gone.
    shutDownThreads();
}

void WaveGenProcessor::prepare (double sampleRate, int blockSize)
{
    if (workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, juce::jmax (1, blockSize));

    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    generator.prepare (sampleRate, juce::jmax (1, blockSize));
    // Takes the sample rate from the shared data, not from the argument above, so the shared rate
    // has to be up to date by now.
    updateFrequency();
}

double WaveGenProcessor::getFrequencyHz() const
{
    auto* freq = getParam (freqParam);
    const auto value = (double) freq->getPlainValue();

    if (freq->getUnits() == "meas")
    {
        const auto& transport = shared->getPlayHead();
        // In "meas" the value is the length of one cycle in measures, and the lower bound keeps
        // the division below away from zero. At 120 bpm with 4 beats to the measure, half a
        // measure gives 120 / 240 / 0.5 = 1 Hz.
        const auto measures = juce::jmax (1.0 / 256.0, value);
        return transport.getBpm() / (transport.getNumerator() * 60.0) / measures;
    }

    return value;
}

void WaveGenProcessor::updateFrequency()
{
    const auto sampleRate = shared->getSampleRate();

    if (sampleRate <= 0.0 || getCurrentPlayHead() == nullptr)
        return;

    const auto f = getFrequencyHz();

    // The clamp below would let NaN through, as its comparisons are all false; the generator keeps
    // its previous frequency instead.
    if (std::isnan (f))
        return;

    // Converts to radians per sample: 1 Hz at 48000 Hz is about 0.000131.
    const auto base = juce::jlimit (0.001, 20000.0, f) / sampleRate * juce::MathConstants<double>::twoPi;
    generator.setFrequency ((float) base);
}

void WaveGenProcessor::renderBlock (int numSamples)
{
    updateFrequency();

    const auto tempo = shared->getPlayHead().getBpm();

    if (tempo != lastTempo)
    {
        updateFrequency();
        lastTempo = tempo;
    }

    // The last argument reuses the memory already held, so a shorter block does not allocate; one
    // larger than that memory does.
    if (workBuffer.getNumSamples() != numSamples)
        workBuffer.setSize (2, numSamples, true, true, true);

    workBuffer.clear();
    generator.render (workBuffer, numSamples);

    const auto amplitude = juce::jlimit (0.0f, 1.0f, getParam (ampParam)->getNormalisedValue());
    // Ramps from the previous block's level, so that an amplitude change does not make a step at
    // the block boundary.
    workBuffer.applyGainRamp (0, numSamples, lastAmplitude, amplitude);
    lastAmplitude = amplitude;
}

void WaveGenProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    renderBlock (n);

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        buffer.copyFrom (ch, 0, workBuffer, ch, 0, n);
}

void WaveGenProcessor::saveExtraState (juce::ValueTree state)
{
    // A ValueTree copy refers to the same data, so the child appears in the caller's tree although
    // state is passed by value.
    auto child = state.getOrCreateChildWithName ("WaveGenProcessor", nullptr);
    generator.saveState (child);
}

void WaveGenProcessor::loadExtraState (juce::ValueTree state)
{
    const auto child = state.getChildWithName ("WaveGenProcessor");

    // State without this child leaves the generator as it is; listeners are still told.
    if (child.isValid())
        generator.loadState (child);

    sendChangeMessage();
}

void WaveGenProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);

    if (getCurrentPlayHead() != nullptr)
    {
        if (auto* param = getParam (parameterIndex))
        {
            // The cases work in plain units and scale them: a Warp of -50 % becomes -0.5, a Phase
            // of 90 degrees becomes pi / 2.
            const auto plain = param->getPlainValue();

            switch (parameterIndex)
            {
                case freqParam:        updateFrequency(); break;
                case warpParam:        generator.setWarp (plain / 100.0f); break;
                case phaseParam:       generator.setPhaseOffsetTarget (plain / 180.0f * juce::MathConstants<float>::pi); break;
                case toneParam:        generator.setHardSync (true); generator.setToneOffset (plain); updateFrequency(); break;
                case toneDepthParam:   generator.setOvertoneDepth (plain); break;
                case pitchOffsetParam: generator.setMasterPitchOffset (plain); break;
                default: break;
            }
        }
    }

    sendChangeMessage();
}
