/*
 * Checks how an image box turns a source string or file into a picture. A link goes through the
 * box's web client into a local file, while a local path is read without the server. The fixture
 * points the shared API address at its own fake server, which counts the requests it gets. Loading
 * ends asynchronously, so the tests set a source and then pump messages until the expected state
 * is reached.
 */
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"

#include "core/MySharedData.h"
#include "gui_kit/views/ImageBox.h"
#include "online/LinkToLocalFile.h"
#include "support/FakeWebService.h"

#include <zlib.h>

using namespace fervor::test;

namespace
{
// Encodes a w by h picture as PNG. The contrasting ellipse spans the left half only, about 39
// percent of the area (pi / 4 of one half), so the given colour still dominates, as the orange
// count in the snapshot test needs.
juce::MemoryBlock pngBytes (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (colour);
        g.setColour (colour.contrasting());
        g.fillEllipse (0.0f, 0.0f, (float) w / 2.0f, (float) h);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** The fake web service stands in for the store: links below its base address are downloaded. */
struct ViewsImageBox : public ::testing::Test
{
    void SetUp() override
    {
        ensureStyleSheet();
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());
    }

    // Overwrites the address because the server is destroyed with the fixture right after this,
    // while the shared settings may live on.
    void TearDown() override { shared->getSettings().setValue (SettingsKeys::apiBaseAddress, juce::String()); }

    juce::String url (const juce::String& path) const { return server.baseAddress() + path; }
    void serve (const juce::String& path, const juce::MemoryBlock& body, int status = 200)
    {
        server.serve (path, FakeWebService::Reply::bytes (body, status));
    }

    std::shared_ptr<MySharedData> shared = getSharedData();
    FakeWebService server;
};

// The same link set twice must lead to one request, and the picture is not there yet straight
// after the calls.
TEST_F (ViewsImageBox, LinkIsDownloadedOnceAndShown)
{
    serve ("pic.png", pngBytes (40, 20, juce::Colours::orange));
    ImageBox box;
    box.setBounds (0, 0, 100, 100);

    const auto link = url ("pic.png");
    box.setImageSource (link);
    box.setImageSource (link);
    EXPECT_FALSE (box.getImage().isValid());

    ASSERT_TRUE (pumpUntil ([&] { return box.getImage().isValid(); }, 5000));
    EXPECT_EQ (box.getImage().getWidth(), 40);
    EXPECT_EQ (server.requestsFor ("pic.png"), 1);
    EXPECT_TRUE (linkToLocalFile (juce::URL (link)).existsAsFile());
    EXPECT_EQ (box.getWebClient().getNumResponses(), 0) << "the taken picture leaves the cache";
}

TEST_F (ViewsImageBox, CachedLinkShowsAtOnceWithoutDownload)
{
    const auto link = url ("cached.png");
    const auto local = linkToLocalFile (juce::URL (link));
    // The file goes where a download of this link would land. Its folder has to exist first, as
    // replaceWithData does not create one.
    local.getParentDirectory().createDirectory();
    local.replaceWithData (pngBytes (30, 30, juce::Colours::teal).getData(), pngBytes (30, 30, juce::Colours::teal).getSize());

    ImageBox box;
    box.setBounds (0, 0, 60, 60);
    box.setImageSource (link);
    EXPECT_TRUE (pumpUntil ([&] { return box.getImage().getWidth() == 30; }, 5000));
    EXPECT_EQ (server.requestsFor ("cached.png"), 0);
}

// Two ends of a finished download: the picture is recognised despite its capital extension and
// shown, while the text stays in the web client. Its response count is therefore 1, where a taken
// picture brings it back to 0.
TEST_F (ViewsImageBox, UpperCaseExtensionIsShownTextIsNot)
{
    serve ("PIC.PNG", pngBytes (20, 20, juce::Colours::red));
    serve ("notes.txt", juce::MemoryBlock ("hello", 5));

    ImageBox box;
    box.setBounds (0, 0, 50, 50);
    box.setImageSource (url ("PIC.PNG"));
    EXPECT_TRUE (pumpUntil ([&] { return box.getImage().isValid(); }, 5000));

    ImageBox other;
    other.setBounds (0, 0, 50, 50);
    other.setImageSource (url ("notes.txt"));
    EXPECT_TRUE (pumpUntil ([&] { return other.getWebClient().getNumResponses() == 1; }, 5000));
    EXPECT_FALSE (other.getImage().isValid());
}

// The wait includes the request count because an idle client without responses could also be the
// state before the download has begun.
TEST_F (ViewsImageBox, MissingLinkLeavesTheBoxEmptyAndCachesNothing)
{
    ImageBox box;
    box.setBounds (0, 0, 50, 50);
    serve ("missing.png", {}, 404);
    const auto link = url ("missing.png");
    box.setImageSource (link);

    // The failed download is reported (and taken) like any other; it leaves no file.
    EXPECT_TRUE (pumpUntil ([&] { return server.requestsFor ("missing.png") == 1 && ! box.getWebClient().isDownloading()
                                         && box.getWebClient().getNumResponses() == 0; }, 5000));
    EXPECT_FALSE (box.getImage().isValid());
    EXPECT_FALSE (linkToLocalFile (juce::URL (link)).exists());
}

TEST_F (ViewsImageBox, LocalFilesAndRelativePaths)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("imagebox_wide.png");
    const auto bytes = pngBytes (400, 200, juce::Colours::blue);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    ImageBox box;
    box.setBounds (0, 0, 100, 100);
    box.setImageSource (file.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return box.getImage().getHeight() == 200; }, 5000));
    // The picture is scaled to cover the box, not to fit inside it: the larger of 100 / 400 and
    // 100 / 200 is 0.5, which turns 400 x 200 into 200 x 100.
    EXPECT_EQ (box.getScaledImage().getWidth(), 200);
    EXPECT_EQ (box.getScaledImage().getHeight(), 100);

    box.setImageSource ("relative/picture.png");
    EXPECT_TRUE (box.getImage().isValid()) << "a relative path keeps the picture";

    box.setImageSource ({});
    EXPECT_FALSE (box.getImage().isValid());
    file.deleteFile();
}

