#pragma once

#include "params/ParameterNotifier.h"

/**
    A change message that any thread may ask for, the audio thread included.

    On the message thread, outside an audio callback, send() sends the broadcaster's change message
    at once. Anywhere else it only raises a flag, and the shared parameter notifier sends the
    message from the message thread at its next delivery: the caller neither allocates nor locks,
    where a change message posted from the audio thread would. Declare it after whatever its
    broadcaster's listeners read, so it stops delivering before they go.
*/
class DeferredChangeMessage : private ParameterNotifier::Client
{
public:
    explicit DeferredChangeMessage (juce::ChangeBroadcaster& broadcasterToNotify);
    ~DeferredChangeMessage() override;

    void send() noexcept;

private:
    void deliverPendingNotifications (juce::uint32 flags) override;

    juce::ChangeBroadcaster& broadcaster;
    juce::SharedResourcePointer<ParameterNotifier> notifier;

    JUCE_DECLARE_NON_COPYABLE (DeferredChangeMessage)
};
