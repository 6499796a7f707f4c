#include <gtest/gtest.h>
#include "core/SharedConstants.h"
#include "gui_kit/DisplayWindow.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

TEST (ShowMessageWindow, FromABackgroundThreadShowsAWindowThatGoesByItself)
{
    std::atomic<bool> returned { false };
    std::thread caller ([&] { showMessageWindow ("Learned CC 7"); returned = true; });

    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return returned.load(); }, 5000));
    caller.join();
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), 1);

    EXPECT_TRUE (fervor::test::pumpUntil ([] { return DisplayWindow::getNumLiveWindows() == 0; }, 6000));
}

namespace
{
/** The scheduler state of one of this process's threads ('R' running, 'S' sleeping in a wait, ...). */
char threadState (pid_t tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    const auto afterName = stat.lastIndexOfChar (')');
    return afterName >= 0 && stat.length() > afterName + 2 ? (char) stat[afterName + 2] : '?';
}

/** Waits, without running the message loop, until the thread sleeps in a blocking wait. */
bool waitUntilThreadBlocks (pid_t tid, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (threadState (tid) != 'S')
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        std::this_thread::yield();
    }

    return true;
}
} // namespace

TEST (ShowMessageWindow, AFrameworkThreadAskedToStopGivesUpWaiting)
{
    struct Caller : juce::Thread
    {
        Caller() : juce::Thread ("message caller") {}

        void run() override
        {
            tid = (pid_t) syscall (SYS_gettid);
            showMessageWindow ("never shown");
        }

        std::atomic<pid_t> tid { 0 };
    } caller;

    caller.startThread();

    // The message loop is not running, so the lock cannot be granted: the caller ends up asleep,
    // waiting for it.
    while (caller.tid.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE (waitUntilThreadBlocks (caller.tid.load(), 10000));

    caller.signalThreadShouldExit();
    EXPECT_TRUE (caller.stopThread (3000));

    // The lock request the caller posted has been delivered and made no window.
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), 0);
}
