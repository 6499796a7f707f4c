#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE GUI initialiser for the whole run: the message manager, timers and the message loop
// that TestHelpers::pumpUntil drives all live on the main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
