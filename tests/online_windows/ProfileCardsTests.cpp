// The profile cards: a chosen picture is cut to its centred square and uploaded as an 80 x 80
// JPEG (off the message thread); a card shows another user's profile read-only.

#include "online_windows/OnlineWindowsTestSupport.h"
#include "online/windows/UserImageBox.h"
#include "online/windows/UserInfoBox.h"
#include "online/DownloadedPicture.h"

namespace
{
using namespace fervor::test;
using Reply = FakeWebService::Reply;

class ProfileCards : public OnlineWindowTest {};

/** A picture in three bands along its longer side: red, green (the centred square), blue. */
juce::File writeBandedPicture (int width, int height, const juce::String& name)
{
    // The middle band is what remains of the green fill. At 300 x 200 the side is 200 and the
    // margin (300 - 200) / 2 = 50, so red covers x 0 to 49, green 50 to 249 and blue 250 to 299.
    // At 200 x 300 the same bands run from top to bottom.
    juce::Image picture (juce::Image::RGB, width, height, true);
    juce::Graphics g (picture);
    const bool wide = width > height;
    const int side = juce::jmin (width, height), margin = (juce::jmax (width, height) - side) / 2;
    g.fillAll (juce::Colours::green);
    g.setColour (juce::Colours::red);
    g.fillRect (wide ? juce::Rectangle<int> (0, 0, margin, height) : juce::Rectangle<int> (0, 0, width, margin));
    g.setColour (juce::Colours::blue);
    g.fillRect (wide ? juce::Rectangle<int> (width - margin, 0, margin, height) : juce::Rectangle<int> (0, height - margin, width, margin));

    auto file = userDataFolder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    // A FileOutputStream appends to a file that exists, and both rounds of the upload test write
    // face.png, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return file;
}

TEST_F (ProfileCards, AChosenPictureIsUploadedAsItsCentredSquareAt80By80)
{
    server.serve ("registration/upload_profile_image/", Reply::json (R"({"url": "x"})", 300));
    signIn ("ann@example.com");

    // One wide and one tall picture, so the cut is checked along both axes.
    const struct { int width, height; } pictures[] = { { 300, 200 }, { 200, 300 } };

    for (const auto& p : pictures)
    {
        SCOPED_TRACE (juce::String (p.width) + " x " + juce::String (p.height));
        // The requests and messages of the previous round are dropped, because each round expects
        // exactly one of each.
        server.clearRequests();
        shownMessages().clear();

        UserImageBox box;
        box.setBounds (0, 0, 100, 100);
        box.uploadImage (writeBandedPicture (p.width, p.height, "face.png"));
        EXPECT_TRUE (box.isUploading());   // the upload waits on its own thread

        // Also drains the message queue, so the result has reached the box before its state and
        // the message are read.
        ASSERT_TRUE (waitForAccountRequests());
        EXPECT_FALSE (box.isUploading());
        EXPECT_EQ (shownMessages().joinIntoString ("|"), "Profile Updated");

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].path, "registration/upload_profile_image/");
        EXPECT_EQ (requests[0].field ("user_email"), "ann@example.com");
        ASSERT_EQ (requests[0].files.size(), 1u);
        const auto& part = requests[0].files[0];
        EXPECT_EQ (part.field, "profile_image");
        EXPECT_EQ (part.mimeType, "image/jpeg");

        // The stream reads the bytes in place without copying them; requests keeps them alive
        // until the end of the round.
        juce::MemoryInputStream in (part.data, false);
        juce::JPEGImageFormat jpeg;
        ASSERT_TRUE (jpeg.canUnderstand (in));
        // canUnderstand has read from the stream, so it is rewound before decoding.
        in.setPosition (0);
        const auto sent = jpeg.decodeImage (in);
        ASSERT_EQ (sent.getWidth(), 80);
        ASSERT_EQ (sent.getHeight(), 80);

        // Only the green middle survives the cut (JPEG blurs the edges a little).
        const auto middle = pixels::average (sent, { 4, 4, 72, 72 });
        // Pure green has a green value of 128. If the whole 300 x 200 picture were squeezed to 80
        // x 80 instead of cut, red would fill about 13 columns, 9 of them among the 72 measured.
        // That gives an average red of about 33 and green of about 95, so both limits would catch
        // it.
        EXPECT_GT (middle.getGreen(), 100);
        EXPECT_LT (middle.getRed(), 30);
        EXPECT_LT (middle.getBlue(), 30);

        // The box keeps showing the new picture, which is also the cached one.
        EXPECT_EQ (box.getImage().getWidth(), 80);
        EXPECT_TRUE (UserImageBox::getCacheFile().existsAsFile());
    }
}

