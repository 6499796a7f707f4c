/*
 * Each block of input is recorded into a ring one bar long, and a faded copy of part of it, the
 * grain, is looped through a resampler and added to the input or put in its place. Parameter
 * changes become atomic requests in updateParameters(), which process() picks up before it touches
 * the grain. Within a block the bar is sized first, then requests are taken, the input recorded,
 * the dry signal faded, the grain read and mixed, and the level matched last. The atomics for bar
 * length, grain start, grain length and read position tie these steps together, and prepare() must
 * have sized the buffers beforehand.
 */
#include "effects/StutterProcessor.h"

#include "core/MySharedData.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

const EffectParameterRow positionRow { "Grain Position", 0.0f, 100.0f, "%" };
const EffectParameterRow fadeRow { "Fade Length", 0.0f, 100.0f, "%" };

juce::NormalisableRange<float> withCentre (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    range.setSkewForCentre (centre);
    return range;
}

/** A grain or window length: milliseconds with 50 ms in the middle, or measures. */
MidiParam* makeLengthParameter (const char* name, int beatQuantisation)
{
    auto* p = makeEffectParameter ({ name, 0.01f, 500.0f, "ms", 50.0f });
    // The skew puts a sixteenth of a bar at the middle of the control's travel; a linear range
    // would have about a quarter of a bar there.
    p->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, withCentre (1.0f / 256.0f, 0.5f, 0.0625f));
    p->setBeatQuantisation (beatQuantisation);
    p->setPlainValue (0.125f);
    return p;
}

constexpr double rampSeconds = 0.01, levelRampSeconds = 0.001;
} // namespace

StutterProcessor::StutterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 49;

    // Parameters are added in the order of ParamIndex, because the rest of the class looks them up
    // by those indices.
    auto* enabled = addAliasParameter (*this, enabledParam, "Enabled");
    enabled->getValueObject()->setIntegerOnly (true);
    enabled->setMidiMode (MidiParam::toggle);
    enabled->setPlainValue (1.0f);

    addAliasParameter (*this, mixParam, "Mix");

    addParam (makeLengthParameter ("Grain Length", 5))->setDisplayName ("Size");
    addParam (makeLengthParameter ("Grain Window", 3))->setDisplayName ("Window");

    auto* freq = addParam (makeEffectParameter ({ "Grain Freq", 50.0f, 200.0f, "%" }));
    freq->getValueObject()->setFullAndCurrentRange (50.0f, 200.0f);
    freq->setDisplayName ("Freq");
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (-24.0f, 24.0f));
    freq->setPitchQuantisation (4095);
    freq->setUnits ("semis");
    freq->setDefaultValue (0.5f, true);
    freq->setPlainValue (0.0f);   // a new stutter plays at the recorded pitch

    auto* move = addParam (makeEffectParameter ({ "Grain Move", -4.0f, 4.0f, "%" }));
    move->setDisplayName ("Move");
    move->setRangeForMode ((int) ParameterValueObject::RangeMode::beat,
                           juce::NormalisableRange<float> (-4.0f, 4.0f, 0.0f, 0.25f, true));
    move->setBeatQuantisation (5);
    move->setPlainValue (0.0f);

    addParam (makeEffectParameter (positionRow))->setDisplayName ("Position");
    addParam (makeEffectParameter (fadeRow))->setDisplayName ("Fade");

    registerParameters();
}

StutterProcessor::~StutterProcessor()
{
    shutDownThreads();
}

void StutterProcessor::parameterValueChanged (int, float)
{
    // The sound takes every value at the start of a block; editors hear of the change here.
    notifyEditors();
}

void StutterProcessor::loadExtraState (juce::ValueTree)
{
    auto* move = getParam (moveIndex);
    move->getValueObject()->resetCurrentRange();
}

