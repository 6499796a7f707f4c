/*
 * Mixes the dry input with the echoes of several delay lines, each with its own time, offset,
 * feedback, pan and filter. updateParameters turns the parameters and the transport's tempo into
 * gains and sample counts, which process then uses for the whole block. process works in place:
 * the lines record the input first, then the dry level is applied and the echoes are added on top.
 * Saving and loading carry each line's embedded filter in a child tree of its own, and loading
 * also converts older level formats.
 */
#include "effects/DelayProcessor.h"

#include "core/MySharedData.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

constexpr float levelSkew = 3.0f;
constexpr float wetDefault = 0.7f;

const EffectParameterRow feedbackRow { "Feedback", 0.0f, 100.0f, "%", Row::unset, 0.5f, Row::unset, 0.0f };
const EffectParameterRow panRow { "Pan", -100.0f, 100.0f, "%", Row::unset, 0.0f, Row::unset, 0.5f };

juce::String lineName (const char* name, int line)
{
    return juce::String (name) + " " + juce::String (line + 1);
}

MidiParam* makeRow (const EffectParameterRow& row, const juce::String& name)
{
    auto copy = row;
    // The row holds a bare pointer to its name, so this string has to outlive the call below; a
    // temporary would leave the pointer dangling.
    const auto utf8 = name.toStdString();
    copy.name = utf8.c_str();
    return makeEffectParameter (copy);
}
} // namespace

DelayProcessor::DelayProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 4;
    enabledParam.setPlainValue (1.0f);
    // The balance is set by the Wet and Dry levels instead, so the mix stays at full;
    // loadExtraState puts it back there too.
    mixParam.setNormalisedValue (1.0f, false, 0.0);
    lastProcessTime = wallClockMs();

    addAliasParameter (*this, enabledParam, "Enabled");

    // Parameters are fetched later by position, through wetIndex, dryIndex and lineIndex, so the
    // order in which they are added here and in addLineParameters must not change.
    for (const auto* name : { "Wet", "Dry" })
        addParam (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));

    configureWetAndDry();

    // A new delay sounds: the levels start at their defaults.
    getParam (wetIndex)->setNormalisedValue (wetDefault, false, 0.0);
    getParam (dryIndex)->setNormalisedValue (1.0f, false, 0.0);

    for (int line = 0; line < numLines; ++line)
    {
        // The line has to exist before its parameters are added, because several of them are
        // aliases of its filter's own.
        lines[(size_t) line] = std::make_unique<DelayLine>();
        addLineParameters (line);
    }

    // These starting values replace the ones addLineParameters gave, so that the first two lines
    // differ in time and filter sweep.
    getParam (lineIndex (0, sweepParam))->setPlainValue (3000.0f);
    getParam (lineIndex (0, timeParam))->setPlainValue (0.5f);
    getParam (lineIndex (1, sweepParam))->setPlainValue (18000.0f);
    getParam (lineIndex (1, resParam))->setNormalisedValue (0.2f, false, 0.0);
    getParam (lineIndex (1, timeParam))->setPlainValue (0.25f);

    registerParameters();
}

DelayProcessor::~DelayProcessor()
{
    // Threads are stopped before the lines and their filters are destroyed.
    shutDownThreads();

    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        it->reset();
}

void DelayProcessor::configureWetAndDry()
{
    // Called by the constructor, and again by loadExtraState when a state has brought back a range
    // that starts at 0.
    for (const int index : { wetIndex, dryIndex })
    {
        auto* p = getParam (index);
        p->setRange (-80.0f, 0.0f);
        p->getValueObject()->setFullAndCurrentRange (-80.0f, 0.0f);
        p->setUnits ("dB");
        p->setSkew (levelSkew);
        p->setDefaultValue (index == wetIndex ? wetDefault : 1.0f, true);
    }
}

