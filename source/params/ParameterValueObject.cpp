#include "params/ParameterValueObject.h"
#include "params/Quantisers.h"

#include <cmath>

ParameterValueObject::~ParameterValueObject()
{
    cancelPendingUpdate();
}

//==============================================================================
void ParameterValueObject::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;   // the store never holds a non-number: the value stays

    if (std::abs (newValue) <= 1.0e-8f)
        newValue = 0.0f;

    if (value.load (std::memory_order_relaxed) == newValue)
        return;

    value.store (newValue, std::memory_order_relaxed);
    notifyListeners();
}

//==============================================================================
void ParameterValueObject::setIcons (ParameterIcon newOffIcon, ParameterIcon newOnIcon)
{
    offIcon = std::move (newOffIcon);
    onIcon = std::move (newOnIcon);
}

void ParameterValueObject::setIconsOnMessageThread (std::function<ParameterIcon()> offSource,
                                                    std::function<ParameterIcon()> onSource)
{
    changeOnMessageThread ([off = std::move (offSource), on = std::move (onSource)] (ParameterValueObject& target)
                           {
                               auto read = [] (const std::function<ParameterIcon()>& source)
                               {
                                   return source != nullptr ? source() : ParameterIcon();
                               };

                               target.setIcons (read (off), read (on));
                           });
}

void ParameterValueObject::changeOnMessageThread (std::function<void (ParameterValueObject&)> change)
{
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        change (*this);
        return;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Only a deferred call holds a reference: the object is then owned by reference count.
    juce::MessageManager::callAsync ([self = Ptr (this), change = std::move (change)] { change (*self); });
}

void ParameterValueObject::notifyListeners()
{
    listeners.call ([this] (Listener& l) { l.parameterValueObjectChanged (*this); });
}

void ParameterValueObject::handleAsyncUpdate()
{
    notifyListeners();
}

void ParameterValueObject::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);   // the list ignores a listener already registered
}

void ParameterValueObject::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
ParameterValueObject::RangeBlock& ParameterValueObject::getBlock (RangeMode m) noexcept
{
    switch (m)
    {
        case RangeMode::beat:   return beatBlock;
        case RangeMode::pitch:  return pitchBlock;
        case RangeMode::unquantised:
        default:                return unquantisedBlock;
    }
}

const ParameterValueObject::RangeBlock& ParameterValueObject::getBlock (RangeMode m) const noexcept
{
    return const_cast<ParameterValueObject*> (this)->getBlock (m);
}

ParameterValueObject::RangeBlock& ParameterValueObject::getActiveBlock() noexcept              { return getBlock (mode); }
const ParameterValueObject::RangeBlock& ParameterValueObject::getActiveBlock() const noexcept  { return getBlock (mode); }

void ParameterValueObject::setFullAndCurrentRange (float start, float end)
{
    auto& block = getActiveBlock();
    block.fullRange.start = start;
    block.fullRange.end = end;
    block.currentRange.start = start;
    block.currentRange.end = end;
}

void ParameterValueObject::setCurrentRange (float start, float end)
{
    auto& block = getActiveBlock();
    block.currentRange.start = start;
    block.currentRange.end = end;
}

void ParameterValueObject::resetCurrentRange()
{
    auto& block = getActiveBlock();
    block.currentRange = block.fullRange;
}

void ParameterValueObject::setSkew (float skew)
{
    getActiveBlock().fullRange.skew = skew;
}

void ParameterValueObject::setRangeForMode (int m, const juce::NormalisableRange<float>& range, bool keySelectable)
{
    if (m == (int) RangeMode::pitch)
    {
        pitchBlock.hasRange = true;
        pitchBlock.units = "semis";
        pitchBlock.fullRange = range;
        pitchBlock.currentRange = range;
        pitchBlock.baseKey = 0;
        pitchBlock.keySelectable = keySelectable;
    }
    else if (m == (int) RangeMode::beat)
    {
        beatBlock.hasRange = true;
        beatBlock.units = "meas";
        beatBlock.fullRange = range;
        beatBlock.currentRange = range;
    }
    else if (m == (int) RangeMode::unquantised)
    {
        unquantisedBlock.fullRange = range;
        unquantisedBlock.currentRange = range;
    }
}

void ParameterValueObject::setUnits (const juce::String& newUnits)
{
    if (newUnits == units)
        return;

    units = newUnits;
    unquantisedBlock.units = newUnits;
}

//==============================================================================
void ParameterValueObject::clampValueIntoCurrentRange()
{
    const auto& r = getActiveBlock().currentRange;
    const auto v = getValue();
    setValue (v < r.start ? r.start : juce::jmin (v, juce::jmax (r.start, r.end)));
}

void ParameterValueObject::setBeatQuantisation (int index)
{
    if (index == 6 || index == 9)
    {
        integerOnly = true;
        return;
    }

    qIndex = index;

    if (index == 0)
    {
        mode = RangeMode::unquantised;
        setUnits (unquantisedBlock.units);
    }
    else
    {
        mode = RangeMode::beat;
        beatBlock.hasRange = true;
        pitchScaleMask = 1;
        beatBlock.units = "meas";
        setUnits ("meas");
    }

    clampValueIntoCurrentRange();
}

void ParameterValueObject::setPitchQuantisation (int mask)
{
    pitchScaleMask = mask;

    if (mask == 1)
    {
        mode = RangeMode::unquantised;
        setUnits (unquantisedBlock.units);
    }
    else
    {
        pitchBlock.hasRange = true;
        mode = RangeMode::pitch;
        pitchBlock.units = "semis";
        setUnits ("semis");
        qIndex = 0;
    }

    clampValueIntoCurrentRange();
}

float ParameterValueObject::quantise (float v) const
{
    if (qIndex != 0)
        return (float) quantiseBeat (v, qIndex);

    if (pitchScaleMask != 1)
        return (float) quantisePitch (pitchBlock.baseKey, pitchScaleMask, v);

    return v;
}

//==============================================================================
ParameterValueObject::RangeBlock& ParameterValueObject::getDefaultBlock() noexcept
{
    if (qIndex != 0)
        return beatBlock;

    return pitchScaleMask == 1 ? unquantisedBlock : pitchBlock;
}

const ParameterValueObject::RangeBlock& ParameterValueObject::getDefaultBlock() const noexcept
{
    return const_cast<ParameterValueObject*> (this)->getDefaultBlock();
}

void ParameterValueObject::setDefaultValue (float v, bool isNormalised)
{
    if (! isNormalised)
    {
        const auto& r = getActiveBlock().fullRange;
        const auto length = r.end - r.start;
        v = length != 0.0f ? (v - r.start) / length : 0.0f;
    }

    getDefaultBlock().defaultValue = v;
}

float ParameterValueObject::getDefaultValue() const noexcept
{
    return getDefaultBlock().defaultValue;
}

//==============================================================================
bool ParameterValueObject::setGesture (bool inGesture)
{
    bool expected = ! inGesture;

    if (! gesture.compare_exchange_strong (expected, inGesture))
        return false;

    listeners.call ([this] (Listener& l) { l.parameterValueObjectGestureChanged (*this); });
    return true;
}

void ParameterValueObject::setEnabled (bool shouldBeEnabled)
{
    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        listeners.call ([this] (Listener& l) { l.parameterValueObjectEnabledChanged (*this); });
}
