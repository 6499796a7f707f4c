#include "core/SharedConstants.h"

#include <juce_events/juce_events.h>

void showMessageWindow (const juce::String& text)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || ! messageWindowMaker)
    {
        DBG ("showMessageWindow without a message window: " << text);
        return;
    }

    // A framework thread that is asked to stop gives up waiting for the lock instead of
    // holding up its own shut-down.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    // The window owns itself: it fades out and deletes itself.
    messageWindowMaker (text);
}
