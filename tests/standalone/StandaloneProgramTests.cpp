// The built desktop program, started as a user starts it (scripts/run-standalone.sh runs the same
// program): its window with the editor, one running instance per user, and a start after a crash.
// Needs a display (xvfb-run) and the FervorSynth_Standalone target. There is no sound card here:
// the program runs without an audio device.

#include "gui_kit/ScreenAreas.h"
#include "standalone/SingleInstanceLock.h"
#include "support/ImageChecks.h"
#include "support/ScreenGrab.h"
#include "support/Snapshots.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

constexpr int startTimeoutMs = 60000;

juce::File standaloneProgram()
{
    for (const auto& f : juce::File (FERVOR_BINARY_DIR).getChildFile ("FervorSynth_artefacts")
                             .findChildFiles (juce::File::findFiles, true, "QM Fervor Synth"))
        if (f.getParentDirectory().getFileName() == "Standalone")
            return f;

    return {};
}

/** One run of the program, ended with the test. */
struct Program
{
    juce::ChildProcess process;

    bool start() { return process.start (juce::StringArray { standaloneProgram().getFullPathName() }, 0); }
    ~Program()   { if (process.isRunning()) process.kill(); }
};

juce::Rectangle<int> waitForWindow (const juce::String& title, int timeoutMs = startTimeoutMs)
{
    juce::Rectangle<int> window;
    pumpUntil ([&] { window = findWindowNamed (title); return ! window.isEmpty(); }, timeoutMs);
    return window;
}

class StandaloneProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! isDisplayAvailable())
            GTEST_SKIP() << "needs a display";

        ASSERT_TRUE (standaloneProgram().existsAsFile()) << "build the FervorSynth_Standalone target first";
    }
};

TEST_F (StandaloneProgram, ShowsTheEditorFrameInItsWindow)
{
    Program program;
    ASSERT_TRUE (program.start());

    // The window: a 4-pixel border, the 15-pixel title bar, then the editor (at least the framed
    // 500 x 200 panel: 508 x 234) whose top bar is 26 pixels high.
    constexpr int border = 4, titleBar = 15, topBar = 26;
    juce::Rectangle<int> window;
    juce::Image shot;
    juce::Rectangle<int> bar, inner;
    int stampPixels = 0;

    const bool drawn = pumpUntil ([&]
    {
        window = findWindowNamed ("Fervor Synth");

        if (window.getWidth() < 508 + 2 * border || window.getHeight() < 234 + 2 * border + titleBar)
            return false;

        shot = grabScreen (window);
        auto editor = shot.getBounds().reduced (border).withTrimmedTop (titleBar);
        bar = editor.removeFromTop (topBar);
        inner = editor;

        // The top bar holds its buttons; the area below it is drawn (not one flat colour), with
        // the frame's version stamp as light text in its bottom-right corner.
        const auto corner = shot.getPixelAt (inner.getRight() - 60, inner.getBottom() - 14);
        stampPixels = pixels::countDiffering (shot, { inner.getRight() - 52, inner.getBottom() - 20, 40, 14 }, corner, 40);
        return pixels::distinctColours (shot, bar) >= 8
            && pixels::distinctColours (shot, inner) >= 4
            && stampPixels > 10;
    }, startTimeoutMs);

    if (shot.isValid())
        savePng (shot, "standalone-program-window");

    ASSERT_TRUE (drawn) << "window " << window.toString() << ", " << stampPixels << " stamp pixels";
    EXPECT_TRUE (program.process.isRunning());
}

TEST_F (StandaloneProgram, ASecondStartTellsTheRunningInstanceAndEnds)
{
    Program first;
    ASSERT_TRUE (first.start());
    ASSERT_FALSE (waitForWindow ("Fervor Synth").isEmpty());

    Program second;
    ASSERT_TRUE (second.start());
    EXPECT_TRUE (second.process.waitForProcessToFinish (startTimeoutMs));
    EXPECT_EQ (second.process.getExitCode(), 0u);

    const auto alert = waitForWindow ("Another Instance Running");
    EXPECT_FALSE (alert.isEmpty()) << "the running instance shows no alert";

    if (! alert.isEmpty())
    {
        juce::Image picture;
        pumpUntil ([&] { picture = grabScreen (alert); return picture.isValid() && ! pixels::isUniform (picture, {}, 8); }, 10000);
        savePng (picture, "standalone-another-instance");
    }

    EXPECT_TRUE (first.process.isRunning());
}

TEST_F (StandaloneProgram, ALockLeftByACrashDoesNotBlockTheNextStart)
{
    {
        Program crashed;
        ASSERT_TRUE (crashed.start());
        ASSERT_FALSE (waitForWindow ("Fervor Synth").isEmpty());
        crashed.process.kill();   // no shut-down: the lock file stays as it was
        ASSERT_TRUE (crashed.process.waitForProcessToFinish (10000));
    }

    const auto lockFile = SingleInstanceLock::getDefaultLockFile();
    ASSERT_TRUE (lockFile.existsAsFile());
    EXPECT_TRUE (lockFile.loadFileAsString().trim().isNotEmpty()) << "the crashed run's record stays";
    ASSERT_TRUE (pumpUntil ([] { return findWindowNamed ("Fervor Synth").isEmpty(); }, 10000));

    Program next;
    ASSERT_TRUE (next.start());
    EXPECT_FALSE (waitForWindow ("Fervor Synth").isEmpty());
    EXPECT_TRUE (next.process.isRunning());
}
} // namespace
