/*
 * Turns seven parameters into segment times, a sustain level and curve shapes, and plays them as a
 * gain over audio or as one value per block. noteOn and noteOff pick a stage and the point on its
 * curve that matches the current level; advance and applyToBuffer then move segmentTime on, switch
 * stages and read the level from levelAt. These calls run updateParameters before they use a
 * curve, so a changed setting is derived again first. Derived settings are atomics that the
 * message thread may store too, while state, segmentTime and active are plain members, the first
 * two copied out by publishState.
 */
#include "synth/env/ADSR_Generator.h"

#include "core/AudioCallbackScope.h"
#include "core/MySharedData.h"
#include "params/MidiParam.h"

#include <cmath>

namespace
{
struct ParameterDefinition
{
    const char* name;
    const char* units;
    float start, end;
    float skew;            // 0: skew for the centre value below
    float centre;
    float defaultProportion;
    float value;
};

// Rows go by position: the constructor gives row i to parameters[i], so their order must stay that
// of ParameterIndex. Sustain is the one row with skew 0 and so takes its skew from the centre, -6
// dB.
constexpr ParameterDefinition definitions[] = {
    { "Attack",        "ms", 0.1f,   6000.0f, 0.3f, 0.0f,  0.05f, 0.1f },
    { "Decay",         "ms", 0.1f,   6000.0f, 0.3f, 0.0f,  0.1f,  0.2f },
    { "Sustain",       "dB", -80.0f, 0.0f,    0.0f, -6.0f, 1.0f,  0.0f },
    { "Release",       "ms", 1.0f,   6000.0f, 0.3f, 0.0f,  0.3f,  50.0f },
    { "Attack Slope",  "%",  -100.0f, 100.0f, 1.0f, 0.0f,  0.3f,  0.0f },
    { "Decay Slope",   "%",  -100.0f, 100.0f, 1.0f, 0.0f,  0.7f,  0.0f },
    { "Release Slope", "%",  -100.0f, 100.0f, 1.0f, 0.0f,  0.7f,  0.0f },
};

std::unique_ptr<MidiParam> makeParameter (const ParameterDefinition& definition)
{
    // The normalised range is 0..1; the plain range, such as 0.1..6000 ms, is set below, ahead of
    // the skew and the plain value that relate to it.
    auto p = std::make_unique<MidiParam> (definition.name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setUnits (definition.units);
    p->setRange (definition.start, definition.end);

    if (definition.skew > 0.0f)
        p->setSkew (definition.skew);
    else
        p->setSkewForCentre (definition.centre);

    p->setDefaultValue (definition.defaultProportion, true);
    p->setPlainValue (definition.value);
    return p;
}

bool onMessageThread()
{
    // Asking without creating keeps a background thread from bringing a message manager into
    // being; with none, the answer is false.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

double clampTime (double ms)
{
    // NaN would slip through jlimit, since its comparisons all fail, so a time that is not finite
    // becomes 0.1 ms. That includes +infinity, which does not become the maximum.
    return std::isfinite (ms) ? juce::jlimit (ADSR_Generator::minimumTimeMs, ADSR_Generator::maximumTimeMs, ms)
                              : ADSR_Generator::minimumTimeMs;
}
} // namespace

//==============================================================================
ADSR_Generator::ADSR_Generator()
    : sharedData (getSharedData())
{
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i] = makeParameter (definitions[i]);

    // getParameter dereferences the pointers filled by the loop above, so the curves have to come
    // after it.
    attackCurve = std::make_unique<BezierCacher> (getParameter (attackSlopeParam), true);
    decayCurve = std::make_unique<BezierCacher> (getParameter (decaySlopeParam), false);
    releaseCurve = std::make_unique<BezierCacher> (getParameter (releaseSlopeParam), false);

    // Nothing else can see the new parameters yet, so the set-up needs no lock; the listeners are
    // registered on the message thread (now, or soon when built elsewhere).
    registerAsListener();

    // The units go first: updateSustain converts the value by the cached units.
    refreshSustainUnits();
    for (int i : { attackParam, decayParam, releaseParam })
        updateTime (i);
    updateSustain();
}

ADSR_Generator::~ADSR_Generator()
{
    // Clearing first makes a registration still waiting in the message queue find a null reference
    // instead of a dying envelope.
    masterReference.clear();

    // The parameters die with the envelope, so from another thread there is nothing to detach.
    if (onMessageThread())
        for (auto& p : parameters)
            p->removeChangeListener (this);
}

void ADSR_Generator::registerAsListener()
{
    if (onMessageThread())
    {
        for (auto& p : parameters)
            p->addChangeListener (this);
        return;
    }

    // Without a message manager no listener is attached; parameter changes then still arrive
    // through updateParameters at the next block.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // The envelope may be gone by the time this runs, hence the weak reference rather than a
    // captured this.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<ADSR_Generator> (this)]
    {
        if (auto* self = weak.get())
            for (auto& p : self->parameters)
                p->addChangeListener (self);
    });
}

