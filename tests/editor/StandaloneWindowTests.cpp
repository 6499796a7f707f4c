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

    // The window holds at least the framed 500 x 200 panel (508 x 234), and the frame's version
    // stamp shows as light text in its bottom-right corner, left of the corner resizer.
    juce::Rectangle<int> window;
    int stampPixels = 0;
    const bool shown = pumpUntil ([&]
    {
        window = findWindowNamed ("Fervor Synth");

        if (window.getWidth() < 508 || window.getHeight() < 234)
            return false;

        const auto shot = grabScreen (window);
        const auto corner = shot.getPixelAt (window.getWidth() - 70, window.getHeight() - 16);
        stampPixels = 0;
        pixels::forEachPixel (shot, { window.getWidth() - 60, window.getHeight() - 26, 38, 16 }, [&] (int, int, juce::Colour c)
        {
            stampPixels += c.getPerceivedBrightness() > corner.getPerceivedBrightness() + 0.15f ? 1 : 0;
        });
        return stampPixels > 10;
    }, 60000);

    child.kill();
    EXPECT_TRUE (shown) << "window " << window.toString() << ", " << stampPixels << " stamp pixels";
}
} // namespace
