#include "ControlsTestSupport.h"
#include "GuiKitTestSupport.h"
#include "ImageChecks.h"

#include "core/SharedConstants.h"
#include "gui_kit/views/ImageBox.h"

#include <map>

using namespace fervor::test;

namespace
{
/** A tiny HTTP server on 127.0.0.1 that serves fixed bodies and counts the requests per path. */
class LocalServer : private juce::Thread
{
public:
    LocalServer() : juce::Thread ("test http server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (3000);
    }

    void serve (const juce::String& path, juce::MemoryBlock body) { const juce::ScopedLock sl (lock); bodies[path] = std::move (body); }
    int requestsFor (const juce::String& path) { const juce::ScopedLock sl (lock); return counts[path]; }
    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path; }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;

            juce::String request;
            char buffer[1024];
            while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 2000) == 1)
            {
                const auto n = client->read (buffer, sizeof (buffer), false);
                if (n <= 0)
                    break;
                request += juce::String::fromUTF8 (buffer, n);
            }

            const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            juce::MemoryBlock body;
            bool found = false;
            {
                const juce::ScopedLock sl (lock);
                ++counts[path];
                if (auto it = bodies.find (path); it != bodies.end())
                {
                    body = it->second;
                    found = true;
                }
            }

            const juce::String header = juce::String (found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                                        + "\r\nContent-Length: " + juce::String ((int) body.getSize())
                                        + "\r\nConnection: close\r\n\r\n";
            client->write (header.toRawUTF8(), (int) header.getNumBytesAsUTF8());
            if (body.getSize() > 0)
                client->write (body.getData(), (int) body.getSize());
        }
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    std::map<juce::String, juce::MemoryBlock> bodies;
    std::map<juce::String, int> counts;
};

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

struct ViewsImageBox : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }
    LocalServer server;
};

TEST_F (ViewsImageBox, LinkIsDownloadedOnceAndShown)
{
    server.serve ("/pic.png", pngBytes (40, 20, juce::Colours::orange));
    ImageBox box;
    box.setBounds (0, 0, 100, 100);

    const auto link = server.url ("/pic.png");
    box.setImageSource (link);
    box.setImageSource (link);
    EXPECT_FALSE (box.getImage().isValid());

    ASSERT_TRUE (pumpUntil ([&] { return box.getImage().isValid(); }, 5000));
    EXPECT_EQ (box.getImage().getWidth(), 40);
    EXPECT_EQ (server.requestsFor ("/pic.png"), 1);
    EXPECT_TRUE (linkToLocalFile (juce::URL (link)).existsAsFile());
    EXPECT_EQ (box.getWebClient().getNumResponses(), 0) << "the taken picture leaves the cache";
}

TEST_F (ViewsImageBox, CachedLinkShowsAtOnceWithoutDownload)
{
    const auto link = server.url ("/cached.png");
    const auto local = linkToLocalFile (juce::URL (link));
    local.getParentDirectory().createDirectory();
    local.replaceWithData (pngBytes (30, 30, juce::Colours::teal).getData(), pngBytes (30, 30, juce::Colours::teal).getSize());

    ImageBox box;
    box.setBounds (0, 0, 60, 60);
    box.setImageSource (link);
    EXPECT_TRUE (box.getImage().isValid());
    pumpFor (100);
    EXPECT_EQ (server.requestsFor ("/cached.png"), 0);
}

TEST_F (ViewsImageBox, UpperCaseExtensionIsShownTextIsNot)
{
    server.serve ("/PIC.PNG", pngBytes (20, 20, juce::Colours::red));
    server.serve ("/notes.txt", juce::MemoryBlock ("hello", 5));

    ImageBox box;
    box.setBounds (0, 0, 50, 50);
    box.setImageSource (server.url ("/PIC.PNG"));
    EXPECT_TRUE (pumpUntil ([&] { return box.getImage().isValid(); }, 5000));

    ImageBox other;
    other.setBounds (0, 0, 50, 50);
    other.setImageSource (server.url ("/notes.txt"));
    EXPECT_TRUE (pumpUntil ([&] { return other.getWebClient().getNumResponses() == 1; }, 5000));
    EXPECT_FALSE (other.getImage().isValid());
}

TEST_F (ViewsImageBox, MissingLinkLeavesTheBoxEmptyAndCachesNothing)
{
    ImageBox box;
    box.setBounds (0, 0, 50, 50);
    const auto link = server.url ("/missing.png");
    box.setImageSource (link);
    EXPECT_TRUE (pumpUntil ([&] { return server.requestsFor ("/missing.png") == 1 && ! box.getWebClient().isBusy(); }, 5000));
    pumpFor (50);
    EXPECT_FALSE (box.getImage().isValid());
    EXPECT_FALSE (linkToLocalFile (juce::URL (link)).existsAsFile());
}

TEST_F (ViewsImageBox, LocalFilesAndRelativePaths)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("imagebox_wide.png");
    const auto bytes = pngBytes (400, 200, juce::Colours::blue);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    ImageBox box;
    box.setBounds (0, 0, 100, 100);
    box.setImageSource (file.getFullPathName());
    ASSERT_TRUE (box.getImage().isValid());
    EXPECT_EQ (box.getScaledImage().getWidth(), 200);
    EXPECT_EQ (box.getScaledImage().getHeight(), 100);

    box.setImageSource ("relative/picture.png");
    EXPECT_TRUE (box.getImage().isValid()) << "a relative path keeps the picture";

    box.setImageSource ({});
    EXPECT_FALSE (box.getImage().isValid());
    file.deleteFile();
}

TEST_F (ViewsImageBox, LinksNeverMapOutsideTheDownloadsFolder)
{
    for (auto* link : { "http://127.0.0.1/../../etc/passwd", "http://127.0.0.1/a/%2e%2e%2fb.png", "http://127.0.0.1/.hidden" })
    {
        const auto local = linkToLocalFile (juce::URL (link));
        EXPECT_TRUE (local.isAChildOf (downloadsFolder)) << link << " -> " << local.getFullPathName();
        EXPECT_EQ (local, linkToLocalFile (juce::URL (link)));
    }
    EXPECT_NE (linkToLocalFile (juce::URL ("http://127.0.0.1/a.png")), linkToLocalFile (juce::URL ("http://127.0.0.1/b.png")));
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
        const auto image = saveSnapshot (panel, "image_box_mode_" + juce::String (mode));

        // The loaded picture (dark orange) is what the box shows in every mode (mode 3 shades it).
        int orange = 0;
        fervor::test::pixels::forEachPixel (image, {}, [&] (int, int, juce::Colour c)
        {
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