void ADSR_Generator::publishState() noexcept
{
    // Two separate relaxed stores: a reader on another thread can briefly pair the new stage with
    // the old time.
    shownState.store (state, std::memory_order_relaxed);
    shownSegmentTime.store (segmentTime, std::memory_order_relaxed);
}

void ADSR_Generator::notifyChange()
{
    // Change messages post to the message queue: only from the message thread itself, outside
    // an audio callback.
    if (AudioCallbackScope::canNotifyDirectly())
        sendChangeMessage();
}

//==============================================================================
double ADSR_Generator::measuresToMs (double measures, double bpm, int numerator)
{
    // Zero tempo or metre would end in a division by zero, so 120 bpm and 4 beats stand in.
    if (bpm == 0.0)
        bpm = 120.0;
    if (numerator == 0)
        numerator = 4;

    // bpm / (numerator * 60) is measures per second. One measure at 120 bpm in 4: 120 / 240 = 0.5
    // per second, so 2000 ms.
    return measures / (bpm / (numerator * 60.0)) * 1000.0;
}

// An empty result means "leave the time as it is", which differs from the 0.1 ms given when there
// is no value object.
std::optional<double> ADSR_Generator::timeFromParameter (int index) const
{
    const auto& p = getParameter (index);
    auto* vo = p.getValueObject();

    if (vo == nullptr)
        return minimumTimeMs;

    if (vo->isBeatMode())   // "meas"
    {
        const auto& transport = sharedData->getPlayHead();
        return clampTime (measuresToMs (vo->getValue(), transport.getBpm(), transport.getNumerator()));
    }

    if (vo->isPitchMode())  // units that are not times: keep the time
        return std::nullopt;

    return clampTime (vo->getValue());   // "ms"
}

void ADSR_Generator::storeTime (int index, double ms)
{
    ms = clampTime (ms);
    auto& time = index == attackParam ? attackTime : (index == decayParam ? decayTime : releaseTime);
    auto& curve = index == attackParam ? *attackCurve : (index == decayParam ? *decayCurve : *releaseCurve);

    // The curve's length is compared as well as the time, because lookups depend on both agreeing;
    // equal values skip the curve's update.
    if (time.load() != ms || curve.getLength() != ms)
    {
        time.store (ms);
        curve.setLength (ms);
    }
}

void ADSR_Generator::updateTime (int index)
{
    if (auto ms = timeFromParameter (index))
        storeTime (index, *ms);
}

void ADSR_Generator::refreshSustainUnits()
{
    const auto units = getSustain().getUnits();
    // Kept as an enum so that the audio thread switches on a number instead of comparing text.
    // Call this again wherever the units may have changed, before updateSustain.
    sustainUnits.store (units == "dB" ? SustainUnits::decibels
                                      : (units == "%" ? SustainUnits::percent : SustainUnits::other));
}

