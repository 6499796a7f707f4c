#include "params/MidiParam.h"
#include "core/AudioCallbackScope.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Change gestures. The gesture flag lives in the value object and is shared by all aliases; the
// host gesture is opened and closed per host parameter, on the message thread only. Off the
// message thread (learned MIDI on the audio thread) the wish is recorded as a flag and delivered
// by the shared notifier, together with the value change, within one notifier interval.

namespace
{
std::atomic<bool> directHostGestures { true };
} // namespace

void MidiParam::setDirectHostGestures (bool direct) noexcept   { directHostGestures.store (direct); }
bool MidiParam::usesDirectHostGestures() noexcept              { return directHostGestures.load(); }

void MidiParam::updateHostGestureMode()
{
    auto* check = hostIsBitwigCheck.get();
    const bool isBitwig = check != nullptr ? check() : juce::PluginHostType().isBitwigStudio();
    setDirectHostGestures (! isBitwig);
}

//==============================================================================
void MidiParam::beginChangeGesture()
{
    auto* vo = valueObject.get();

    if (vo == nullptr || ! vo->setGesture (true))
        return;   // a gesture is already running on this value

    if (! usesDirectHostGestures() || ! hasHostIndex())
        return;   // the deferred path runs from the gesture listener

    if (AudioCallbackScope::canNotifyDirectly())
        openHostGesture();
    else
        requestDelivery (pendingGestureBegin);
}

void MidiParam::endChangeGesture()
{
    if (auto* vo = valueObject.get())
        vo->setGesture (false);   // the listener closes the host gestures of every alias
}

bool MidiParam::isInGesture() const
{
    auto* vo = valueObject.get();
    return vo != nullptr && vo->isInGesture();
}

void MidiParam::parameterValueObjectGestureChanged (ParameterValueObject& changed)
{
    if (&changed != valueObject.get())
        return;

    if (hasHostIndex())
    {
        if (! usesDirectHostGestures())
            requestDelivery (pendingDeferredGesture);
        else if (! changed.isInGesture())
        {
            if (AudioCallbackScope::canNotifyDirectly())
                closeHostGesture();
            else
                requestDelivery (pendingGestureEnd);
        }
    }

    signalChange();
}

void MidiParam::setEnabled (bool shouldBeEnabled)
{
    if (auto* vo = valueObject.get())
        vo->setEnabled (shouldBeEnabled);

    signalChange();
}

bool MidiParam::isEnabled() const
{
    auto* vo = valueObject.get();
    return vo == nullptr || vo->isEnabled() || vo->isInGesture();
}

void MidiParam::parameterValueObjectEnabledChanged (ParameterValueObject& changed)
{
    if (&changed == valueObject.get())
        signalChange();
}

//==============================================================================
void MidiParam::openHostGesture()
{
    if (hostGestureOpen || ! hasHostIndex())
        return;

    hostGestureOpen = true;
    juce::AudioProcessorParameter::beginChangeGesture();
}

void MidiParam::closeHostGesture()
{
    if (! hostGestureOpen)
        return;

    hostGestureOpen = false;
    juce::AudioProcessorParameter::endChangeGesture();
}

void MidiParam::handleDeferredGesture()
{
    if (isInGesture())
    {
        stopTimer();
        openHostGesture();
        return;
    }

    // The gesture is over (or was over before this call came): make sure the host saw it open,
    // then end it once the value has been still for a while.
    openHostGesture();
    startTimer (deferredGestureTestIntervalMs);
}

void MidiParam::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - lastChangeMs.load() < deferredGestureQuietMs)
        return;

    stopTimer();

    if (! isInGesture())
        closeHostGesture();
}

//==============================================================================
void MidiParam::deliverPendingNotifications (juce::uint32 flags)
{
    if ((flags & pendingGestureBegin) != 0 && usesDirectHostGestures())
        openHostGesture();

    if ((flags & pendingDeferredGesture) != 0)
        handleDeferredGesture();

    if ((flags & pendingHostValue) != 0 && hasHostIndex())
        reportValueToHost();

    if ((flags & pendingGestureEnd) != 0 && ! isInGesture())
        closeHostGesture();

    MidiLearner::deliverPendingNotifications (flags);
}
