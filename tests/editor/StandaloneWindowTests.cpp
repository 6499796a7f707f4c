// The standalone program built next to the tests shows the synth's controls inside the editor
// frame in its window. Needs a display (xvfb-run) and the FervorSynth_Standalone target.

#include "editor/EditorTestSupport.h"
#include "support/ImageChecks.h"

namespace
{
using namespace fervor::test;

juce::File standaloneProgram()
{
    for (const auto& f : juce::File (FERVOR_BINARY_DIR).getChildFile ("FervorSynth_artefacts")
                             .findChildFiles (juce::File::findFiles, true, "QM Fervor Synth"))
        if (f.getParentDirectory().getFileName() == "Standalone")
            return f;

    return {};
}

TEST (StandaloneWindow, ShowsTheSynthInsideTheEditorFrame)
{
    if (! isDisplayAvailable())
        GTEST_SKIP() << "needs a display";

    const auto program = standaloneProgram();
    ASSERT_TRUE (program.existsAsFile()) << "build the FervorSynth_Standalone target first";

    juce::ChildProcess child;   // started without a shell
    ASSERT_TRUE (child.start (juce::StringArray { program.getFullPathName() }, 0));

    // The window holds the framed synth editor (1078 x 715 inside the frame, so about 1086 x 749
    // at any scale, not a blank panel), and the on-screen keyboard's white keys light its bottom
    // strip, right of the wheels.
    juce::Rectangle<int> window, keys;
    int keyPixels = 0;
    const bool shown = pumpUntil ([&]
    {
        window = findWindowNamed ("Fervor Synth");

        if (window.getWidth() < 700 || window.getHeight() < 400)
            return false;

        const auto aspect = (double) window.getWidth() / (double) window.getHeight();
        if (aspect < 1.3 || aspect > 1.6)
            return false;

        const auto shot = grabScreen (window);
        keys = { window.getWidth() * 15 / 100, window.getHeight() * 93 / 100, window.getWidth() * 75 / 100, window.getHeight() * 4 / 100 };
        keyPixels = 0;
        pixels::forEachPixel (shot, keys, [&] (int, int, juce::Colour c) { keyPixels += c.getPerceivedBrightness() > 0.35f ? 1 : 0; });
        return keyPixels > keys.getWidth() * keys.getHeight() / 2;
    }, 60000);

    child.kill();
    EXPECT_TRUE (shown) << "window " << window.toString() << ", " << keyPixels << " light pixels in the keyboard strip " << keys.toString();
}
} // namespace