void ADSR_Generator::updateSustain()
{
    auto* vo = getSustain().getValueObject();
    if (vo == nullptr || sampleRate <= 0.0)
        return;

    double v = vo->getValue();
    switch (sustainUnits.load())
    {
        // -6 dB gives 10^(-0.3), about 0.501. At -100 dB and below the level is exactly 0, which
        // lets isActive end a note that sustains there.
        case SustainUnits::decibels: v = v > -100.0 ? std::pow (10.0, v / 20.0) : 0.0; break;
        case SustainUnits::percent:  v = v / 100.0; break;
        case SustainUnits::other:    break;
    }

    sustainLevel.store (std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0);
}

void ADSR_Generator::updateTimes()
{
    for (int i : { attackParam, decayParam, releaseParam })
        updateTime (i);

    attackCurve->refreshSlope();
    decayCurve->refreshSlope();
    releaseCurve->refreshSlope();
    updateSustain();
}

// Compares inputs by pointer and value, and the stored result too: if 200 ms was applied and
// another thread stored 500, the setting counts as changed and is derived again.
bool ADSR_Generator::isApplied (int index, double context, double stored) noexcept
{
    auto* vo = getParameter (index).getValueObject();
    const void* ranges = vo != nullptr ? &vo->getRanges() : nullptr;
    const auto value = vo != nullptr ? vo->getValue() : 0.0f;
    auto& applied = appliedSettings[(size_t) index];

    if (applied.source == vo && applied.ranges == ranges && applied.value == value
        && applied.context == context && applied.result == stored)
        return true;

    // NaN equals nothing, so the setting stays unapplied until the caller fills in the result.
    // This assignment also resets inMeasures to false.
    applied = { vo, ranges, value, context, std::numeric_limits<double>::quiet_NaN() };
    return false;
}

void ADSR_Generator::applyTime (int index) noexcept
{
    // A time in measures follows the transport's tempo and metre. (Whether it is in measures is
    // known while its range set stays the one last seen, which saves reading the set.)
    auto* vo = getParameter (index).getValueObject();
    auto& applied = appliedSettings[(size_t) index];
    const bool sameRanges = vo != nullptr && applied.source == vo && applied.ranges == &vo->getRanges();
    const bool inMeasures = sameRanges ? applied.inMeasures : (vo != nullptr && vo->isBeatMode());
    auto context = 0.0;

    if (inMeasures)
    {
        const auto& transport = sharedData->getPlayHead();
        // The length of one measure stands for tempo and metre together: going from 120 to 90 bpm
        // in 4 moves it from 2000 to about 2667 ms and forces a new time. For other units the
        // context stays 0, so tempo changes cost nothing.
        context = measuresToMs (1.0, transport.getBpm(), transport.getNumerator());
    }

    auto& time = index == attackParam ? attackTime : (index == decayParam ? decayTime : releaseTime);

    if (isApplied (index, context, time.load()))
        return;

    updateTime (index);
    // Read back rather than computed, since updateTime may have clamped the time or left the old
    // one in place.
    applied.result = time.load();
    // Has to follow isApplied, which has just overwritten this flag.
    applied.inMeasures = inMeasures;
}

void ADSR_Generator::applySustain() noexcept
{
    // The units count as 0, 1 or 2, and a half is added while there is no sample rate.
    // updateSustain does nothing in that state, so gaining a rate changes the context and triggers
    // it again.
    const auto context = (double) sustainUnits.load() + (sampleRate > 0.0 ? 0.0 : 0.5);

    if (isApplied (sustainParam, context, sustainLevel.load()))
        return;

    updateSustain();
    appliedSettings[(size_t) sustainParam].result = sustainLevel.load();
}

