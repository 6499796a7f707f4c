#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class MySharedData;

/** What the account windows share: the account's part of the user tree, and a way to run the
    web client's blocking account requests without holding up the message thread.

    The user tree holds more than the account: the window sizes, the colour scheme, the installed
    version of every product of the maker and the last used folder. Signing in or out touches only
    what the account replies brought in: the tree's own properties (except the local ones) and the
    children that a reply added, which the tree lists under "accountChildren". */
namespace AccountSession
{
    /** Copies a sign-in, sign-up or user-information reply into the user tree (any password it
        carries is left out) and notes the children it brought. Message thread. */
    void copyReply (MySharedData& shared, const juce::ValueTree& reply);

    /** The reply without any "password" property, at any depth. */
    juce::ValueTree withoutPassword (const juce::ValueTree& reply);

    /** Removes the account from the user tree: its properties except the local ones, and the
        children the account replies brought. Message thread. */
    void signOut (MySharedData& shared);

    /** True for a sign-in or sign-up reply that signs the user in: no "error_message" and an
        account "id". */
    bool isAccountReply (const juce::ValueTree& reply);

    /** Runs the blocking work on a thread of its own, then hands its result to done on the
        message thread, unless the owner was deleted meanwhile (then the result is dropped). */
    template <typename Result>
    void runInBackground (juce::Component& owner, std::function<Result()> work, std::function<void (Result)> done);

    /** The number of background requests still running (any thread). */
    int getNumRunning() noexcept;

    namespace detail
    {
        extern std::atomic<int> numRunning;
    }
}

template <typename Result>
void AccountSession::runInBackground (juce::Component& owner, std::function<Result()> work, std::function<void (Result)> done)
{
    ++detail::numRunning;

    const bool started = juce::Thread::launch ([safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
                           work = std::move (work), done = std::move (done)]
    {
        auto result = work();

        juce::MessageManager::callAsync ([safeOwner, done, result = std::move (result)]
        {
            --detail::numRunning;

            if (safeOwner != nullptr)
                done (result);
        });
    });

    if (! started)
        --detail::numRunning;
}