//==============================================================================
float StutterProcessor::lengthInSamples (int index) const noexcept
{
    const auto* p = getParam (index);
    const auto v = p->getPlainValue();
    const auto units = p->getUnits();

    // With a bar of 96000 samples, 0.125 measures give 12000 samples. While the bar is unmeasured
    // the result is 0, which startGrain() refuses.
    if (units == "meas")
        return v * (float) barLength.load (std::memory_order_relaxed);

    if (units == "ms")
        return v * (float) getSampleRate() / 1000.0f;

    return v;
}

float StutterProcessor::getGrainLengthSamples() const noexcept  { return lengthInSamples (lengthIndex); }
float StutterProcessor::getWindowLengthSamples() const noexcept { return lengthInSamples (windowIndex); }

float StutterProcessor::getPitchTarget() const noexcept
{
    const auto* p = getParam (freqIndex);
    const auto v = p->getPlainValue();
    const auto ratio = p->getUnits() == "semis" ? std::pow (2.0f, v / 12.0f) : v / 100.0f;
    // The limits are 0.25 and 4, the same two octaves either way as the semitone range. prepare()
    // sizes the grain and window for this ceiling, so raising it here alone would outgrow them.
    return std::isfinite (ratio) ? juce::jlimit (1.0f / fastestRead, fastestRead, ratio) : 1.0f;
}

int StutterProcessor::wrapToBar (juce::int64 position) const noexcept
{
    const auto length = (juce::int64) juce::jmax (1, barLength.load (std::memory_order_relaxed));
    // The remainder keeps the sign of the position, so a negative one is lifted by a bar: in a bar
    // of 8, -3 becomes 5. The minimum length of 1 avoids a division by zero and makes each
    // position 0 while there is no bar.
    const auto wrapped = position % length;
    return (int) (wrapped < 0 ? wrapped + length : wrapped);
}

//==============================================================================
void StutterProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    resampler.prepare (sampleRate);

    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar;
    const int barRoom = juce::jmax (1024, bar, (int) (maxBarSeconds * sampleRate));
    const int block = juce::jmax (1, blockSize);

    // The grain holds up to half a bar read at the fastest speed; the window one block's read.
    barStorage.setSize (2, barRoom);
    grainStorage.setSize (2, (int) std::ceil (0.5 * barRoom * fastestRead) + 2);
    // For a block of 512 this is 2052 samples. process() asks for at most the summed speeds plus a
    // fraction, rounded up, plus one, here 2050.
    windowStorage.setSize (2, (int) std::ceil (block * fastestRead) + 4);
    output.setSize (2, block);
    increments.ensureStorageAllocated (block);

    for (auto* b : { &barStorage, &grainStorage, &windowStorage, &output })
        b->clear();

    // Zeroed before resizeBar() so that a bar of the same length as before still counts as new and
    // sets barLength again.
    samplesPerBar = 0;
    barLength = 0;
    grainLength = 0;
    grainStart = 0;
    barWritePosition = 0;
    grainReadPosition = 0.0f;
    resizeBar (bar);

    pitch.reset (sampleRate, rampSeconds);
    dryGain.reset (sampleRate, rampSeconds);
    levelGain.reset (sampleRate, levelRampSeconds);
    pitch.setCurrentAndTargetValue (getPitchTarget());
    // The dry gain settles at the value it was heading for, so an input already replaced by the
    // grain does not come back when playback is prepared again.
    dryGain.setCurrentAndTargetValue (dryGain.getTargetValue());
    levelGain.setCurrentAndTargetValue (1.0f);
}

void StutterProcessor::resizeBar (int newSamplesPerBar) noexcept
{
    // A new bar length starts an empty bar (and grain).
    if (newSamplesPerBar == samplesPerBar)
        return;

    samplesPerBar = newSamplesPerBar;
    // A bar longer than the storage uses only what fits. samplesPerBar keeps the measured length,
    // so the comparison above does not see a change, and clear the recording, on each block.
    barLength.store (juce::jlimit (0, barStorage.getNumSamples(), samplesPerBar), std::memory_order_relaxed);
    barStorage.clear();
    grainStorage.clear();
    grainStart = 0;
    grainReadPosition = 0.0f;
}