void ADSR_Generator::applySlope (int index, BezierCacher& curve) noexcept
{
    // The curve's control point is the stored result here, so a refresh made by the message thread
    // with another outcome is noticed as well.
    if (isApplied (index, 0.0, (double) curve.getControlPoint()))
        return;

    curve.refreshSlope();
    appliedSettings[(size_t) index].result = (double) curve.getControlPoint();
}

void ADSR_Generator::updateParameters() noexcept
{
    applyTime (attackParam);
    applyTime (decayParam);
    applyTime (releaseParam);
    applySustain();
    applySlope (attackSlopeParam, *attackCurve);
    applySlope (decaySlopeParam, *decayCurve);
    applySlope (releaseSlopeParam, *releaseCurve);
}

void ADSR_Generator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < numParameters; ++i)
    {
        if (source != parameters[(size_t) i].get())
            continue;

        switch (i)
        {
            case attackParam:
            case decayParam:
            case releaseParam:      updateTime (i); break;
            // A change message does not say what changed, so the units are read again before the
            // value is converted.
            case sustainParam:      refreshSustainUnits(); updateSustain(); break;
            case attackSlopeParam:  attackCurve->refreshSlope(); break;
            case decaySlopeParam:   decayCurve->refreshSlope(); break;
            case releaseSlopeParam: releaseCurve->refreshSlope(); break;
            default: break;
        }
    }

    // Passes the change on to the envelope's own listeners, after the derived values are up to
    // date.
    sendChangeMessage();
}

//==============================================================================
void ADSR_Generator::prepare (int newSampleRate)
{
    // Keeps the previous rate, so the divisions by sampleRate in advance and applyToBuffer stay
    // away from zero.
    if (newSampleRate < 1)
        return;

    sampleRate = newSampleRate;
    for (int i : { attackParam, decayParam, releaseParam })
        updateTime (i);
    updateSustain();
}

// These three store a time without touching the parameter. The next updateParameters sees a result
// it did not apply and goes back to the parameter's time, unless the parameter is in pitch mode,
// where the stored time stays.
void ADSR_Generator::setAttackTime (float ms)   { storeTime (attackParam, ms); }
void ADSR_Generator::setDecayTime (float ms)    { storeTime (decayParam, ms); }
void ADSR_Generator::setReleaseTime (float ms)  { storeTime (releaseParam, ms); }

void ADSR_Generator::setSustainLevel (float newLevel)
{
    // Like the times above, this holds until updateParameters derives the level from the parameter
    // again.
    sustainLevel.store (std::isfinite (newLevel) ? juce::jlimit (0.0, 1.0, (double) newLevel) : 0.0);
}

void ADSR_Generator::setSustainInDb (bool inDb)
{
    auto& p = getSustain();
    p.setUnits (inDb ? "dB" : "%");

    if (auto* vo = p.getValueObject())
    {
        if (inDb)
            vo->setFullAndCurrentRange (-120.0f, 0.0f);
        else
            vo->setFullAndCurrentRange (0.0f, 100.0f);

        vo->setSkew (inDb ? 5.0f : 1.0f);
    }

    refreshSustainUnits();
    updateSustain();
}

void ADSR_Generator::setDecayEnabled (bool shouldDecay)
{
    // Read where an attack ends, so switching it off during a decay lets that decay run on.
    decayStage.store (shouldDecay);
    notifyChange();
}

//==============================================================================
double ADSR_Generator::levelAt (int forState, double ms)
{
    switch (forState)
    {
        case attack:  return attackCurve->lookup (ms);
        // The curve's travel is scaled to the distance from 1 to the sustain level: with sustain
        // 0.5 and a lookup of 0.4 the level is 1 - 0.5 * 0.4 = 0.8. The release below is not
        // scaled this way; it falls from 1, and findStartTime enters it part-way.
        case decay:   return 1.0 - (1.0 - sustainLevel.load()) * decayCurve->lookup (ms);
        case sustain: return sustainLevel.load();
        case release: return 1.0 - releaseCurve->lookup (ms);
        default:      return 0.0;
    }
}