TEST_F (ProfileCards, AFileThatIsNoPictureChangesNothing)
{
    auto text = userDataFolder.getChildFile ("notes.png");
    text.getParentDirectory().createDirectory();
    // The name ends in .png, so only the content can give it away.
    text.replaceWithText ("not a picture");

    // A picture cut short after its header.
    juce::MemoryBlock png;
    {
        juce::Image picture (juce::Image::RGB, 50, 50, true);
        // The inner scope ends the stream before the block is read, since the block gets its final
        // size only when the stream is flushed or destroyed.
        juce::MemoryOutputStream out (png, false);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    // The undamaged picture has to pass both checks, or the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE (DownloadedPicture::isIntactPng (png.getData(), png.getSize()));
    juce::String error;
    EXPECT_TRUE (DownloadedPicture::decode (png.getData(), png.getSize(), "whole.png", error).isValid()) << error;

    auto truncated = userDataFolder.getChildFile ("cut.png");
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes together, so 40
    // bytes end 7 bytes into the next chunk.
    truncated.replaceWithData (png.getData(), 40);
    EXPECT_FALSE (DownloadedPicture::isIntactPng (png.getData(), 40));

    auto damaged = png;
    // The last 12 bytes are the end chunk and the 4 before them the checksum of the data chunk, so
    // 20 from the end is still data. The length stays the same, which leaves only the checksums to
    // reveal the change.
    static_cast<char*> (damaged.getData())[damaged.getSize() - 20] ^= 0x5a;   // inside the picture data
    auto flipped = userDataFolder.getChildFile ("flipped.png");
    flipped.replaceWithData (damaged.getData(), damaged.getSize());
    EXPECT_FALSE (DownloadedPicture::isIntactPng (damaged.getData(), damaged.getSize()));

    UserImageBox box;
    box.uploadImage (text);
    box.uploadImage (truncated);
    box.uploadImage (flipped);
    box.uploadImage ({});
    // Read before any message is pumped: none of the four calls may have started an upload, the
    // one with an empty File included.
    EXPECT_FALSE (box.isUploading());
    EXPECT_TRUE (drainMessageQueue());
    EXPECT_EQ (server.numRequests(), 0);
}

TEST_F (ProfileCards, ClickingAnotherUsersPictureOpensNoChooser)
{
    shared->getUserTree().setProperty ("userId", 7, nullptr);
    UserImageBox box;
    box.setUserId (12);
    box.mouseDown (mouseEventAt (box, { 5.0f, 5.0f }));
    EXPECT_FALSE (box.hasOpenChooser());
}

TEST_F (ProfileCards, ACardShowsItsUserAndIsEditableOnlyWhenItIsOwn)
{
    // A card counts as the user's own when its userId equals this id, which holds only for the
    // last case.
    shared->getUserTree().setProperty ("id", 7, nullptr);

    struct Case { const char* name; juce::ValueTree tree; const char* shownName; bool editable; bool headlineVisible; };

    // Sets just the listed properties, so a case can tell a missing property from an empty one.
    auto tree = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree t ("response");
        for (const auto& [key, value] : properties)
            t.setProperty (key, value, nullptr);
        return t;
    };

    // The label name wins over the name, and "-" stands in when both are missing. A missing
    // headline leaves its editor visible; an empty one hides it on another user's card but not on
    // the user's own.
    const Case cases[] = {
        { "label name first", tree ({ { "label_name", "Label" }, { "name", "Name" }, { "userId", 3 } }), "Label", false, true },
        { "no name at all",   tree ({ { "userId", 3 } }),                                                   "-",     false, true },
        { "another, empty headline", tree ({ { "name", "Bo" }, { "headline", "" }, { "userId", 3 } }),    "Bo",    false, false },
        { "own, empty headline",     tree ({ { "name", "Ann" }, { "headline", "" }, { "userId", 7 } }),   "Ann",   true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UserInfoBox card;
        card.setBounds (0, 0, 300, 100);
        card.setUserData (c.tree);
        EXPECT_EQ (card.getNameEditor().getText(), c.shownName);
        EXPECT_EQ (card.getNameEditor().isEnabled(), c.editable);
        EXPECT_EQ (card.getHeadlineEditor().isVisible(), c.headlineVisible);
    }

    // At 90 px and more, the layout leaves the website out.
    UserInfoBox card;
    card.setUserData (tree ({ { "name", "Ann" }, { "url", "https://ann.example.com" }, { "userId", 7 } }));
    card.setBounds (0, 0, 300, 100);
    EXPECT_FALSE (card.getWebsiteEditor().isVisible());
    // The picture is a square as high as the card less 4 px above and below: 100 - 2 * 4 = 92.
    EXPECT_EQ (card.getPicture().getBounds(), juce::Rectangle<int> (4, 4, 92, 92));
}
} // namespace
