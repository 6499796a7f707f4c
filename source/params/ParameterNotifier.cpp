#include "params/ParameterNotifier.h"

void ParameterNotifier::Client::requestDelivery (juce::uint32 flags) noexcept
{
    pendingFlags.fetch_or (flags);

    if (auto* n = owner.load())
        n->anythingPending.store (true);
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
    anythingPending.store (false);

    // The lock is re-entrant: a delivery that destroys a parameter on this thread only shortens
    // the list, which the index check below copes with (anything skipped goes next time).
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < clients.size(); ++i)
        clients.getUnchecked (i)->deliverPendingNow();
}

void ParameterNotifier::timerCallback()
{
    if (anythingPending.load())
        deliverAll();
}
