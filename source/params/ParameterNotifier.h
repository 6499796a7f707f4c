#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/**
    Carries notifications that parameters raise on threads other than the message thread (the
    audio thread above all) over to the message thread, without allocating or locking on the
    raising side.

    A client sets bits in its pending flags from any thread (requestDelivery); one shared timer on
    the message thread takes the bits of every client that has some and hands them to
    deliverPendingNotifications. Clients register on construction and unregister before their
    members are destroyed.
*/
class ParameterNotifier : private juce::Timer
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;

        /** Any thread: records the bits and wakes the notifier; no allocation, no lock. */
        void requestDelivery (juce::uint32 flags) noexcept;

        /** Message thread: delivers whatever is pending now (also used by tests and owners that
            want notifications out before they go on). */
        void deliverPendingNow();

    protected:
        /** Message thread: the bits raised since the last delivery. */
        virtual void deliverPendingNotifications (juce::uint32 flags) = 0;

    private:
        friend class ParameterNotifier;
        std::atomic<juce::uint32> pendingFlags { 0 };
        std::atomic<ParameterNotifier*> owner { nullptr };
    };

    ParameterNotifier();
    ~ParameterNotifier() override;

    void add (Client& client);
    void remove (Client& client);

    /** Message thread: delivers every pending notification at once. */
    void deliverAll();

    /** Interval of the delivering timer in milliseconds. */
    static constexpr int intervalMs = 10;

private:
    void timerCallback() override;

    juce::CriticalSection lock;
    juce::Array<Client*> clients;
    std::atomic<bool> anythingPending { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterNotifier)
};
