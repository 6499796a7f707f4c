#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** One running instance of the desktop program per user.

    The running instance holds an operating-system lock on a file in the user's own settings
    folder; the kernel drops that lock when the process ends in any way, so a lock file left by a
    crash never blocks the next start. The file holds the loopback port on which the running
    instance listens and a random key; a later instance of the same user reads both (only that
    user can read the file), sends the key and exits, and the running instance acts only on a
    message that carries its key. */
class SingleInstanceLock
{
public:
    /** Tries to take the lock on the file (creating it and its folder when missing). */
    explicit SingleInstanceLock (const juce::File& lockFile);
    ~SingleInstanceLock();

    /** The lock file of the current user: "QM Fervor Synth.lock" in the settings folder. */
    static juce::File getDefaultLockFile();

    /** True when this process holds the lock, or when no lock could be made at all (a folder
        that cannot be written): then the program runs rather than refusing to start. */
    bool isRunningInstance() const noexcept       { return runningInstance; }

    /** Running instance: starts listening on a loopback port and records it in the lock file.
        Every later instance that tells this one calls the callback on the message thread.
        Returns false when no port could be opened (later instances then exit untold). */
    bool listen (std::function<void()> onAnotherInstance);

    /** Later instance: tells the running one, waiting up to the time-out for it to have
        recorded its port. Returns whether the message was sent. */
    bool tellRunningInstance (int timeoutMs = 3000);

    /** The length of the key, in characters (hexadecimal digits). */
    static constexpr int keyLength = 32;

private:
    class Listener;

    juce::File file;
    int descriptor = -1;
    bool runningInstance = false;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceLock)
};
