/*
 * Records the input into a ring one bar long and, when a step fires, replays a fragment of it
 * several times, each pass possibly quieter and nearer normal speed. process captures the block
 * first, then walks its samples: startGlitch arms a repeat, renderRepeat reads both channels at
 * one shared position and advanceRepeat moves it. The repeats pass the filter, the wet gain and
 * repeatNode before they join the dry signal. updateParameters must run before process, because
 * the sample loop works from settings and glidePerSample; the shown values carry the state to
 * other readers.
 */
#include "effects/GlitchProcessor.h"

#include "core/MySharedData.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

EffectParameterRow dbGainRow (const char* name)
{
    return { name, -80.0f, 0.0f, "dB", Row::unset, Row::unset, Row::unset, 1.0f };
}

const EffectParameterRow decayRow { "Decay", 0.0f, 3.0f, "dB", Row::unset, 0.2f, Row::unset, 0.5f };
const EffectParameterRow reverseRow { "Reverse Chance", 0.0f, 100.0f, "%", Row::unset, 0.0f, Row::unset, 0.5f };
const EffectParameterRow pitchChanceRow { "Pitch Chance", 0.0f, 100.0f, "%", Row::unset, 0.0f, Row::unset, 0.5f };
const EffectParameterRow pitchRampRow { "Pitch Ramp", 0.0f, 100.0f, "%", Row::unset, 50.0f, Row::unset, 0.0f };

constexpr float dbGainSkew = 3.0f;
constexpr float highestDraw = 0.9999999f;   // a chance of 100 % always fires
constexpr float fastestRate = 4.0f;
constexpr const char* repeatNodeKey = "repeatNode";

// The callers test chance > draw, so a chance of 0 loses even against a draw of 0.
float draw (juce::Random& random) noexcept
{
    return juce::jmin (highestDraw, random.nextFloat());
}

/** Follows a level meter: rises at once, falls towards the block's RMS over a quarter second. */
float meterLevel (float level, float rms, int n, double sampleRate) noexcept
{
    // With 480 samples at 48 kHz, c is 0.04, so a meter at 1 falls to 0.96 on a silent block. When
    // rms is the larger value both terms add up to rms, which is the immediate rise. Without a
    // sample rate the meter simply shows rms.
    const auto c = sampleRate > 0.0 ? (float) juce::jmin (1.0, n / (0.25 * sampleRate)) : 1.0f;
    return (1.0f - c) * juce::jmax (rms, level) + c * rms;
}
} // namespace

GlitchProcessor::GlitchProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    filter.loadDefaultPreset = false;
    filter.enabledParam.setPlainValue (1.0f);
    filter.setFilterType (AutoFilterProcessor::bandPass2);

    // Gives both buffers two channels and a length before prepare sizes them properly.
    outputBuffer.setSize (2, 512);
    outputBuffer.clear();
    captureRing.setSize (2, 1024);
    captureRing.clear();

    typeId = 11;

    // The order of the add calls sets the positions that the index constants refer to, so a
    // parameter inserted here shifts the ones after it.
    addAliasParameter (*this, enabledParam);

    for (const auto* name : { "Dry", "Wet" })
        addParam (makeEffectParameter (dbGainRow (name)))->setSkew (dbGainSkew);

    // "Length", "Repeats" and "Pitch Shift" start on a plain 0..1 range and get their real ranges
    // in configureShapedParameters.
    addParam (new MidiParam ("Length", juce::NormalisableRange<float> (0.0f, 1.0f)));
    addParam (new MidiParam ("Repeats", juce::NormalisableRange<float> (0.0f, 1.0f)));
    addParam (makeEffectParameter (decayRow));

    auto* pan = addAliasParameter (*this, repeatNode.getPanParam());
    pan->getValueObject()->resetCurrentRange();

    addParam (makeEffectParameter (reverseRow));
    addParam (makeEffectParameter (pitchChanceRow));
    addParam (new MidiParam ("Pitch Shift", juce::NormalisableRange<float> (0.0f, 1.0f)));
    addParam (makeEffectParameter (pitchRampRow));

    for (int i = 0; i < filter.getNumParams(); ++i)
    {
        // The prefix keeps the filter's parameter names apart from this processor's own.
        auto& source = *filter.getParam (i);
        const auto shown = "Filter " + (i == AutoFilterProcessor::lfoFreqIndex ? juce::String ("LFO F") : source.getName (1024));
        addRenamedAliasParameter (*this, shown, source, shown)->setExtraText (shown);
    }

    // Must come before the values below: 8 repeats or half a bar mean that only on the shaped
    // ranges.
    configureShapedParameters();

    auto* length = getParam (lengthIndex);
    length->setPlainValue (0.5f);
    length->setDefaultValue (0.5f, true);

    auto* repeats = getParam (repeatsIndex);
    repeats->setPlainValue (8.0f);
    repeats->setDefaultValue (0.5f, true);

    auto* shift = getParam (pitchShiftIndex);
    shift->setPlainValue (0.0f);
    shift->setDefaultValue (0.5f, true);

    mixParam.setNormalisedValue (1.0f, false, 0.0);
    registerParameters();
}