double ADSR_Generator::findStartTime (int forState)
{
    // Where on the attack (rising) or release (falling) curve the current level lies: scanned in
    // 1 % steps of the segment, then narrowed down so the level continues without a step.
    const bool rising = forState == attack;
    const double length = rising ? attackTime.load() : releaseTime.load();
    const double current = level.load();

    // From silence an attack starts at its beginning, while a release is already at its end.
    if (current <= 0.0)
        return rising ? 0.0 : length;
    if (rising && current >= 1.0)
        return length;

    // Strict comparisons: a point exactly at the current level does not count as passed.
    const auto passed = [&] (double t) { return rising ? levelAt (attack, t) > current : levelAt (release, t) < current; };

    for (int c = 0; c <= 100; ++c)
    {
        double hi = c / 100.0 * length;
        if (! passed (hi))
            continue;

        if (c == 0)
            return hi;

        // lo has not passed the level and hi has; each halving keeps that so. On a straight 1000
        // ms release from 0.5, c stops at 51, and 24 halvings of 500..510 close in on 500 ms.
        double lo = (c - 1) / 100.0 * length;
        for (int i = 0; i < 24; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (passed (mid) ? hi : lo) = mid;
        }
        return hi;
    }

    return length;
}

void ADSR_Generator::noteOn (bool resetLevel)
{
    updateParameters();   // the start point is found on the curve that will be played
    segmentStartLevel = level.load();
    state = attack;
    active = true;

    // Must precede findStartTime, which reads level and then returns 0 for the attack.
    if (resetLevel)
        level.store (0.0);

    segmentTime = findStartTime (attack);
    publishState();
}

void ADSR_Generator::noteOff (bool allowTailOff)
{
    if (allowTailOff)
    {
        updateParameters();
        state = release;
        segmentTime = findStartTime (release);
        segmentStartLevel = level.load();
    }
    else
    {
        level.store (0.0);
        state = idle;
        segmentTime = 0.0;
        active = false;
    }

    publishState();
}

void ADSR_Generator::reset()
{
    state = idle;
    active = false;
    level.store (0.0);
    publishState();
    notifyChange();
}

bool ADSR_Generator::isActive()
{
    if (! enabled.load())
        return false;

    // An attack is exempt because it starts at level 0. Elsewhere silence ends the note, including
    // a sustain whose level is 0.
    if (level.load() <= 0.0 && state != attack)
    {
        state = idle;
        active = false;
        publishState();
    }

    return active;
}

//==============================================================================
float ADSR_Generator::advance (int numSamples)
{
    updateParameters();
    // The step is in milliseconds: 512 samples at 44100 Hz are about 11.6 ms.
    segmentTime += (float) (numSamples * 1000.0 / sampleRate);

    if (state == attack && segmentTime >= attackTime.load())
    {
        if (decayStage.load())
        {
            state = decay;
            segmentStartLevel = 1.0;
            // The overshoot is carried into the decay: with a 10 ms attack and 11.6 ms elapsed,
            // the decay begins at 1.6 ms.
            segmentTime -= attackTime.load();
        }
        else
        {
            state = sustain;
        }
    }

    // level is still that of the previous call, so the decay ends once its time is up and that
    // level lies no more than 0.001 above the sustain.
    if (state == decay && segmentTime >= decayTime.load() && level.load() - sustainLevel.load() <= 0.001)
    {
        segmentTime = 0.0;
        level.store (sustainLevel.load());
        state = sustain;
    }

    if (state == release && segmentTime >= releaseTime.load())
    {
        state = idle;
        level.store (0.0);
        active = false;
        segmentTime = 0.0;
    }

    // Uses the stage as the checks above left it, so a release that has just ended returns 0 from
    // idle.
    const double newLevel = levelAt (state, segmentTime);
    level.store (newLevel);
    publishState();
    return (float) newLevel;
}

