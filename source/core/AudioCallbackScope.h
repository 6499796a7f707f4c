#pragma once

#include <juce_events/juce_events.h>

/**
    Marks the calling thread as running an audio callback while the scope lives.

    Some hosts render offline on their message thread. Code that would hand a notification to its
    listeners at once when it finds itself on the message thread (a change message posts to the
    message queue, which can allocate) asks canNotifyDirectly() instead, so inside a callback it
    takes the deferred path it takes on a real audio thread.
*/
class AudioCallbackScope
{
public:
    AudioCallbackScope() noexcept : wasInside (inside) { inside = true; }
    ~AudioCallbackScope() noexcept { inside = wasInside; }

    AudioCallbackScope (const AudioCallbackScope&) = delete;
    AudioCallbackScope& operator= (const AudioCallbackScope&) = delete;

    static bool isActive() noexcept { return inside; }

    /** True on the message thread outside any audio callback. */
    static bool canNotifyDirectly() noexcept
    {
        if (inside)
            return false;

        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }

private:
    static inline thread_local bool inside = false;
    const bool wasInside;
};