void DelayProcessor::addLineParameters (int line)
{
    // Sweep, Res and the two LFO controls are the filter's own parameters under this line's names,
    // which is why updateParameters does not pass them on.
    auto& filter = lines[(size_t) line]->filter;

    auto* gain = addParam (new MidiParam (lineName ("Gain", line), juce::NormalisableRange<float> (0.0f, 1.0f)));
    gain->setRange (-80.0f, 0.0f);
    gain->setUnits ("dB");
    // The centre of the control's travel is set to -12 dB, once the range is known. The line
    // starts at -10 dB, while its default is -6 dB.
    gain->setSkewForCentre (-12.0f);
    gain->setPlainValue (-10.0f);
    gain->setDefaultValue (-6.0f, false);

    addParam (makeRow (feedbackRow, lineName ("Feedback", line)));

    // Time: measures snapped to common note values; the unquantised range keeps its own skew.
    auto* time = addParam (new MidiParam (lineName ("Time", line), juce::NormalisableRange<float> (0.0f, 1.0f)));
    time->setSkew (0.4f);
    time->setUnits ("meas");
    time->setRange (1.0f / 64.0f, 1.0f);
    time->setNormalisedValue (0.25f, false, 0.0);
    time->setBeatQuantisation (5);
    time->setDefaultValue (0.25f, true);

    auto* offset = addParam (new MidiParam (lineName ("Offset", line), juce::NormalisableRange<float> (0.0f, 1.0f)));
    offset->setUnits ("meas");
    offset->getValueObject()->setFullAndCurrentRange (0.0f, 1.0f);
    offset->setRange (0.0f, 1.0f);
    offset->setNormalisedValue (0.0f, false, 0.0);
    offset->setBeatQuantisation (5);

    addParam (makeRow (panRow, lineName ("Pan", line)));

    const auto freqName = lineName ("Freq", line);
    addRenamedAliasParameter (*this, lineName ("Sweep", line), *filter.getParam (AutoFilterProcessor::freqIndex), freqName);

    const auto resName = lineName ("Res", line);
    addRenamedAliasParameter (*this, resName, *filter.getParam (AutoFilterProcessor::resIndex), resName);

    const auto lfoFreqName = lineName ("LFO F", line);
    auto* lfoFreq = addRenamedAliasParameter (*this, lfoFreqName, *filter.getParam (AutoFilterProcessor::lfoFreqIndex), lfoFreqName);
    // The LFO rate is given here as a length in measures, from 1/64 to 2.
    lfoFreq->setRange (1.0f / 64.0f, 2.0f);
    lfoFreq->getValueObject()->setFullAndCurrentRange (1.0f / 64.0f, 2.0f);
    lfoFreq->setUnits ("meas");

    const auto lfoAmountName = lineName ("LFO Amt", line);
    addRenamedAliasParameter (*this, lfoAmountName, *filter.getParam (AutoFilterProcessor::lfoAmpIndex), lfoAmountName);
}

void DelayProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);

    // The embedded filters need the play head handed on, or they would keep the previous one.
    for (auto& line : lines)
        line->filter.setPlayHead (newPlayHead);
}

void DelayProcessor::parameterValueChanged (int, float)
{
    // The sound takes every value at the start of a block; editors hear of the change here.
    notifyEditors();
}

//==============================================================================
double DelayProcessor::timeInSamples (const MidiParam& param, double sampleRate, double bpm, int numerator) noexcept
{
    // The unit decides how the value is read, and any other unit counts as milliseconds. A quarter
    // measure at 120 bpm in 4 beats is 0.25 / (120 / 240) = 0.5 s, or 24000 samples at 48000 Hz. A
    // missing tempo or numerator falls back to 120 and 4. Negative or non-finite results become 0,
    // which renderEcho raises to one block.
    const auto v = (double) param.getPlainValue();
    const auto units = param.getUnits();
    double ms = v;

    if (units == "meas")
        ms = v / ((bpm > 0.0 ? bpm : 120.0) / ((numerator > 0 ? numerator : 4) * 60.0)) * 1000.0;
    else if (units == "Hz")
        ms = v > 0.0 ? 1000.0 / v : 0.0;
    else if (units == "sec")
        ms = v * 1000.0;

    const auto samples = (double) (float) (sampleRate / 1000.0) * ms;
    return std::isfinite (samples) ? juce::jmax (0.0, samples) : 0.0;
}

std::array<float, 2> DelayProcessor::panGains (float position) noexcept
{
    // Each side falls by 3 dB times the cube of its distance from its own end. The centre gives -3
    // dB on both sides (about 0.71); at 0 the left is at full level and the right at -24 dB (about
    // 0.06), so the far side is never fully silent.
    const auto p = juce::jlimit (0.0f, 1.0f, position);
    const auto left = 2.0f * p, right = 2.0f - 2.0f * p;
    return { juce::Decibels::decibelsToGain (-3.0f * left * left * left, -100.0f),
             juce::Decibels::decibelsToGain (-3.0f * right * right * right, -100.0f) };
}

//==============================================================================
void DelayProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    for (auto& line : lines)
        line->prepare (sampleRate, blockSize);

    // The first block's dry signal fades in from silence.
    lastDryGain = 0.0f;
    lastProcessTime = wallClockMs();
}

