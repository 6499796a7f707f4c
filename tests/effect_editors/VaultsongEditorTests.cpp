// The convolution echo's editor: a response chosen in it is loaded off the message and audio
// threads, names a new preset after its file and comes back from the state in a fresh instance;
// unsupported choices change nothing; the picture of the current preset is looked up without
// waiting (the local picture folder until a reply brings a link, the link's picture after), and
// the panels fold out with their toggles.

#include "effect_editors/EffectEditorTestSupport.h"

#include "core/SharedConstants.h"
#include "effect_editors/VaultsongUI.h"
#include "effects/VaultsongProcessor.h"
#include "effects/WavFiles.h"
#include "support/FakeWebService.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"
#include "support/ProcessorWaits.h"
#include "support/ScopedHook.h"
#include "online/windows/SearchPanelHook.h"

namespace
{
using namespace fervor::test;
using R = juce::Rectangle<int>;

void writePng (const juce::File& file, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 32, 32, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

class VaultsongEditorTest : public EffectEditorTest
{
protected:
    void SetUp() override
    {
        EffectEditorTest::SetUp();
        folder = juce::File::createTempFile ("vaultsong");
        folder.createDirectory();
    }

    void TearDown() override
    {
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, juce::String());
        folder.deleteRecursively();
    }

    juce::File folder;
};

TEST_F (VaultsongEditorTest, AChosenResponseIsLoadedAndComesBackFromTheStateInAFreshInstance)
{
    const auto response = folder.getChildFile ("Stone Hall.wav");
    writeWav (response, { impulse (64, { { 0, 1.0f }, { 20, 0.5f } }) });
    const auto capitals = folder.getChildFile ("Loud.WAV");
    response.copyFileTo (capitals);

    VaultsongProcessor echo;
    echo.loadDefaultPreset = false;
    VaultsongUI editor (echo);
    const auto before = echo.getImpulseResponseFile();

    // Unsupported choices change nothing: a cancelled chooser, another type, capitals.
    for (const auto& path : { juce::String(), folder.getChildFile ("notes.txt").getFullPathName(), capitals.getFullPathName() })
    {
        editor.loadImpulseResponse (path);
        ASSERT_TRUE (pumpUntil ([&] { return editor.isLoaderIdle(); }));
        EXPECT_EQ (echo.getImpulseResponseFile(), before);
        EXPECT_NE (echo.metaTree.getProperty ("preset_name").toString(), "Loud");
    }

    // The choice: loaded on the loader thread, a new preset named after the file.
    editor.loadImpulseResponse (response.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return echo.getImpulseResponseFile() == response; }, 10000));
    EXPECT_TRUE (echo.getLastLoadError().isEmpty());
    EXPECT_EQ (echo.metaTree.getProperty ("preset_name").toString(), "Stone Hall");
    EXPECT_EQ (echo.metaTree.getProperty ("name").toString(), "Stone Hall");
    EXPECT_EQ (echo.metaTree.getProperty ("product_name").toString(), "Vaultsong");
    EXPECT_DOUBLE_EQ ((double) echo.metaTree.getProperty ("product_version"), 8.27);
    EXPECT_FALSE (echo.metaTree.hasProperty ("id"));

    // The project is saved and opened again in a fresh instance: the same response.
    juce::MemoryBlock chunk;
    echo.getStateInformation (chunk);

    VaultsongProcessor reopened;
    reopened.loadDefaultPreset = false;
    reopened.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (reopened));
    ASSERT_TRUE (pumpUntil ([&] { return reopened.getImpulseResponseFile() == response; }, 10000));
    EXPECT_TRUE (reopened.getLastLoadError().isEmpty());

    // The file goes away later: the editor says the response is not loaded any more.
    const auto box = R (editor.getWidth() / 2 - 200, editor.getHeight() / 2 - 20, 400, 40);
    EXPECT_EQ (pixels::countNear (render (editor), box, juce::Colour (0xffff8c00), 60), 0);
    ASSERT_TRUE (response.deleteFile());
    const auto picture = render (editor);
    savePng (picture, "vaultsong not loaded");
    EXPECT_GE (pixels::countNear (picture, box, juce::Colour (0xffff8c00), 60), 40);
}