// The path enters one folder and climbs two, so it ends one level above the base address and has
// no local file to go to. The box must turn it down before any work starts: no job, no thread, no
// request.
TEST_F (ViewsImageBox, LinkWithoutALocalFileDownloadsNothing)
{
    ImageBox box;
    box.setBounds (0, 0, 50, 50);
    box.setImageSource (url ("a/../../outside.png"));
    EXPECT_FALSE (box.getImage().isValid());
    EXPECT_EQ (box.getWebClient().getNumQueuedJobs(), 0);
    EXPECT_FALSE (box.getWebClient().isThreadRunning());
    EXPECT_EQ (server.numRequests(), 0);
}

TEST_F (ViewsImageBox, PicturesAreDecodedOffTheMessageThreadWithinAPixelLimit)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("imagebox_limits");
    folder.createDirectory();

    // A small PNG whose header names 30000 x 30000 pixels (with the header's checksum right):
    // decoding it would take 3.6 GB.
    auto bomb = pngBytes (8, 8, juce::Colours::green);
    // In a PNG the header chunk's type starts at byte 12, its data at 16 (width, then height at
    // 20, both big-endian) and its checksum at 29. 0x7530 is 30000.
    auto* header = static_cast<juce::uint8*> (bomb.getData());

    for (int offset : { 16, 20 })
    {
        header[offset] = 0;
        header[offset + 1] = 0;
        header[offset + 2] = 0x75;
        header[offset + 3] = 0x30;
    }

    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes, so it is computed after
    // the new size is written.
    const auto crc = (juce::uint32) crc32 (0, header + 12, 17);

    for (int i = 0; i < 4; ++i)
        header[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));

    struct Case { const char* name; juce::MemoryBlock bytes; const char* error; };
    const Case cases[] = {
        { "fine.png", pngBytes (64, 32, juce::Colours::green), "" },
        { "bomb.png", bomb, "30000 x 30000 pixels" },
        { "text.png", juce::MemoryBlock ("hello", 5), "not a PNG or JPEG picture" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

        ImageBox box;
        box.setBounds (0, 0, 50, 50);
        // Images compare equal when they share pixel data, so this copy reveals whether the box
        // has swapped its image. A rejected file never gives a valid picture, which is why the
        // wait below also accepts an error text.
        const auto placeholder = box.getImage();
        box.setImage (file);
        EXPECT_EQ (box.getImage(), placeholder) << "nothing is decoded on the message thread";
        ASSERT_TRUE (pumpUntil ([&] { return box.getImage() != placeholder || box.getLoadError().isNotEmpty(); }, 5000));

        EXPECT_EQ (box.getImage().isValid(), juce::String (c.error).isEmpty());
        EXPECT_TRUE (box.getLoadError().contains (c.error)) << box.getLoadError();
    }

    folder.deleteRecursively();
}

TEST_F (ViewsImageBox, BusyDotsFollowTheMillisecond)
{
    EXPECT_EQ (ImageBox::busyDots (0), "..");
    EXPECT_EQ (ImageBox::busyDots (400), "...");
    EXPECT_EQ (ImageBox::busyDots (1800), "....");
}

TEST_F (ViewsImageBox, Snapshots)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("imagebox_snapshot.png");
    const auto bytes = pngBytes (120, 60, juce::Colours::darkorange);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    juce::Array<juce::Image> pictures;

    for (int mode : { 0, 1, 3 })
    {
        ImageBox box;
        box.displayMode = mode;
        box.drawFrame = mode == 1;
        box.drawShade = mode == 3;
        TestPanel panel (box, 160, 100);
        box.setImageSource (file.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return box.getImage().getWidth() == 120; }, 5000));
        const auto image = saveSnapshot (panel, "image_box_mode_" + juce::String (mode));

        // The loaded picture (dark orange) is what the box shows in every mode (mode 3 shades it).
        int orange = 0;
        fervor::test::pixels::forEachPixel (image, {}, [&] (int, int, juce::Colour c)
        {
            // The brightness limit is low so that the darkened pixels of mode 3 still count, while
            // the saturation limit keeps out the ellipse and anything grey.
            const auto hueOff = std::abs (c.getHue() - juce::Colours::darkorange.getHue());
            orange += (hueOff < 0.04f && c.getSaturation() > 0.5f && c.getBrightness() > 0.15f) ? 1 : 0;
        });
        EXPECT_GT (orange, image.getWidth() * image.getHeight() / 10) << "mode " << mode << " shows no picture";
        pictures.add (image);
    }
    EXPECT_FALSE (sameImages (pictures[0], pictures[1]));
    EXPECT_FALSE (sameImages (pictures[1], pictures[2]));
    file.deleteFile();
}
} // namespace
