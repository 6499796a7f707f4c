#include <gtest/gtest.h>
#include "core/SharedConstants.h"
#include "gui_kit/DisplayWindow.h"
#include "support/TestHelpers.h"

#include <thread>

TEST (ShowMessageWindow, FromABackgroundThreadShowsAWindowThatGoesByItself)
{
    std::atomic<bool> returned { false };
    std::thread caller ([&] { showMessageWindow ("Learned CC 7"); returned = true; });

    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return returned.load(); }, 5000));
    caller.join();
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), 1);

    EXPECT_TRUE (fervor::test::pumpUntil ([] { return DisplayWindow::getNumLiveWindows() == 0; }, 6000));
}

TEST (ShowMessageWindow, AFrameworkThreadAskedToStopGivesUpWaiting)
{
    struct Caller : juce::Thread
    {
        Caller() : juce::Thread ("message caller") {}
        void run() override { showMessageWindow ("never shown"); }
    } caller;

    caller.startThread();
    juce::Thread::sleep (100);   // the message loop is not running: the lock cannot be granted
    caller.signalThreadShouldExit();
    EXPECT_TRUE (caller.stopThread (3000));

    fervor::test::pumpFor (50);
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), 0);
}
