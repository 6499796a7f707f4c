/*
 * Sends a broadcaster's change message directly or through the shared notifier. Construction
 * registers with the notifier, send() chooses the route, deliverPendingNotifications completes the
 * deferred one, and destruction unregisters while the broadcaster reference is still valid.
 */
#include "params/DeferredChangeMessage.h"

#include "core/AudioCallbackScope.h"

namespace
{
constexpr juce::uint32 changeMessageFlag = 1;
}

DeferredChangeMessage::DeferredChangeMessage (juce::ChangeBroadcaster& broadcasterToNotify)
    : broadcaster (broadcasterToNotify)
{
    notifier->add (*this);
}

DeferredChangeMessage::~DeferredChangeMessage()
{
    notifier->remove (*this);
}

void DeferredChangeMessage::send() noexcept
{
    if (AudioCallbackScope::canNotifyDirectly())
        broadcaster.sendChangeMessage();
    else
        requestDelivery (changeMessageFlag);
}

void DeferredChangeMessage::deliverPendingNotifications (juce::uint32 flags)
{
    if ((flags & changeMessageFlag) != 0)
        broadcaster.sendChangeMessage();
}