void ADSR_Generator::applyToBuffer (juce::AudioBuffer<float>& buffer, float gain)
{
    if (! enabled.load())
    {
        // A disabled envelope still applies the gain, and to every channel, not just the first
        // two.
        if (gain != 1.0f)
            buffer.applyGain (gain);

        return;
    }

    updateParameters();

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    double current = level.load();

    // Silence outside an attack clears the whole buffer and skips the sample loop. active is left
    // alone here; isActive turns it off.
    if (current == 0.0 && state != attack)
    {
        state = idle;
        publishState();
        buffer.clear();
        return;
    }

    const double step = 1000.0 / sampleRate;
    const double sustainValue = sustainLevel.load();
    float* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    int i = 0;

    // Stops once the sustain is reached; idle does not stop it, so samples after a finished
    // release are multiplied by 0.
    for (; i < n && state != sustain; ++i)
    {
        segmentTime += step;

        // Tests the previous sample's level, not the time, so the decay starts its clock at 0 with
        // nothing carried over.
        if (state == attack && current >= 0.995)
        {
            if (decayStage.load())
            {
                state = decay;
                segmentTime = 0.0;
                segmentStartLevel = current;
            }
            else
            {
                state = sustain;
            }
        }

        // Can follow the switch above within the same sample: with the sustain at 1, 0.995 - 1 is
        // already below 0.001 and the decay is skipped.
        if (state == decay && current - sustainValue <= 0.001)
        {
            current = sustainValue;
            state = sustain;
        }

        // About -120 dB, where the release counts as finished whatever its time says.
        if (state == release && current <= 1.0e-6)
        {
            state = idle;
            current = 0.0;
            active = false;
            segmentTime = 0.0;
        }

        current = levelAt (state, segmentTime);
        const auto g = (float) current * gain;

        if (left != nullptr)
            left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    if (i < n)
    {
        // Nothing moves while the sustain holds: the rest of the block is one constant gain.
        segmentTime += step * (n - i);
        current = sustainValue;

        // A buffer with fewer than two channels leaves the missing pointers null.
        for (auto* samples : { left, right })
            if (samples != nullptr)
                juce::FloatVectorOperations::multiply (samples + i, (float) current * gain, n - i);
    }

    level.store (current);
    publishState();

    if (outputLevelMeasured.load (std::memory_order_relaxed))
    {
        // Measured after the gain has been applied. A missing channel counts as 0, so a mono
        // buffer at RMS 0.4 reports 0.2.
        const float rms0 = channels > 0 ? buffer.getRMSLevel (0, 0, n) : 0.0f;
        const float rms1 = channels > 1 ? buffer.getRMSLevel (1, 0, n) : 0.0f;
        outputLevel.store (0.5f * rms1 + 0.5f * rms0);
    }
}

//==============================================================================
void ADSR_Generator::saveParams (juce::ValueTree tree)
{
    // The slopes are not part of this state; loadParams goes through the same four, so the two
    // lists must match.
    for (int i : { attackParam, decayParam, sustainParam, releaseParam })
        getParameter (i).saveState (tree);
}

void ADSR_Generator::loadParams (juce::ValueTree tree)
{
    for (int i : { attackParam, decayParam, sustainParam, releaseParam })
        getParameter (i).loadState (tree);

    // Older states narrowed these ranges; the full travel of the definitions above comes back after
    // every load.
    for (auto [index, start] : { std::pair { (int) attackParam, 0.1f }, std::pair { (int) decayParam, 0.1f },
                                 std::pair { (int) releaseParam, 1.0f } })
        if (auto* vo = getParameter (index).getValueObject())
            vo->setFullAndCurrentRange (start, 6000.0f);

    // Loading may change the units, and updateTimes converts the sustain by the cached ones, so
    // they are refreshed first.
    refreshSustainUnits();
    updateTimes();
}
