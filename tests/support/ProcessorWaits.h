#pragma once

#include "core/processor/InternalPlugin.h"
#include "params/ParameterNotifier.h"
#include "support/TestHelpers.h"

namespace fervor::test
{
/** Message thread: hands every parameter notification raised so far (host values, gestures,
    change messages from other threads) to its listeners now, instead of at the notifier's next
    timer tick. */
inline void deliverParameterNotifications()
{
    const juce::SharedResourcePointer<ParameterNotifier> notifier;
    notifier->deliverAll();
}

/** Waits until a processor has nothing in flight: what was posted to the message queue has run
    (a state handed over is applied from a posted change message), its state thread has finished,
    and the notifications and messages the job raised have been delivered. A job's end can post the
    next step (a preset load, a pending state), so this goes round three times. Returns false when
    something did not finish within the time-out. */
inline bool waitUntilIdle (InternalPlugin& processor, int timeoutMs = 10000)
{
    for (int round = 0; round < 3; ++round)
    {
        if (! drainMessageQueue (1, timeoutMs))
            return false;

        if (! pumpUntil ([&] { return ! processor.isBusy(); }, timeoutMs))
            return false;

        deliverParameterNotifications();
    }

    return drainMessageQueue (1, timeoutMs);
}
} // namespace fervor::test
