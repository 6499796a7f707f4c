#include "params/ParameterNotifier.h"

void ParameterNotifier::Client::requestDelivery (juce::uint32 flags) noexcept
{
    pendingFlags.fetch_or (flags);

    if (auto* n = owner.load())
        n->anythingPending.store (true);
}

void ParameterNotifier::Client::cancelDelivery (juce::uint32 flags) noexcept
{
    pendingFlags.fetch_and (~flags);
}

void ParameterNotifier::Client::deliverPendingNow()
{
    if (const auto flags = pendingFlags.exchange (0))
        deliverPendingNotifications (flags);
}

//==============================================================================
ParameterNotifier::ParameterNotifier()
{
    startTimer (intervalMs);
}

ParameterNotifier::~ParameterNotifier()
{
    stopTimer();
}

void ParameterNotifier::add (Client& client)
{
    const juce::ScopedLock sl (lock);
    clients.addIfNotAlreadyThere (&client);
    client.owner = this;

    if (client.pendingFlags.load() != 0)
        anythingPending.store (true);
}

void ParameterNotifier::remove (Client& client)
{
    const juce::ScopedLock sl (lock);
    clients.removeFirstMatchingValue (&client);
    client.owner = nullptr;
}

void ParameterNotifier::deliverAll()
{
    // The delivery announces itself before it looks for holds, and a hold counts itself before it
    // looks for a delivery: at least one of the two sees the other.
    const auto outer = deliveringThread.exchange (juce::Thread::getCurrentThreadId());

    if (holds.load() == 0)
    {
        anythingPending.store (false);

        // The lock is re-entrant: a delivery that destroys a parameter on this thread only shortens
        // the list, which the index check below copes with (anything skipped goes next time).
        const juce::ScopedLock sl (lock);

        for (int i = 0; i < clients.size(); ++i)
        {
            if (holds.load() > 0)
            {
                anythingPending.store (true);   // the rest goes once the hold is over
                break;
            }

            clients.getUnchecked (i)->deliverPendingNow();
        }
    }

    deliveringThread.store (outer);
}

void ParameterNotifier::timerCallback()
{
    if (anythingPending.load())
        deliverAll();
}

//==============================================================================
ParameterNotifier::DeliveryHold::DeliveryHold (ParameterNotifier& notifier)
    : owner (notifier)
{
    owner.holds.fetch_add (1);

    const auto self = juce::Thread::getCurrentThreadId();
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto delivering = owner.deliveringThread.load();

        if (delivering == nullptr || delivering == self
            || juce::Time::getMillisecondCounter() - start >= (juce::uint32) maxWaitMs)
            break;

        juce::Thread::yield();
    }
}

ParameterNotifier::DeliveryHold::~DeliveryHold()
{
    owner.holds.fetch_sub (1);
}
