/*
 * Shows one user's picture and lets the signed-in user replace it. Setting an id requests that
 * user's information; the reply carries a picture link, the link is downloaded to the cache, and
 * the finished download brings the image, each step arriving as a change message. A click takes
 * the other path: file chooser, crop and scale, cache file, then an upload in the background. The
 * uploading flag blocks further clicks and uploads until that job reports back.
 */
#include "online/windows/UserImageBox.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/PanelDrawing.h"
#include "online/DownloadedPicture.h"
#include "online/LinkToLocalFile.h"
#include "online/windows/AccountSession.h"

namespace
{
constexpr juce::uint32 emptyGrey = 0xff555555;

/** The picture in the file, or an invalid image for anything that is not a whole picture. */
juce::Image loadPicture (const juce::File& file)
{
    juce::String error;
    // The error text is dropped: callers judge by whether the image is valid.
    return DownloadedPicture::decode (file, error);
}

bool hasPictureExtension (const juce::File& file)
{
    for (const auto& extension : imageFileExtensions)
        if (file.getFileExtension().equalsIgnoreCase (extension))
            return true;

    return false;
}
} // namespace

UserImageBox::UserImageBox()
    : shared (getSharedData())
{
    webClient.addChangeListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // userId starts at -1, so an id of -1 from the shared data returns early and sends no request.
    setUserId (shared->getUserId());
}

UserImageBox::~UserImageBox()
{
    webClient.removeChangeListener (this);
}

juce::File UserImageBox::getCacheFile()
{
    return settingsFolder.getChildFile ("Profile Image.jpeg");
}

void UserImageBox::setUserId (int id)
{
    if (id == userId)
        return;

    userId = id;
    // Greyed at once, so that the previous user's picture doesn't stand under the new id while the
    // reply is awaited.
    image.clear (image.getBounds(), juce::Colour (emptyGrey));
    webClient.getUserInfoById (id);
    repaint();
}

void UserImageBox::loadCachedImage()
{
    const auto file = getCacheFile();

    // Without a cache file the current image stays; an unreadable one leaves an invalid image,
    // which paint() shows as plain grey.
    if (file.existsAsFile())
        image = loadPicture (file);
}

void UserImageBox::saveCachedImage()
{
    const auto file = getCacheFile();
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so the old picture has to go first.
    file.deleteFile();

    juce::FileOutputStream out (file, 16384);

    if (out.openedOk())
        if (auto* format = juce::ImageFileFormat::findImageFormatForFileExtension (file))
            format->writeImageToStream (image, out);
}

void UserImageBox::uploadImage (const juce::File& chosen)
{
    // A cancelled chooser gives an empty File, which ends here.
    if (chosen == juce::File() || uploading)
        return;

    if (juce::ImageFileFormat::findImageFormatForFileExtension (chosen) == nullptr)
        return;

    const auto picture = loadPicture (chosen);

    if (! picture.isValid())
        return;

    const int side = juce::jmin (picture.getWidth(), picture.getHeight());
    // A 300 x 200 picture has side 200 and is cut from x = 50, y = 0, losing 50 pixels on the left
    // and right.
    const auto square = picture.getClippedImage ({ (picture.getWidth() - side) / 2, (picture.getHeight() - side) / 2, side, side });
    image = square.rescaled (80, 80, juce::Graphics::highResamplingQuality);
    // Must precede the upload, which sends this cached file and not the one the user chose.
    saveCachedImage();

    // The upload waits up to ten seconds for the service: it runs on a thread of its own.
    uploading = true;
    repaint();

    const auto path = getCacheFile().getFullPathName();
    // The job works on a copied path and a client of its own, touching no member of the box; the
    // second function clears the flag.
    AccountSession::runInBackground<bool> (*this,
        [path] { API_Adaptor client; client.uploadProfileImage (path); return true; },
        [this] (bool) { uploading = false; repaint(); });
}

void UserImageBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (emptyGrey));

    const int w = getWidth(), h = getHeight();

    if (userId == -1)
    {
        // With no user set, an icon half as wide as the box is centred in it: in a 100 x 100 box
        // it fills 50 x 50 from (25, 25).
        if (auto* sheet = StyleSheet::getDefault())
            sheet->getIcon (66).drawWithin (g, juce::Rectangle<float> ((float) w / 4.0f, (float) (h / 2 - w / 4), (float) (w / 2), (float) (w / 2)),
                                            juce::RectanglePlacement::centred, 1.0f);
    }
    else if (image.isValid())
    {
        g.drawImageWithin (image, 0, 0, w, h, juce::RectanglePlacement::centred);
    }

    if (uploading)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (getLocalBounds());
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        // The clock picks one to four dots, a quarter second each: 620 ms into a second gives
        // three.
        const int dots = (int) ((juce::Time::getMillisecondCounter() % 1000) / 250) + 1;
        g.drawText (juce::String::repeatedString (".", dots), getLocalBounds(), juce::Justification::centred, false);
    }

    drawInsetBox (g, *this);
}

void UserImageBox::mouseDown (const juce::MouseEvent&)
{
    const auto user = shared->getUserTree();
    // Without a "userId" property own is 0, so a box still at -1 ignores the click.
    const int own = user.hasProperty ("userId") ? (int) user.getProperty ("userId") : 0;

    if (own != userId || uploading)
        return;

    // Kept in a member because launchAsync() returns at once and destroying the chooser would
    // close its dialog.
    chooser = std::make_unique<juce::FileChooser> ("Set Profile Image", juce::File(), "*.jpg, *.jpeg, *.png", true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [safe = juce::Component::SafePointer<UserImageBox> (this)] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->uploadImage (fc.getResult());
                          });
}

void UserImageBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

    const auto infoAddress = webClient.getBaseAddress() + "registration/get_user_info/";
    // A copy of the list, so removeResponse() below can't disturb the loop.
    const auto replies = webClient.getAllResponses();

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        const auto address = reply.url.toString (false);

        // With no base address the path alone would be compared, so that case is ruled out.
        if (webClient.getBaseAddress().isNotEmpty() && address == infoAddress)
        {
            const auto link = reply.tree.getProperty ("profile_image").toString();

            if (juce::URL::isProbablyAWebsiteURL (link))
            {
                const juce::URL url (link);
                const auto local = linkToLocalFile (url);

                // An earlier local copy is shown straight away, and the download is requested as
                // well.
                if (local.existsAsFile())
                    image = loadPicture (local);

                webClient.downloadToCache (url);
            }
        }
        else if (reply.isDownload())
        {
            const juce::File file (reply.text);

            // The text counts as a downloaded picture only if it is an absolute path with a known
            // picture extension, in upper or lower case.
            if (juce::File::isAbsolutePath (reply.text) && hasPictureExtension (file))
            {
                image = loadPicture (file);
                // Removed once used, so the next change message doesn't load the same file again.
                webClient.removeResponse (reply);
            }
        }
    }

    repaint();
}
