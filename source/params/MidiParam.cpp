#include "params/MidiParam.h"
#include "core/MySharedData.h"
#include "core/SharedConstants.h"

#include <cmath>

namespace
{
const juce::NormalisableRange<float>& fallbackRange()
{
    static const juce::NormalisableRange<float> r { 0.0f, 1.0f };
    return r;
}

/** The parameter the host is writing on this thread: its own change is not reported back to the
    host as an edit (an alias sharing the value still reports it). */
thread_local const MidiParam* parameterWrittenByHost = nullptr;

/** The parameter whose value is being reported to the host on this thread: a host that answers
    the report at once by writing the reported value back writes nothing new. */
thread_local const MidiParam* parameterReportedToHost = nullptr;

/** The whole number a whole-number parameter takes: the one toward zero, or the nearest one when
    the value lies within rounding error of it (a skewed range maps 4 to 3.9999 and back). */
float truncateToWholeNumber (float plain)
{
    const auto nearest = std::round (plain);
    const auto tolerance = 1.0e-4f * juce::jmax (1.0f, std::abs (nearest));
    return std::abs (plain - nearest) <= tolerance ? nearest : std::trunc (plain);
}

juce::String identifierOrInvalid (const MidiParam& p)
{
    const auto id = p.getIdentifier().toString();
    return id.isEmpty() ? juce::String ("invalid") : id;
}
} // namespace

//==============================================================================
MidiParam::MidiParam (const juce::String& name, const juce::NormalisableRange<float>& range)
    : juce::RangedAudioParameter (juce::ParameterID { name, parameterVersionHint }, name)
{
    setIdentifier (name);
    valueObject = new ParameterValueObject();
    valueObject->setRangeForMode ((int) ParameterValueObject::RangeMode::unquantised, range, false);
    initialise();
    attachTo (valueObject.get());
}

MidiParam::MidiParam (MidiParam& source)
    : MidiLearner(),
      juce::RangedAudioParameter (juce::ParameterID { identifierOrInvalid (source), parameterVersionHint },
                                  source.getName (1024)),
      ParameterValueObject::Listener(),
      juce::Timer()
{
    valueObject = source.valueObject;
    initialise();
    linkTo (&source, true);
}

MidiParam::MidiParam (const juce::String& newName, MidiParam& source)
    : juce::RangedAudioParameter (juce::ParameterID { newName.isNotEmpty() ? newName : identifierOrInvalid (source),
                                                      parameterVersionHint },
                                  newName)
{
    valueObject = source.valueObject;
    setIdentifier (newName.isNotEmpty() ? newName : identifierOrInvalid (source));
    saveMode = source.saveMode;
    initialise();
    linkTo (&source, true);
}

void MidiParam::initialise()
{
    sharedData = getSharedData();
}

MidiParam::~MidiParam()
{
    stopNotifications();   // first: no delivery may reach a parameter that is going
    stopTimer();
    masterReference.clear();
    detachFromValueObject();
    valueObject = nullptr;
    destroyAutomator();
}

void MidiParam::attachTo (ParameterValueObject* vo)
{
    if (vo != nullptr)
        vo->addListener (this);
}

void MidiParam::detachFromValueObject()
{
    if (valueObject != nullptr)
        valueObject->removeListener (this);
}

//==============================================================================
float MidiParam::plainFromNormalised (float normalised) const
{
    const auto& range = getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

float MidiParam::getPlainValue() const noexcept
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->getValue() : 0.0f;
}

float MidiParam::getNormalisedValue() const noexcept
{
    const auto& range = getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (getPlainValue()));
}

float MidiParam::getValue() const
{
    float v;

    if (isAutomationRunning())
        v = automatorBaseValue();
    else if (const auto base = modulationBase.load(); base != -1.0f)
        v = base;
    else
        v = getNormalisedValue();

    return isInverted() ? 1.0f - v : v;
}

void MidiParam::setValue (float newValue)
{
    if (parameterReportedToHost == this)
        return;

    if (isStaleEchoAfterLoad (newValue))
    {
        notifyHost();   // the host hears of the value the load set instead
        return;
    }

    // The host knows the value it writes: a report still pending would only echo it back (dropped
    // first, so that a change another thread makes after this write is still reported).
    cancelDelivery (pendingHostValue);

    if (newValue == getValue())
        return;

    const juce::ScopedValueSetter<const MidiParam*> writer (parameterWrittenByHost, this);
    setNormalisedValue (newValue, false, 0.0);
}

float MidiParam::getDefaultValue() const
{
    // The host's default is the normalised position a control's reset and a state without a
    // value land on: the stored proportion goes through the skew first.
    return getDefaultPosition();
}

juce::String MidiParam::getName (int) const
{
    return getDisplayName();
}

juce::String MidiParam::getLabel() const
{
    return getUnits();
}