//==============================================================================
void StutterProcessor::updateParameters()
{
    pitch.setTargetValue (getPitchTarget());

    // Switching on in Live mode cuts a grain where the recording is now; switching off brings
    // the dry signal back.
    const bool enabled = isSwitchOn (enabledParam);

    if (enabled != lastEnabled && isSwitchOn (liveParam))
    {
        if (enabled)
            requestedStart.store (-1);
        else
            dryGain.setTargetValue (1.0f);

        grainReadPosition = 0.0f;
    }

    lastEnabled = enabled;

    // A new "Grain Position" (a click in the editor, the host) starts a grain there.
    const auto position = getParam (positionIndex)->getNormalisedValue();
    const int bar = barLength.load();

    // In a bar of 96000 samples, 0.25 asks for sample 24000, and the full 1.0 wraps round to 0.
    if (position != seenPosition && bar > 0)
        requestedStart.store (wrapToBar ((juce::int64) ((double) bar * position)));

    // Remembered even while there is no bar, so a change made then is dropped rather than acted on
    // later.
    seenPosition = position;

    const auto fade = getParam (fadeIndex)->getPlainValue();

    // Only a rebuild is asked for, not a new start, so the playing grain keeps its place and just
    // gets new fades.
    if (fade != lastFade)
    {
        lastFade = fade;
        rebuildRequested = true;
    }
}

void StutterProcessor::takeRequests() noexcept
{
    // -2 means no request, -1 the current recording position, and 0 or more a position in the bar.
    // Reading and clearing in one exchange keeps a request posted at that moment from being lost;
    // of several posted between two blocks the last one counts.
    const int start = requestedStart.exchange (-2);

    if (start >= -1)
        startGrain (start);

    if (rebuildRequested.exchange (false))
        rebuildGrain (false);
}

void StutterProcessor::startGrain (int position) noexcept
{
    const int bar = barLength.load (std::memory_order_relaxed);
    const auto length = getGrainLengthSamples();

    // A grain must be longer than 1/256 of the bar, 375 samples in a bar of 96000. The negated
    // comparison also turns away a length that is not a number.
    if (bar <= 0 || ! (length > (float) bar / 256.0f))
        return;

    int p = position < 0 ? barWritePosition.load() : wrapToBar (position);
    const int start = grainStart.load();

    // A position inside the playing grain changes nothing ("Grain Position" shows the grain).
    if (p >= start && p <= start + (int) (length * pitch.getTargetValue()))
    {
        // Puts the parameter back from the requested spot to the start of the grain that is still
        // playing.
        showPosition (start);
        return;
    }

    // Snap to the window grid: forwards when the request lies in the window's last fifth.
    const int w = (int) getWindowLengthSamples();

    if (w >= 1)
    {
        const int r = p % w;
        // With a window of 12000, a request at 30000 is half way in and goes back to 24000, while
        // one at 34000 is past 0.8 and goes on to 36000. A boundary at the end of the bar wraps to
        // 0. Windows under one sample skip this, as the remainder would divide by zero.
        p = (float) r / (float) w > 0.8f ? wrapToBar ((juce::int64) p - r + w) : p - r;
    }

    // Must be stored before the rebuild, which cuts the grain from grainStart.
    grainStart = p;
    showPosition (p);
    rebuildGrain (true);

    if (replaceInput.load())
        dryGain.setTargetValue (0.0f);
}

int StutterProcessor::wantedGrainLength() const noexcept
{
    // The grain at the pitch, plus one sample for the read's interpolation, within its room.
    const auto wanted = std::ceil ((double) getGrainLengthSamples() * pitch.getTargetValue());
    // 12000 samples at a pitch of 1.5 give 18001; the result lies between 2 and the size of the
    // storage. The pitch's target is used rather than its gliding value, so a pitch change alters
    // the length once instead of on every block of the glide.
    return (int) juce::jlimit (1.0, (double) grainStorage.getNumSamples() - 1.0, std::isfinite (wanted) ? wanted : 1.0) + 1;
}

