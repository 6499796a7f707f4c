// The synth's editor in its frame on screen, rendered through OpenGL (Mesa under Xvfb): in BROWSE
// the keyboard's white keys show below an empty centre; in PLAY the filter graph is shown and the
// scope draws a trace while a note plays. The pictures are saved for a person to look at.

#include "editor/EditorTestSupport.h"
#include "editor/SynthControlsTestSupport.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "editor/synth/FervorSynthUI.h"
#include "editor/synth/SynthOscScope.h"
#include "editor/synth/Synth_Voice_Filter_Graph.h"
#include "support/ImageChecks.h"
#include "support/RealMouseEvents.h"
#include "support/Snapshots.h"

#include <dlfcn.h>

namespace
{
using namespace fervor::test;

class SynthEditorPictureTest : public EditorTest {};

void keepOpenGLDriverLoaded()
{
    for (auto* driver : { "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
        if (dlopen (driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL) != nullptr)
            return;
}

/** Pixels of the area brighter than the given perceived brightness. */
int pixelsBrighterThan (const juce::Image& image, juce::Rectangle<int> area, float level)
{
    int n = 0;
    pixels::forEachPixel (image, area, [&] (int, int, juce::Colour c) { n += c.getPerceivedBrightness() > level ? 1 : 0; });
    return n;
}

TEST_F (SynthEditorPictureTest, BrowseShowsTheKeyboardAndPlayShowsTheScopesTrace)
{
    keepOpenGLDriverLoaded();
    TestSynth s;
    s.synth->setUpTopLevel();

    {
        std::unique_ptr<juce::AudioProcessorEditor> created (s.synth->createEditor());
        auto* editor = dynamic_cast<AP_Editor*> (created.get());
        ASSERT_NE (editor, nullptr);
        auto* ui = dynamic_cast<FervorSynthUI*> (editor->getInnerEditor());
        ASSERT_NE (ui, nullptr);

        OnDesktop window (*editor);
        if (! window.onDesktop())
            GTEST_SKIP() << "needs a display";
        editor->setTopLeftPosition (0, 0);
        ASSERT_EQ (editor->getOpenGLContext().getTargetComponent(), editor) << "OpenGL on";
        ASSERT_TRUE (pumpUntil ([&] { return editor->getFramesRendered() > 2; }, 60000)) << "no OpenGL frame";

        const auto screenArea = [&] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };

        // BROWSE: the keyboard's white keys, light over most of the keyboard's area.
        juce::Image shot;
        auto keys = screenArea (ui->getKeyboard()).reduced (4);
        keys = keys.withTrimmedTop (keys.getHeight() * 2 / 3);   // below the black keys
        ASSERT_TRUE (pumpUntil ([&]
        {
            shot = grabScreen (editor->getScreenBounds());
            return shot.isValid() && pixelsBrighterThan (shot, keys, 0.35f) > keys.getWidth() * keys.getHeight() / 2;
        }, 20000)) << pixelsBrighterThan (shot, keys, 0.35f) << " light pixels of " << keys.getWidth() * keys.getHeight();
        EXPECT_TRUE (ui->getSearchPanel().isVisible());
        savePng (shot, "synth-editor-browse");

        // PLAY with a note sounding: the scope's trace lights its area.
        ui->getPlayButton().triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_TRUE (ui->getFilterGraph().isShowing());

        const auto scope = screenArea (ui->getScope()).reduced (3);
        const auto darkScope = pixelsBrighterThan (grabScreen (editor->getScreenBounds()), scope, 0.4f);
        s.synth->keyboardState.noteOn (1, 57, 0.9f);

        ASSERT_TRUE (pumpUntil ([&]
        {
            s.render (4);
            shot = grabScreen (editor->getScreenBounds());
            return shot.isValid() && pixelsBrighterThan (shot, scope, 0.4f) > darkScope + 150;
        }, 30000)) << pixelsBrighterThan (shot, scope, 0.4f) << " lit scope pixels, " << darkScope << " before the note";
        savePng (shot, "synth-editor-play");

        s.synth->keyboardState.noteOff (1, 57, 0.0f);
        s.render (40);
    }

}
} // namespace
