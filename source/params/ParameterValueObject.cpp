/*
 * Holds a parameter's value together with its ranges, units, quantisation and default, and tells
 * listeners when the value, gesture or enabled state changes. The value is an atomic of its own,
 * while the range settings sit together in a set that an atomic pointer names as current. publish
 * replaces that pointer instead of editing the current set, so a reader keeps a consistent set for
 * the length of its call. Unquantised, beat and pitch settings have separate blocks; the
 * quantisation setters switch between them and then clamp the value into the new current range.
 */
#include "params/ParameterValueObject.h"
#include "params/Quantisers.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Sets replaced at least this long ago are no longer read: every reader holds a set for the
    length of one call (an audio block at most). */
constexpr juce::uint32 rangesGraceMs = 2000;

/** How many kept sets gather before those past their grace are freed. */
constexpr size_t keptRangesBeforeFreeing = 64;

/** Sets the units and the unquantised block's units, when the text differs. */
void changeUnits (ParameterValueObject::Ranges& r, const juce::String& newUnits)
{
    if (newUnits == r.units)
        return;

    r.units = newUnits;
    r.unquantised.units = newUnits;
}

// Compares the numbers exactly, without a tolerance: even the smallest change of a range counts as
// a new one.
bool sameRange (const juce::NormalisableRange<float>& a, const juce::NormalisableRange<float>& b) noexcept
{
    return a.start == b.start && a.end == b.end && a.interval == b.interval && a.skew == b.skew
        && a.symmetricSkew == b.symmetricSkew;
}
} // namespace

// publish relies on this comparison to detect a change. A field added to the block must be added
// here too, or a set differing only in that field would be taken as equal and dropped.
bool ParameterValueObject::RangeBlock::operator== (const RangeBlock& other) const noexcept
{
    return hasRange == other.hasRange && sameRange (fullRange, other.fullRange)
        && sameRange (currentRange, other.currentRange) && baseKey == other.baseKey
        && keySelectable == other.keySelectable && units == other.units && defaultValue == other.defaultValue
        && defaultIsNormalised == other.defaultIsNormalised;
}

ParameterValueObject::RangeBlock& ParameterValueObject::Ranges::block (RangeMode m) noexcept
{
    switch (m)
    {
        case RangeMode::beat:   return beat;
        case RangeMode::pitch:  return pitch;
        case RangeMode::unquantised:
        // An unknown mode falls back to the unquantised block, so the result is always a valid
        // reference.
        default:                return unquantised;
    }
}

const ParameterValueObject::RangeBlock& ParameterValueObject::Ranges::block (RangeMode m) const noexcept
{
    // The cast only shares the switch with the other overload, which changes nothing; the result
    // is const again for the caller.
    return const_cast<Ranges*> (this)->block (m);
}

// Picks the block by quantisation rather than by mode, and beats come first: with a qIndex of 5
// the pitch mask isn't looked at. A mask of 1 means no pitch quantisation.
ParameterValueObject::RangeBlock& ParameterValueObject::Ranges::defaultBlock() noexcept
{
    if (qIndex != 0)
        return beat;

    return pitchScaleMask == 1 ? unquantised : pitch;
}

const ParameterValueObject::RangeBlock& ParameterValueObject::Ranges::defaultBlock() const noexcept
{
    return const_cast<Ranges*> (this)->defaultBlock();
}

// As with RangeBlock, a new field of the set belongs in this comparison, or publish ignores
// changes to it.
bool ParameterValueObject::Ranges::operator== (const Ranges& other) const noexcept
{
    return pitch == other.pitch && unquantised == other.unquantised && beat == other.beat && mode == other.mode
        && qIndex == other.qIndex && pitchScaleMask == other.pitchScaleMask && units == other.units;
}

//==============================================================================
ParameterValueObject::ParameterValueObject()
{
    // A first set with default contents, so the pointer is valid before anyone reads it. Each set
    // is allocated on its own, so its address stays the same when the vector grows.
    keptRanges.push_back ({ std::make_unique<Ranges>(), 0 });
    ranges.store (keptRanges.back().set.get(), std::memory_order_release);
}

ParameterValueObject::~ParameterValueObject()
{
    // An update still queued would otherwise call handleAsyncUpdate on a destroyed object.
    cancelPendingUpdate();
}