void StutterProcessor::showPosition (int position) noexcept
{
    // The grain's start as "Grain Position", which the effect itself does not take as a request.
    auto* param = getParam (positionIndex);
    param->setNormalisedValue ((float) position / (float) juce::jmax (1, barLength.load()), false, 0.0);
    // Read back from the parameter instead of reusing the computed value, because
    // updateParameters() compares for exact equality.
    seenPosition = param->getNormalisedValue();
}

void StutterProcessor::rebuildGrain (bool resetRead) noexcept
{
    // While the stutter is off grainLength stays as it was, so process() finds any mismatch again
    // on later blocks and the grain is cut once the switch is on.
    if (! isSwitchOn (enabledParam) || barLength.load() <= 0)
        return;

    if (resetRead)
        grainReadPosition = 0.0f;

    const int length = wantedGrainLength();

    grainLength = length;
    auto grain = leadingView (grainStorage, length);
    auto bar = leadingView (barStorage, barLength.load());
    // The grain is a copy, so recording over the bar does not alter what is looping, and the fades
    // below leave the recording untouched.
    ringReadWithRamp (grain, bar, wrapToBar (grainStart.load()), 1.0f, 1.0f, length);

    // Fades at both ends: at least a millisecond, at most half the grain.
    const int shortest = juce::jmax (1, (int) (getSampleRate() / 1000.0));
    // A grain of 12001 samples with the fade at 50 % gets 3000 samples at each end; at 0 % and 48
    // kHz it gets 48. The cap at half the length keeps the two ramps from overlapping.
    const int fade = juce::jmin (length / 2, juce::jmax ((int) (getParam (fadeIndex)->getNormalisedValue() * length * 0.5f), shortest));

    if (fade > 0)
    {
        grain.applyGainRamp (0, fade, 0.0f, 1.0f);
        grain.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
    }

    // A rebuild that keeps the read position may have made the grain shorter, leaving that
    // position beyond its end.
    if (grainReadPosition.load() >= (float) length)
        grainReadPosition = 0.0f;
}

//==============================================================================
void StutterProcessor::fillWindow (int needed) noexcept
{
    const int length = grainLength.load();
    auto window = leadingView (windowStorage, needed);
    window.clear();

    if (length <= 0)
        return;

    const float position = grainReadPosition.load();
    const int from = juce::jlimit (0, length - 1, (int) position);
    auto grain = leadingView (grainStorage, length);
    auto* move = getParam (moveIndex);

    // With a length of 12001, reading 513 samples from 11800 passes the end: 201 come from this
    // grain and 312 from the next.
    if (move->getPlainValue() == 0.0f || from + needed < length)
    {
        // The grain loops.
        ringReadWithRamp (window, grain, from, 1.0f, 1.0f, needed);
        return;
    }

    // The pass ends in this block: the rest of this grain, then the start of the moved one.
    const int rest = length - from;
    ringReadWithRamp (window, grain, from, 1.0f, 1.0f, rest);

    // In other units the start stays put, but the grain is still cut afresh and picks up whatever
    // has been recorded there since.
    if (move->getUnits() == "meas")
    {
        const auto bar = (double) barLength.load();
        // The move counts in grain lengths: 0.125 measures of a 96000 bar moved by 1 is 12000
        // samples, so a start of 24000 becomes 36000. Negative results wrap to the end of the bar.
        const auto step = (double) getParam (lengthIndex)->getPlainValue() * bar * move->getPlainValue();
        grainStart = wrapToBar ((juce::int64) std::floor (step + grainStart.load()));
        showPosition (grainStart.load());
    }

    rebuildGrain (false);
    // Set after the rebuild, which may itself zero the position. The value can be negative here;
    // process() adds the distance read in this block.
    grainReadPosition = position - (float) length;   // continues into the new grain

    const int newLength = grainLength.load();
    // This buffer only refers to the window's own memory, so filling it writes straight behind the
    // rest of the old grain.
    juce::AudioBuffer<float> tail (window.getArrayOfWritePointers(), 2, rest, needed - rest);
    ringReadWithRamp (tail, leadingView (grainStorage, newLength), 0, 1.0f, 1.0f, needed - rest);
}

void StutterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = juce::jmin (buffer.getNumSamples(), output.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    // The bar follows the transport: a new length restarts it empty.
    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate());
    resizeBar (bar.samplesPerBar);
    // Comes after resizeBar() because positions and lengths in measures are worked out from the
    // current bar.
    takeRequests();

    const int length = barLength.load();

    if (length <= 0)
        return;

    // prepare() leaves a length of 0, which the wanted length never equals, so the first block
    // with the stutter on and a bar known cuts a grain. Later a new size, pitch or tempo leads
    // here too.
    if (wantedGrainLength() != grainLength.load())
        rebuildGrain (true);

    // Measured now because the buffer is faded and mixed in place below.
    const float inputLevel = channels > 1 ? 0.5f * (buffer.getMagnitude (0, 0, n) + buffer.getMagnitude (1, 0, n))
                                          : buffer.getMagnitude (0, 0, n);

    // Where the transport says this block lies in the bar; within a rounding of where the last
    // block ended, the recording runs on seamlessly.
    int writeAt = wrapToBar (std::llround (bar.fraction * samplesPerBar));
    const int continued = barWritePosition.load();
    const int drift = std::abs (writeAt - continued);

    if (juce::jmin (drift, length - drift) <= 2)
        writeAt = continued;

    auto barRing = leadingView (barStorage, length);
    // Recorded before the dry gain is applied, so the bar holds the full input even when the grain
    // replaces it in the output.
    ringWriteWithRamp (barRing, writeAt, stereoReadView (buffer, n), 1.0f, 1.0f, n);
    barWritePosition = wrapToBar ((juce::int64) writeAt + n);

    const float dryStart = dryGain.getCurrentValue();
    dryGain.skip (n);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGainRamp (ch, 0, n, dryStart, dryGain.getCurrentValue());

    if (isSwitchOn (enabledParam) && grainLength.load() > 0)
    {
        const float position = grainReadPosition.load();
        // The window starts at a whole sample of the grain; the resampler is given the remaining
        // fraction so that the read continues smoothly between blocks.
        const float fraction = position - std::floor (position);

        increments.clearQuick();
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const float speed = pitch.getNextValue();
            increments.add (speed);
            sum += speed;
        }

        const int needed = juce::jmin (windowStorage.getNumSamples(), (int) std::ceil (sum + fraction) + 1);
        fillWindow (needed);

        auto out = leadingView (output, n);
        out.clear();
        resampler.processStretched (leadingView (windowStorage, needed), out, increments, fraction);

        // Read after fillWindow(), which may have cut a grain of another length. In a loop of
        // 12001, position 11800 plus 512 wraps to 311.
        const auto grainNow = (double) grainLength.load();
        auto next = std::fmod ((double) grainReadPosition.load() + sum, grainNow);
        grainReadPosition = (float) (next < 0.0 ? next + grainNow : next);

        for (int ch = 0; ch < channels; ++ch)
        {
            if (replaceInput.load())
                buffer.copyFrom (ch, 0, out, ch, 0, n);
            else
                buffer.addFrom (ch, 0, out, ch, 0, n);
        }
    }

    if (levelMatch.load())
    {
        const float outputLevel = channels > 1 ? 0.5f * (buffer.getMagnitude (0, 0, n) + buffer.getMagnitude (1, 0, n))
                                               : buffer.getMagnitude (0, 0, n);
        // An input level of 0.5 against an output of 0.25 gives a gain of 2; against 0.05 it would
        // be 10 and is held at 4. A nearly silent output keeps a gain of 1.
        const float target = outputLevel > 1.0e-6f ? inputLevel / outputLevel : 1.0f;
        levelGain.setTargetValue (std::isfinite (target) ? juce::jlimit (0.0f, maxLevelGain, target) : 1.0f);
    }
    else
    {
        levelGain.setTargetValue (1.0f);
    }

    const float levelStart = levelGain.getCurrentValue();
    levelGain.skip (n);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGainRamp (ch, 0, n, levelStart, levelGain.getCurrentValue());
}
