// The top-level editor on screen, rendered through OpenGL (Mesa under Xvfb): the picture that the
// X server shows has the frame's top bar and the version stamp where the software drawing has them.

#include "editor/EditorTestSupport.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "support/ImageChecks.h"
#include "support/RealMouseEvents.h"
#include "support/ProcessorWaits.h"

#include <dlfcn.h>

namespace
{
using namespace fervor::test;

class EditorSnapshotTest : public EditorTest {};

/** Mesa unloads its driver when the last context goes; what the driver keeps for the process is
    then reported as a leak that no suppression can name. Kept loaded, it is named (and
    suppressed) like the rest of the system's graphics libraries. */
void keepOpenGLDriverLoaded()
{
    for (auto* driver : { "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        if (dlopen (driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL) != nullptr)
            return;
}

/** The number of pixels of the region clearly brighter than the given colour. */
int brighterThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour reference)
{
    int n = 0;
    pixels::forEachPixel (image, area, [&] (int, int, juce::Colour c)
    {
        n += c.getPerceivedBrightness() > reference.getPerceivedBrightness() + 0.15f ? 1 : 0;
    });
    return n;
}

TEST_F (EditorSnapshotTest, OpenGLPictureShowsTheTopBarAndTheVersionStamp)
{
    keepOpenGLDriverLoaded();
    EditorTestProcessor p ("Top Editor");
    p.setUpTopLevel();

    {
        AP_Editor editor (EffectEditorRegistry::make (p), p);
        ASSERT_EQ (editor.getOpenGLContext().getTargetComponent(), &editor);
        OnDesktop window (editor);

        if (! window.onDesktop())
            GTEST_SKIP() << "needs a display";

        editor.setTopLeftPosition (20, 20);   // wholly inside the 1280 x 1024 screen

        ASSERT_TRUE (pumpUntil ([&] { return editor.getFramesRendered() > 2; }, 20000)) << "no OpenGL frame";

        const auto drawn = render (editor);   // the same editor drawn in software
        const auto w = editor.getWidth(), h = editor.getHeight();
        const juce::Rectangle<int> stamp (w - 52, h - 20, 40, 14);
        const juce::Point<int> topBar (w / 2, 12);

        // Wait until the X server shows the editor's frame (the window may still be mapping).
        juce::Image shot;
        ASSERT_TRUE (pumpUntil ([&]
        {
            shot = grabScreen (editor.getScreenBounds());
            return shot.isValid() && pixels::distance (shot.getPixelAt (topBar.x, topBar.y), drawn.getPixelAt (topBar.x, topBar.y)) <= 16;
        }, 20000)) << "top bar on screen " << shot.getPixelAt (topBar.x, topBar.y).toString()
                   << ", drawn " << drawn.getPixelAt (topBar.x, topBar.y).toString();

        // The top bar's colour at a known place, and the inner area's, match the drawing.
        EXPECT_LE (pixels::distance (shot.getPixelAt (w / 3, h / 2), drawn.getPixelAt (w / 3, h / 2)), 16);
        EXPECT_LE (pixels::distance (pixels::average (shot, { 0, 0, w, 24 }), pixels::average (drawn, { 0, 0, w, 24 })), 12);

        // The stamp "8.27": light text over the darker corner, as in the drawing.
        const auto corner = shot.getPixelAt (w - 60, h - 14);
        EXPECT_GT (brighterThan (shot, stamp, corner), 10);
        EXPECT_NEAR (brighterThan (shot, stamp, corner), brighterThan (drawn, stamp, drawn.getPixelAt (w - 60, h - 14)), 15);
    }

    p.releaseJobs();
    ASSERT_TRUE (waitUntilIdle (p));
}
} // namespace
