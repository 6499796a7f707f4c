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

    A delivery reads what it reports when it runs. A state load holds deliveries off while it sets
    its values (DeliveryHold), so a report that read a value before the load can never reach a host
    after it: a host may hand over a state on a thread of its own while the message thread delivers.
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

        /** Any thread: drops bits not delivered yet (what they would report is out of date). */
        void cancelDelivery (juce::uint32 flags) noexcept;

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

    /** Keeps deliveries from running while it lives: a delivery that is running stops at its next
        client and is waited for (unless it runs on this very thread). Any thread, any number at
        once; holds never wait for one another. A delivery stuck in a host call is waited for at
        most maxWaitMs. */
    class DeliveryHold
    {
    public:
        explicit DeliveryHold (ParameterNotifier& notifier);
        ~DeliveryHold();

        static constexpr int maxWaitMs = 2000;

    private:
        ParameterNotifier& owner;

        JUCE_DECLARE_NON_COPYABLE (DeliveryHold)
    };

    /** Interval of the delivering timer in milliseconds. */
    static constexpr int intervalMs = 10;

private:
    void timerCallback() override;

    juce::CriticalSection lock;
    juce::Array<Client*> clients;
    std::atomic<bool> anythingPending { false };
    std::atomic<int> holds { 0 };
    std::atomic<juce::Thread::ThreadID> deliveringThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ParameterNotifier)
};