void ParameterValueObject::publish (std::unique_ptr<Ranges> next)
{
    // The writer holds rangeWriteLock.
    const auto* current = &getRanges();

    if (*next == *current)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const Ranges* incoming = nullptr;

    // An equal set that is still kept is used again, so switching from A to B and back to A needs
    // two sets, not three.
    for (auto& kept : keptRanges)
        if (*kept.set == *next)
            incoming = kept.set.get();

    if (incoming == nullptr)
    {
        keptRanges.push_back ({ std::move (next), 0 });
        // Read back from the list because next is empty once it has been moved.
        incoming = keptRanges.back().set.get();
    }

    // The release order makes the set's contents visible to a thread that loads the pointer with
    // acquire.
    ranges.store (incoming, std::memory_order_release);

    // The old set stays in the list, because a reader may have fetched its pointer just before the
    // swap. Its grace period counts from this replacement, even if it had been replaced before.
    for (auto& kept : keptRanges)
        if (kept.set.get() == current)
            kept.replacedAtMs = now;

    if (keptRanges.size() < keptRangesBeforeFreeing)
        return;

    keptRanges.erase (std::remove_if (keptRanges.begin(), keptRanges.end(),
                                      [incoming, now] (const KeptRanges& kept)
                                      {
                                          // The incoming set is exempt because its stamp may be 0
                                          // or left from an earlier replacement. The unsigned
                                          // subtraction survives a wrap of the counter: replaced
                                          // at 4294966796 and now 500 gives 1000 ms, so that set
                                          // stays.
                                          return kept.set.get() != incoming && now - kept.replacedAtMs >= rangesGraceMs;
                                      }),
                      keptRanges.end());
}

//==============================================================================
void ParameterValueObject::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;   // the store never holds a non-number: the value stays

    // Tiny remainders such as 0.000000005, and negative zero, are stored as plain 0.
    if (std::abs (newValue) <= 1.0e-8f)
        newValue = 0.0f;

    // An unchanged value notifies nobody, which also ends the round when a listener writes the
    // same value back.
    if (value.load (std::memory_order_relaxed) == newValue)
        return;

    // Stored before the listeners run, so they read the new value. Relaxed order is enough for a
    // number that guards no other data. The listeners are called on the setter's own thread.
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
    // The sources travel with the change and are called only when it runs, so the icons are made
    // on the message thread as well.
    changeOnMessageThread ([off = std::move (offSource), on = std::move (onSource)] (ParameterValueObject& target)
                           {
                               auto read = [] (const std::function<ParameterIcon()>& source)
                               {
                                   // An empty function stands for no icon.
                                   return source != nullptr ? source() : ParameterIcon();
                               };

                               target.setIcons (read (off), read (on));
                           });
}

void ParameterValueObject::changeOnMessageThread (std::function<void (ParameterValueObject&)> change)
{
    // Runs at once and without a Ptr: a Ptr made while the reference count is still 0 would delete
    // the object when it went out of scope.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        change (*this);
        return;
    }

    // Without a message manager nothing could run the deferred call, so the change is dropped.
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
void ParameterValueObject::setFullAndCurrentRange (float start, float end)
{
    // Only the ends move; interval and skew of both ranges stay as they were, and the value isn't
    // clamped.
    changeRanges ([=] (Ranges& r)
                  {
                      auto& block = r.active();
                      block.fullRange.start = start;
                      block.fullRange.end = end;
                      block.currentRange.start = start;
                      block.currentRange.end = end;
                  });
}

void ParameterValueObject::setCurrentRange (float start, float end)
{
    changeRanges ([=] (Ranges& r)
                  {
                      r.active().currentRange.start = start;
                      r.active().currentRange.end = end;
                  });
}

void ParameterValueObject::resetCurrentRange()
{
    // Copies the whole range, so the current range also takes over the full range's skew and
    // interval.
    changeRanges ([] (Ranges& r) { r.active().currentRange = r.active().fullRange; });
}

void ParameterValueObject::setSkew (float skew)
{
    // The current range keeps its own skew until resetCurrentRange copies the full one.
    changeRanges ([=] (Ranges& r) { r.active().fullRange.skew = skew; });
}

void ParameterValueObject::setRangeForMode (int m, const juce::NormalisableRange<float>& range, bool keySelectable)
{
    // Fills the block of the given mode without switching to it; the quantisation setters do that.
    // keySelectable matters for pitch only, where the base key also goes back to 0. An unknown
    // mode changes nothing.
    changeRanges ([&] (Ranges& r)
                  {
                      if (m == (int) RangeMode::pitch)
                      {
                          r.pitch.hasRange = true;
                          r.pitch.units = "semis";
                          r.pitch.fullRange = range;
                          r.pitch.currentRange = range;
                          r.pitch.baseKey = 0;
                          r.pitch.keySelectable = keySelectable;
                      }
                      else if (m == (int) RangeMode::beat)
                      {
                          r.beat.hasRange = true;
                          r.beat.units = "meas";
                          r.beat.fullRange = range;
                          r.beat.currentRange = range;
                      }
                      else if (m == (int) RangeMode::unquantised)
                      {
                          r.unquantised.fullRange = range;
                          r.unquantised.currentRange = range;
                      }
                  });
}

void ParameterValueObject::setUnits (const juce::String& newUnits)
{
    changeRanges ([&] (Ranges& r) { changeUnits (r, newUnits); });
}

void ParameterValueObject::setBaseKey (int key)
{
    changeRanges ([=] (Ranges& r) { r.pitch.baseKey = key; });
}