GlitchProcessor::~GlitchProcessor()
{
    shutDownThreads();
}

void GlitchProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // The filter is a member with its own play head pointer, so the new one has to be handed on.
    InternalPlugin::setPlayHead (newPlayHead);
    filter.setPlayHead (newPlayHead);
}

// Runs in the constructor and again after a state has been loaded, so that the ranges, units and
// snapping hold in both cases.
void GlitchProcessor::configureShapedParameters()
{
    auto* repeats = getParam (repeatsIndex);
    repeats->getValueObject()->setIntegerOnly (true);
    repeats->setRange (1.0f, 16.0f);

    auto* shift = getParam (pitchShiftIndex);
    shift->setRange (-12.0f, 12.0f);
    shift->setUnits ("semis");
    shift->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (-12.0f, 12.0f), false);
    shift->setBaseKey (0);
    shift->setPitchQuantisation (4095);

    // Fragment lengths in measures, snapped to powers of two: 1/64 .. 1 bar.
    auto* length = getParam (lengthIndex);
    length->setBeatQuantisation (3);
    length->setRange (1.0f / 64.0f, 1.0f);
    length->setSkewForCentre (0.2f);
    length->setUnits ("meas");
    length->setExtraText ("1/");
    length->setDefaultValue (0.5f, true);
}

double GlitchProcessor::getTailLengthSeconds() const
{
    const auto sampleRate = getSampleRate();
    const auto length = captureLength.load (std::memory_order_relaxed);

    if (sampleRate <= 0.0 || length <= 0)
        return 0.0;

    // Adding length before the remainder handles a fragment that wraps: start 90000 and end 6000
    // in a ring of 96000 give 12000 samples. Eight passes at 48 kHz then make a tail of 2 seconds.
    const auto fragment = (shownEnd.load() + length - shownStart.load()) % length;
    return shownPasses.load() * (double) fragment / sampleRate;
}

//==============================================================================
void GlitchProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    outputBuffer.setSize (2, juce::jmax (1, blockSize));
    outputBuffer.clear();

    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar;
    // Reserves the longest supported bar now, so that a later, slower tempo only changes
    // captureLength; process cuts longer bars to the ring's size.
    captureRing.setSize (2, juce::jmax (1024, bar, (int) (maxBarSeconds * sampleRate)));
    captureRing.clear();
    samplesPerBar = 0;   // the first block measures the bar afresh
    sequence.clearLastFiredStep();

    filter.loadDefaultPreset = false;
    filter.prepareToPlay (sampleRate, blockSize);
    repeatNode.prepare (sampleRate, blockSize);
}

void GlitchProcessor::updateParameters()
{
    auto& s = settings;
    s.dryGain = decibelParameterGain (*getParam (dryIndex));
    s.wetGain = decibelParameterGain (*getParam (wetIndex));
    s.length = (double) getParam (lengthIndex)->getPlainValue();
    // At least one pass, as the value also feeds the tail length.
    s.repeats = juce::jmax (1, (int) getParam (repeatsIndex)->getPlainValue());
    s.decayDb = getParam (decayIndex)->getPlainValue();
    s.reverseChance = getParam (reverseChanceIndex)->getNormalisedValue();
    s.pitchChance = getParam (pitchChanceIndex)->getNormalisedValue();
    // Twelve semitones up give 2, twelve down 0.5 and none 1.
    s.pitchRatio = std::pow (2.0f, getParam (pitchShiftIndex)->getPlainValue() / 12.0f);
    s.pitchRamp = getParam (pitchRampIndex)->getNormalisedValue();

    // Per sample, the rate moves towards normal speed so that at 100 % it goes 2 % of the way in
    // each reference span.
    const auto samplesPerSpan = juce::jmax (1.0, rampReferenceSeconds * getSampleRate());
    // The exponent spreads the change evenly over the span, so the speed of the glide does not
    // depend on the sample rate. A ramp of 0.5 leaves 0.99 of the distance after one span, and a
    // ramp of 0 gives a factor of 1, which holds the rate.
    glidePerSample = std::pow (1.0 - 0.02 * (double) s.pitchRamp, 1.0 / samplesPerSpan);
    shownPasses.store (s.repeats, std::memory_order_relaxed);
}