bool MidiParam::isBoolean() const
{
    const auto& r = getNormalisableRange();
    auto* vo = valueObject.get();
    return r.start == 0.0f && r.end == 1.0f && vo != nullptr && vo->isIntegerOnly();
}

juce::String MidiParam::getText (float normalisedValue, int) const
{
    const auto plain = plainFromNormalised (normalisedValue);

    if (std::abs (plain) < 1.0e9f && plain == std::trunc (plain))
        return juce::String ((juce::int64) plain);

    return juce::String (plain);
}

float MidiParam::getValueForText (const juce::String& text) const
{
    const auto& range = getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (text.getFloatValue()));
}

juce::String MidiParam::getCurrentValueAsText() const
{
    return juce::String (getPlainValue(), 2);
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->getFullRange() : fallbackRange();
}

const juce::NormalisableRange<float>& MidiParam::getCurrentRange() const
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->getCurrentRange() : fallbackRange();
}

juce::String MidiParam::getUnits() const
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->getUnits() : juce::String();
}

//==============================================================================
void MidiParam::setNormalisedValue (float a, bool shouldNotifyHost, double)
{
    // Every value from outside (host, state, MIDI, modulation) comes through here: a value that is
    // not a number, or not a normalised value at all, is refused and the parameter keeps its own.
    if (! std::isfinite (a))
        return;

    lastChangeMs.store (juce::Time::getMillisecondCounter());

    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    if (isInverted())
        a = 1.0f - a;

    // One set of ranges for the whole conversion, whatever another thread changes meanwhile.
    const auto& ranges = vo->getRanges();
    const auto& full = ranges.active().fullRange;
    const auto& current = ranges.active().currentRange;

    auto plain = full.snapToLegalValue (full.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, a)));
    plain = current.snapToLegalValue (plain);
    plain = vo->quantise (plain);
    plain = full.snapToLegalValue (plain);

    const bool wholeSteps = vo->isIntegerOnly() || full.interval > 0.0f;

    if (vo->isIntegerOnly())
        plain = truncateToWholeNumber (plain);

    const auto e = full.convertTo0to1 (full.snapToLegalValue (plain));
    const bool automationRuns = isAutomationRunning();

    if (automationRuns)
    {
        setAutomatorBaseValue (e);
    }
    else
    {
        auto base = modulationBase.load();

        while (base != -1.0f && ! modulationBase.compare_exchange_weak (base, e)) {}

        // A stepped value is stored as the step itself: through a skewed range it would come
        // back a rounding error below (4 as 3.9999), which readers would truncate to 3.
        if (base == -1.0f)
            vo->setValue (wholeSteps ? plain : full.snapToLegalValue (full.convertFrom0to1 (e)));
    }

    if (! shouldNotifyHost)
        return;

    if (! automationRuns)
        notifyHost();

    signalChange();
}

void MidiParam::setPlainValue (float plain)
{
    if (! std::isfinite (plain) || getPlainValue() == plain)
        return;

    const auto& range = getNormalisableRange();
    setNormalisedValue (range.convertTo0to1 (range.snapToLegalValue (plain)), true, 0.0);
}

float MidiParam::getDisplayValue() const
{
    return isAutomationRunning() ? automatorBaseValue() : getValue();
}

void MidiParam::notifyHost() noexcept
{
    requestDelivery (pendingHostValue);
}

void MidiParam::reportValueToHost()
{
    const auto value = getValue();

    if (auto* vo = valueObject.get())
        reportedAtLoad.store (vo->getStateLoads());

    reportedValue.store (value);

    // Only the listeners hear of it: writing the value back (as setValueNotifyingHost does) could
    // undo a newer value set on another thread meanwhile.
    const juce::ScopedValueSetter<const MidiParam*> reporting (parameterReportedToHost, this);
    sendValueChangedMessageToListeners (value);
}

bool MidiParam::isStaleEchoAfterLoad (float hostValue) noexcept
{
    // Whatever the host writes answers the last report: only the first write after it is looked at.
    const auto reported = reportedValue.exchange (-1.0f);
    auto* vo = valueObject.get();

    if (reported < 0.0f || reported != hostValue || vo == nullptr || vo->getStateLoads() == reportedAtLoad.load())
        return false;

    return juce::Time::getMillisecondCounter() - vo->getLastStateLoadMs() < staleEchoWindowMs;
}

void MidiParam::parameterValueObjectChanged (ParameterValueObject& changed)
{
    if (&changed != valueObject.get())
        return;

    markValueChanged();

    if (hasHostIndex() && parameterWrittenByHost != this)
        notifyHost();

    signalChange();
}

void MidiParam::markValueChanged() noexcept
{
    if (valueChangeFlags != nullptr)
        valueChangeFlags->fetch_or (valueChangeBit);
}