//==============================================================================
void ParameterValueObject::clampValueIntoCurrentRange()
{
    const auto& r = getActiveBlock().currentRange;
    const auto v = getValue();
    // With a range of 1/64..4, a value of 10 becomes 4. A reversed range such as 5..1 gives its
    // start for any value: 3 is below 5 and becomes 5, and 7 is cut to the larger end, 5.
    setValue (v < r.start ? r.start : juce::jmin (v, juce::jmax (r.start, r.end)));
}

void ParameterValueObject::setBeatQuantisation (int index)
{
    // These two indices leave here, before the block switch and the clamp below.
    if (index == 6 || index == 9)
    {
        setIntegerOnly (true);
        return;
    }

    changeRanges ([=] (Ranges& r)
                  {
                      r.qIndex = index;

                      if (index == 0)
                      {
                          r.mode = RangeMode::unquantised;
                          changeUnits (r, r.unquantised.units);
                      }
                      else
                      {
                          r.mode = RangeMode::beat;
                          r.beat.hasRange = true;
                          // Beat and pitch quantisation exclude each other: choosing beats sets
                          // the mask to 1, and choosing a pitch scale sets qIndex to 0.
                          r.pitchScaleMask = 1;
                          r.beat.units = "meas";
                          changeUnits (r, "meas");
                      }
                  });

    // Must follow the switch, since it reads the block that is active now: a value of 8 that
    // fitted 0.1..10 becomes 4 in a beat range of 1/64..4.
    clampValueIntoCurrentRange();
}

void ParameterValueObject::setPitchQuantisation (int mask)
{
    changeRanges ([=] (Ranges& r)
                  {
                      r.pitchScaleMask = mask;

                      if (mask == 1)
                      {
                          r.mode = RangeMode::unquantised;
                          changeUnits (r, r.unquantised.units);
                      }
                      else
                      {
                          r.pitch.hasRange = true;
                          r.mode = RangeMode::pitch;
                          r.pitch.units = "semis";
                          changeUnits (r, "semis");
                          r.qIndex = 0;
                      }
                  });

    clampValueIntoCurrentRange();
}

float ParameterValueObject::quantise (float v) const
{
    // The set is fetched once, so index, mask and base key belong together even if another thread
    // publishes meanwhile.
    const auto& r = getRanges();

    if (r.qIndex != 0)
        return (float) quantiseBeat (v, r.qIndex);

    if (r.pitchScaleMask != 1)
        return (float) quantisePitch (r.pitch.baseKey, r.pitchScaleMask, v);

    return v;
}

//==============================================================================
void ParameterValueObject::setDefaultValue (float v, bool isNormalised)
{
    changeRanges ([=] (Ranges& r)
                  {
                      auto stored = v;

                      if (! isNormalised)
                      {
                          // A plain value is converted with the active block's full range, skew
                          // included. A range without length would divide by zero, so its default
                          // is stored as 0.
                          const auto& full = r.active().fullRange;
                          stored = full.end != full.start ? full.convertTo0to1 (v) : 0.0f;
                      }

                      auto& block = r.defaultBlock();
                      block.defaultValue = stored;
                      // The flag marks a value converted above, which has the skew in it already;
                      // a position passed in by the caller is stored as given and gets the skew in
                      // getDefaultPosition.
                      block.defaultIsNormalised = ! isNormalised;
                  });
}

float ParameterValueObject::getDefaultValue() const noexcept
{
    return getRanges().defaultBlock().defaultValue;
}

float ParameterValueObject::getDefaultPosition() const noexcept
{
    const auto& r = getRanges();
    const auto& block = r.defaultBlock();
    const auto t = juce::jlimit (0.0f, 1.0f, block.defaultValue);
    const auto skew = r.active().fullRange.skew;

    // With a full range of 0..10 and a skew of 0.5, a plain default of 2.5 was stored as 0.5 and
    // is returned unchanged. A default passed in as 0.25 gets the skew here: 0.25 to the power of
    // 0.5 is 0.5 too.
    if (block.defaultIsNormalised || skew == 1.0f || t == 0.0f)
        return t;

    return juce::jlimit (0.0f, 1.0f, std::pow (t, skew));
}

//==============================================================================
bool ParameterValueObject::setGesture (bool inGesture)
{
    // The exchange succeeds only if the gesture is in the opposite state. When two threads begin
    // one at the same time, one wins and notifies; the other gets false, as does a repeated begin
    // or end.
    bool expected = ! inGesture;

    if (! gesture.compare_exchange_strong (expected, inGesture))
        return false;

    listeners.call ([this] (Listener& l) { l.parameterValueObjectGestureChanged (*this); });
    return true;
}

void ParameterValueObject::setEnabled (bool shouldBeEnabled)
{
    // exchange returns the former state, so setting the same state again calls no listener.
    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        listeners.call ([this] (Listener& l) { l.parameterValueObjectEnabledChanged (*this); });
}