TEST_F (VaultsongEditorTest, ThePictureFallsBackToTheLocalFolderAndFollowsTheReplysLink)
{
    FakeWebService server;
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());

    const auto local = downloadsMediaFolder.getChildFile ("30/Vaultsong/StoneHall.png");
    writePng (local, juce::Colours::red);
    const auto linked = folder.getChildFile ("room.png");
    writePng (linked, juce::Colours::blue);
    juce::MemoryBlock linkedBytes;
    linked.loadFileAsData (linkedBytes);
    server.serve ("media/thumbs/room_thumb.png", FakeWebService::Reply::bytes (linkedBytes));

    const auto centreColour = [] (VaultsongUI& e)
    {
        const auto& image = e.picture.getImage();
        return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2) : juce::Colour();
    };

    {
        // No reply ever comes: the editor does not wait for one and shows the local picture of the
        // preset's name without blanks.
        server.serve ("audioclip/get_audio_info/", FakeWebService::Reply::silent());
        VaultsongProcessor echo;
        echo.loadDefaultPreset = false;
        echo.metaTree.setProperty ("preset_name", "Stone Hall", nullptr);
        echo.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);
        VaultsongUI editor (echo);

        ASSERT_TRUE (pumpUntil ([&] { return server.requestsFor ("audioclip/get_audio_info/") == 1; }));
        EXPECT_EQ (server.requests()[0].field ("id"), "5");
        ASSERT_TRUE (pumpUntil ([&] { return centreColour (editor) == juce::Colours::red; }));
        server.releaseStalls();
    }

    {
        // A reply with a thumbnail link: its picture is downloaded and shown.
        server.clearRequests();
        server.serve ("audioclip/get_audio_info/",
                      FakeWebService::Reply::json ("{\"id\": 6, \"thumb_link\": \"" + server.baseAddress() + "media/thumbs/room_thumb.png\"}"));
        VaultsongProcessor echo;
        echo.loadDefaultPreset = false;
        echo.metaTree.setProperty ("preset_name", "Stone Hall", nullptr);
        echo.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 6, nullptr);
        VaultsongUI editor (echo);

        ASSERT_TRUE (pumpUntil ([&] { return centreColour (editor) == juce::Colours::blue; }, 10000));
        EXPECT_EQ (server.requests()[0].field ("id"), "6");
    }

    {
        // Without an asset id nothing is asked and no picture shows.
        server.clearRequests();
        VaultsongProcessor echo;
        echo.loadDefaultPreset = false;
        echo.metaTree.setProperty ("preset_name", "Stone Hall", nullptr);
        VaultsongUI editor (echo);
        echo.sendSynchronousChangeMessage();
        drainMessageQueue (3);
        EXPECT_EQ (server.numRequests(), 0);
        EXPECT_EQ (centreColour (editor).getAlpha(), 0);   // an empty picture
    }

    local.deleteFile();
}

TEST_F (VaultsongEditorTest, TheTogglesFoldOutTheControlsAndTheBrowser)
{
    // The preset browser's search panel, as its hook makes it.
    const ScopedHook search (SearchPanelHook::make, [] (InternalPlugin&) -> juce::Component* { return new juce::Label ("search panel"); });
    auto rig = makeRig<VaultsongProcessor>();
    auto* editor = dynamic_cast<VaultsongUI*> (rig.editor.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), R (0, 0, 920, 460));

    // Only the picture and the two toggles show at first.
    EXPECT_FALSE (editor->panel.isVisible());
    EXPECT_FALSE (editor->meter.isVisible());
    EXPECT_FALSE (editor->loadButton.isVisible());
    EXPECT_EQ (editor->picture.getBounds(), R (0, 0, 920, 460));
    EXPECT_EQ (editor->controlsButton.getBounds(), R (4, 4, 25, 25));
    EXPECT_EQ (editor->browserButton.getBounds(), R (896, 4, 20, 20));

    editor->controlsButton.triggerClick();
    editor->browserButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->panel.isVisible() && editor->loadButton.isVisible(); }));
    EXPECT_TRUE (editor->meter.isVisible());
    EXPECT_EQ (editor->panel.getBounds(), R (4, 33, 115, 423));
    EXPECT_EQ (editor->meter.getBounds(), R (123, 306, 25, 149));
    EXPECT_EQ (editor->loadButton.getBounds(), R (644, 4, 20, 20));
    ASSERT_NE (editor->searchPanel, nullptr);
    EXPECT_TRUE (editor->searchPanel->isVisible());
    EXPECT_EQ (editor->searchPanel->getBounds(), R (644, 28, 276, 428));
    EXPECT_NEAR (editor->searchPanel->getAlpha(), 0.9f, 0.01f);

    // The panel's knobs: "Mix", "Push", "PreDelay" in three rows, the four bands below, "Out"
    // only on the meter.
    const std::vector<R> knobs { R (4, 0, 107, 65), R (4, 69, 107, 65), R (4, 138, 107, 65), R (4, 207, 107, 48),
                                 R (4, 259, 107, 48), R (4, 311, 107, 48), R (4, 363, 107, 48) };
    for (int i = 0; i < (int) knobs.size(); ++i)
        EXPECT_EQ (editor->panel.sliders.bounds (i), knobs[(size_t) i]) << i;
    EXPECT_TRUE (editor->panel.sliders.bounds (VaultsongProcessor::outIndex).isEmpty());

    editor->controlsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->panel.isVisible(); }));
    EXPECT_FALSE (editor->meter.isVisible());
}
} // namespace
