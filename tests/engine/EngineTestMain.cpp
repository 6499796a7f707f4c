#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// The engine's suite runs as a host's audio side does without a GUI: no display, no GUI
// initialiser and no upper layers installed (their hooks stay empty). The framework's broadcasters
// and timers need a message manager to exist, as in any host; this thread is its message thread,
// and nothing ever runs its loop: what the engine posts to it is never delivered.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    unsetenv ("DISPLAY");
    unsetenv ("WAYLAND_DISPLAY");

    juce::MessageManager::getInstance();
    const int result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