//==============================================================================
void GlitchProcessor::startGlitch (int step, int barLength) noexcept
{
    if (! sequence.shouldFire (step))
        return;

    const auto& s = settings;
    const int length = captureLength.load (std::memory_order_relaxed);

    pass = 0;
    repeatGain = 1.0f;
    // Each step is a sixteenth of the bar: step 4 of a 96000-sample bar starts at 24000. The
    // remainder keeps the start inside the ring when the bar is longer than the ring.
    fragmentStart = (int) ((double) barLength * step * 0.0625) % length;
    fragmentLength = juce::jmax (1, (int) (s.length * barLength));

    // The sign of direction stands for forwards or backwards, its size for the pitch; the line
    // below changes only the size.
    direction = rate = s.reverseChance > draw (random) ? -1.0f : 1.0f;

    if (s.pitchChance > draw (random))
        direction = rate = s.pitchRatio * direction;

    // A pass covers more of the ring when it is read faster, so its duration stays the same at a
    // constant rate: at rate 2 a fragment of 24000 covers 48000 ring samples in 24000 output
    // samples.
    passLength = juce::jmax (1, (int) (std::abs (direction) * (float) fragmentLength));
    fragmentEnd = (fragmentStart + passLength) % length;
    // A reversed pass begins at the far end and runs back towards fragmentStart.
    position = direction > 0.0f ? fragmentStart : fragmentEnd;
    travelled = 0.0;
}

float GlitchProcessor::renderRepeat (int channel) const noexcept
{
    const int length = captureLength.load (std::memory_order_relaxed);
    const float* ring = captureRing.getReadPointer (channel);
    // Position 10.25 mixes three quarters of sample 10 with one quarter of sample 11. The last
    // sample of the ring blends into the first, because the ring is a closed loop. The position is
    // not moved here, so the second channel reads the same place.
    const int index = juce::jlimit (0, length - 1, (int) position);
    const auto t = (float) (position - index);
    const float here = ring[index];
    const float next = ring[index + 1 < length ? index + 1 : 0];
    return repeatGain * (here + t * (next - here));
}

void GlitchProcessor::advanceRepeat() noexcept
{
    const auto& s = settings;
    const int length = captureLength.load (std::memory_order_relaxed);
    const float normal = direction < 0.0f ? -1.0f : 1.0f;

    // Only the distance from normal speed shrinks: rate 2 with a factor of 0.5 would become 1.5.
    // The sign therefore holds, and a reversed repeat approaches -1, not 1.
    rate = juce::jlimit (-fastestRate, fastestRate, normal + (float) ((rate - normal) * glidePerSample));
    position += rate;
    // Counts distance regardless of direction and wrapping; position alone could not tell when a
    // pass is over.
    travelled += std::abs (rate);

    while (position >= length)
        position -= length;

    while (position < 0.0)
        position += length;

    if (travelled < passLength)
        return;

    // pass counts the finished passes. Comparing with >= also ends the glitch at the next pass end
    // when "Repeats" has been turned down below the count in the meantime.
    if (++pass >= s.repeats)
    {
        // Forgetting the fired step is what ends the glitch.
        sequence.clearLastFiredStep();
        return;
    }

    // Each new pass starts again from its end of the fragment, nearer normal speed and quieter.
    rate += (normal - rate) * s.pitchRamp;
    // Recomputed from the new rate to keep the duration steady: with a fragment of 24000, a rate
    // eased from 2 to 1.5 needs 36000 ring samples. The end moves with it, so a reversed pass must
    // take its new start from the updated fragmentEnd.
    passLength = juce::jmax (1, (int) (std::abs (rate) * (float) fragmentLength));
    fragmentEnd = (fragmentStart + passLength) % length;
    position = direction > 0.0f ? fragmentStart : fragmentEnd;
    travelled = 0.0;
    // The loss grows evenly in decibels: with a decay of 3 dB the third pass has pass = 2 and
    // plays at -6 dB, about half the amplitude.
    repeatGain = juce::Decibels::decibelsToGain (-s.decayDb * (float) pass, -100.0f);
}

void GlitchProcessor::measure (const juce::AudioBuffer<float>& block, int channels, int n,
                               std::array<std::atomic<float>, 2>& levels) const noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono block feeds its one channel to both meters.
        const auto rms = block.getRMSLevel (juce::jmin (ch, channels - 1), 0, n);
        auto& level = levels[(size_t) ch];
        // A reading that is not finite counts as silence, since each new level builds on the
        // stored one and an infinite value would stay there.
        level.store (meterLevel (level.load (std::memory_order_relaxed), std::isfinite (rms) ? rms : 0.0f, n, getSampleRate()),
                     std::memory_order_relaxed);
    }
}

void GlitchProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), outputBuffer.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    // The bar of the shared transport, at this processor's rate; a new bar length forgets the
    // captured bar (and the glitch reading it).
    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate());

    if (bar.samplesPerBar != samplesPerBar)
    {
        samplesPerBar = bar.samplesPerBar;
        const int length = juce::jmin (samplesPerBar, captureRing.getNumSamples());
        // Clears the old bar, so that material laid out for another bar length is not replayed at
        // the wrong place.
        captureRing.clear (0, length);
        captureLength.store (length, std::memory_order_relaxed);
        sequence.clearLastFiredStep();
    }

    const int length = captureLength.load (std::memory_order_relaxed);
    const double barStart = bar.fraction * samplesPerBar;
    auto ring = leadingView (captureRing, length);
    // The input is captured before the dry gain, so "Dry" does not change the repeats. It is also
    // written before the sample loop, which lets a repeat read samples of this same block.
    ringWriteWithRamp (ring, (int) barStart % length, stereoReadView (buffer, n), 1.0f, 1.0f, n);

    auto out = leadingView (outputBuffer, n);
    out.clear();
    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);

    // At each boundary between two steps the step just played may fire.
    int step = (int) (bar.fraction * 16.0);

    for (int i = 0; i < n; ++i)
    {
        // The + 1 looks one sample ahead: in a bar of 96000 samples the count turns from 0 to 1 at
        // sample 5999, the last of step 0, and step 0 is the one offered to startGlitch.
        const int next = (int) ((i + barStart + 1.0) / samplesPerBar * 16.0);

        // When the block runs past the end of the bar the count goes on to 16 and 17, which & 15
        // turns back into steps 0 and 1.
        if (next != step)
            startGlitch (step & 15, samplesPerBar);

        step = next;

        if (isGlitchActive())
        {
            left[i] = renderRepeat (0);
            right[i] = renderRepeat (1);
            // Moves on only after both channels have read, which keeps left and right aligned.
            advanceRepeat();
        }
    }

    shownStart.store (fragmentStart, std::memory_order_relaxed);
    shownEnd.store (fragmentEnd, std::memory_order_relaxed);
    shownPosition.store (position, std::memory_order_relaxed);

    // Runs whether or not a glitch is active, so the filter can ring out after the last pass.
    if (isSwitchOn (filter.enabledParam))
        filter.processBlock (out, midi);

    for (int ch = 0; ch < channels; ++ch)
        buffer.applyGainRamp (ch, 0, n, previousDryGain, settings.dryGain);

    previousDryGain = settings.dryGain;
    // Measured after the dry gain and before the repeats are added, so this meter shows the dry
    // part alone.
    measure (buffer, channels, n, inputLevel);

    // Ramps from the previous block's gain, as for the dry signal, so that a moved control does
    // not click.
    out.applyGainRamp (0, n, previousWetGain, settings.wetGain);
    previousWetGain = settings.wetGain;
    repeatNode.updateGains();
    repeatNode.applyGains (out);
    measure (out, 2, n, outputLevel);

    for (int ch = 0; ch < channels; ++ch)
        buffer.addFrom (ch, 0, out, ch, 0, n);
}

//==============================================================================
void GlitchProcessor::saveExtraState (juce::ValueTree state)
{
    auto filterState = nestEmbeddedState (*this, state, filter);
    copySharedValuesIntoNestedState (*this, state, filter.lfo, filterState.getChildWithName (filter.lfo.getStateType()));
    sequence.saveState (state);

    // The repeats' own level stage: its "Pan" shares the key of the processor's own node.
    juce::ValueTree node (repeatNodeKey);
    repeatNode.saveState (node);
    // Removing an earlier node first means that saving twice into one tree leaves a single copy.
    state.removeChild (state.getChildWithName (repeatNodeKey), nullptr);
    state.appendChild (node, nullptr);
}

void GlitchProcessor::loadExtraParameterValues (const juce::ValueTree& state)
{
    const auto node = state.getChildWithName (repeatNodeKey);

    // A state without this node leaves the repeats' level stage as it is.
    if (node.isValid())
        repeatNode.loadState (node);
}

void GlitchProcessor::loadExtraState (juce::ValueTree state)
{
    filter.applyStateTree (state);
    sequence.loadState (state);
    // Comes after the state has been applied, so the shaped ranges are the ones that remain.
    configureShapedParameters();
}