void DelayProcessor::updateParameters()
{
    const auto& transport = shared->getPlayHead();
    const auto bpm = transport.getBpm();
    const auto numerator = transport.getNumerator();
    const auto rate = getSampleRate();

    dryGain = decibelParameterGain (*getParam (dryIndex));
    // The wet gain is needed before the loop, as it is folded into every line's gain; there is no
    // separate wet stage in process. A line at -10 dB with wet at -6 dB sounds at -16 dB.
    wetGain = decibelParameterGain (*getParam (wetIndex));

    for (int i = 0; i < numLines; ++i)
    {
        auto& line = *lines[(size_t) i];
        auto& s = lineSettings[(size_t) i];

        line.delaySamples = timeInSamples (*getParam (lineIndex (i, timeParam)), rate, bpm, numerator);
        line.offsetSamples = timeInSamples (*getParam (lineIndex (i, offsetParam)), rate, bpm, numerator);
        s.gain = decibelParameterGain (*getParam (lineIndex (i, gainParam))) * wetGain;
        // A percentage becomes a gain held to 1 at most, so 50 gives 0.5. The pan below uses the
        // normalised value, where 0.5 is the centre.
        s.feedback = juce::jlimit (0.0f, 1.0f, getParam (lineIndex (i, feedbackParam))->getPlainValue() / 100.0f);
        s.pan = panGains (getParam (lineIndex (i, panParam))->getNormalisedValue());
    }
}

void DelayProcessor::clearLines() noexcept
{
    // Only the audio is emptied. Write positions and remembered distances stay, so the next block
    // carries on from the same place and reads silence.
    for (auto& line : lines)
        line->clear();
}

void DelayProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // No line can render more than its work buffer holds; prepare gives them all the same block
    // size.
    const int n = juce::jmin (buffer.getNumSamples(), lines[0]->work.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    // Stale echoes are dropped after a pause.
    const auto now = wallClockMs();

    if (now - lastProcessTime > pauseMs)
        clearLines();

    lastProcessTime = now;

    // All lines record before the buffer is changed. Done later, the dry level would scale the
    // echoes, and a line would record the echoes of the lines before it.
    for (auto& line : lines)
        line->writeInput (buffer, n);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGainRamp (ch, 0, n, lastDryGain, dryGain);

    lastDryGain = dryGain;

    for (int i = 0; i < numLines; ++i)
    {
        auto& line = *lines[(size_t) i];
        const auto& s = lineSettings[(size_t) i];

        // A line too quiet to hear still has its input recorded and its position moved on, but
        // gets no feedback, so its repeats stop building up.
        if (s.gain < silentLineGain)
        {
            line.skip (n);
            continue;
        }

        line.renderEcho (buffer, n, s.feedback, { s.pan[0] * s.gain, s.pan[1] * s.gain }, midi);
    }

    // A bad or runaway sample left in a ring would keep coming back through the feedback, so the
    // rings are emptied along with the block.
    if (! allFinite (buffer, channels, n) || buffer.getMagnitude (0, 0, n) > runawayLevel)
    {
        clearLines();
        buffer.clear();
    }
}

//==============================================================================
void DelayProcessor::saveExtraState (juce::ValueTree state)
{
    for (int i = 0; i < numLines; ++i)
    {
        auto& filter = lines[(size_t) i]->filter;
        auto child = state.getOrCreateChildWithName ("filter" + juce::String (i), nullptr);
        // Children from an earlier save are removed first, so that saving twice into one tree does
        // not pile them up.
        child.removeAllChildren (nullptr);
        // The nested tree has to be filled before the copies below, since the second looks up the
        // LFO's child inside it.
        auto nested = nestEmbeddedState (*this, child, filter);
        copySharedValuesIntoNestedState (*this, state, filter, nested);
        copySharedValuesIntoNestedState (*this, state, filter.lfo, nested.getChildWithName (filter.lfo.getStateType()));
    }
}

void DelayProcessor::loadExtraState (juce::ValueTree state)
{
    for (int i = 0; i < numLines; ++i)
    {
        auto& filter = lines[(size_t) i]->filter;
        const auto child = state.getChildWithName ("filter" + juce::String (i));
        // A state without a child for this line is handed to the filter whole.
        filter.applyStateTree (child.isValid() ? child : state);
    }

    // Older states kept the echo level as a percentage in "Mix".
    const auto legacyMix = state.getChildWithName ("Mix");
    auto* wet = getParam (wetIndex);

    if (legacyMix.hasProperty ("value"))
    {
        // A stored 70 becomes the normalised position 0.7, not a gain of 0.7.
        wet->setNormalisedValue (juce::jlimit (0.0f, 1.0f, (float) legacyMix.getProperty ("value") / 100.0f), true, 0.0);
        // The tree is brought into line with the converted level, if it has a wet entry.
        auto wetChild = state.getChildWithName ("wet");

        if (wetChild.isValid())
            wetChild.setProperty ("value", wet->getPlainValue(), nullptr);
    }

    // States from before the decibel levels.
    if (wet->getCurrentRangeStart() == 0.0f)
        configureWetAndDry();

    // A loaded state may have brought another mix value, so it is set to full again.
    mixParam.setNormalisedValue (1.0f, true, 0.0);

    // The filters' analysers are switched on after loading, whatever the state said.
    for (auto& line : lines)
        line->filter.analyser.enabledParam.setPlainValue (1.0f);
}