//==============================================================================
void MidiParam::setRange (float min, float max)
{
    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    const auto& current = vo->getCurrentRange();

    if (current.start == min && current.end == max)
        return;

    vo->changeRanges ([=] (ParameterValueObject::Ranges& ranges)
                      {
                          auto& block = ranges.active();
                          auto& full = block.fullRange;

                          if ((full.start == 0.0f && full.end == 1.0f) || min < full.start || max > full.end)
                          {
                              full.start = min;
                              full.end = max;
                          }

                          block.currentRange.start = min;
                          block.currentRange.end = max;
                      });

    const auto v = vo->getValue();
    vo->setValue (v < min ? min : (v > max ? max : v));
    signalChange();
}

void MidiParam::setSkew (float skew)
{
    if (auto* vo = valueObject.get())
        vo->setSkew (skew);
}

void MidiParam::setSkewForCentre (float centre)
{
    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    vo->changeRanges ([=] (ParameterValueObject::Ranges& ranges)
                      {
                          auto& full = ranges.active().fullRange;
                          const auto proportion = (centre - full.start) / (full.end - full.start);

                          if (! (proportion > 0.0f && proportion < 1.0f))
                              return;   // a centre outside the range has no skew

                          full.symmetricSkew = false;
                          full.skew = std::log (0.5f) / std::log (proportion);
                      });
}

void MidiParam::setUnits (const juce::String& units)
{
    auto* vo = valueObject.get();

    if (vo == nullptr || units == vo->getUnits())
        return;

    if (units == "meas" && ! vo->getBlock (ParameterValueObject::RangeMode::beat).hasRange)
        return;

    vo->setUnits (units);
}

void MidiParam::setDefaultValue (float v, bool isNormalised)
{
    if (auto* vo = valueObject.get())
        vo->setDefaultValue (v, isNormalised);
}

void MidiParam::setRangeForMode (int mode, const juce::NormalisableRange<float>& range, bool keySelectable)
{
    if (auto* vo = valueObject.get())
        vo->setRangeForMode (mode, range, keySelectable);
}

void MidiParam::setBeatQuantisation (int index)
{
    if (auto* vo = valueObject.get())
        vo->setBeatQuantisation (index);
}

void MidiParam::setPitchQuantisation (int mask)
{
    if (auto* vo = valueObject.get())
        vo->setPitchQuantisation (mask);
}

void MidiParam::setBaseKey (int key)
{
    if (auto* vo = valueObject.get())
        vo->setBaseKey (key);
}

float MidiParam::quantise (float v) const
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->quantise (v) : v;
}

bool MidiParam::isQuantised() const
{
    auto* vo = valueObject.get();
    return vo != nullptr && vo->isQuantised();
}

float MidiParam::applySkew (float t) const
{
    const auto skew = getNormalisableRange().skew;

    if (skew == 1.0f)
        return t;

    if (t == 0.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, std::pow (t, 1.0f / skew));
}

float MidiParam::removeSkew (float t) const
{
    t = juce::jlimit (0.0f, 1.0f, t);
    const auto skew = getNormalisableRange().skew;

    if (skew == 1.0f)
        return t;

    if (t == 0.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, std::pow (t, skew));
}

float MidiParam::getDefaultPosition() const
{
    auto* vo = valueObject.get();
    return vo != nullptr ? vo->getDefaultPosition() : 0.0f;
}

//==============================================================================
void MidiParam::applyMidiValue (float v, double samplePosition)
{
    const auto mode = midiMode.load();

    if (mode == held && v == 0.0f && isHeld())
        return;

    if (mode == toggle)
    {
        if (v == 0.0f)
            return;

        v = getPlainValue() >= 0.5f ? 0.0f : 1.0f;
    }

    beginChangeGesture();
    setNormalisedValue (v, true, samplePosition);
    endChangeGesture();
}

int MidiParam::getMidiFeedbackValue()
{
    return (int) (getNormalisedValue() * 127.0f);
}

void MidiParam::setValueInCurrentRange (float t)
{
    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    const auto& r = vo->getCurrentRange();
    auto v = r.start + juce::jlimit (0.0f, 1.0f, t) * (r.end - r.start);
    v = vo->quantise (v);
    v = v < r.start ? r.start : juce::jmin (v, juce::jmax (r.start, r.end));
    vo->setValue (v);
    signalChange();
}

//==============================================================================
void MidiParam::linkTo (MidiParam* source, bool takeName)
{
    if (source != nullptr)
    {
        extraText = source->extraText;

        if (takeName)
            setDisplayName (source->getName (1024));

        setValueObject (source->valueObject.get());
    }
    else
    {
        setValueObject (new ParameterValueObject());
        setDisplayName ("none");
    }

    signalChange();
}

void MidiParam::setValueObject (ParameterValueObject* newValueObject)
{
    detachFromValueObject();
    valueObject = newValueObject;
    attachTo (newValueObject);
    markValueChanged();
    signalChange();
}
