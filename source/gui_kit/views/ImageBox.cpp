/*
 * Gets pictures from a web link, a local path or a finished download, and paints them filled,
 * tiled or stretched. These requests end in decodeInBackground, which decodes on the pool thread
 * and posts the result to the message thread, where showDecoded takes it over. decodeGeneration
 * ties the steps together: a new request raises it, and a result carrying an older number is
 * dropped. resized derives scaledImage from image, and paint shows a picture only while
 * scaledImage is valid, so resized must follow a change of image.
 */
#include "gui_kit/views/ImageBox.h"

#include "gui_kit/StyleSheet.h"
#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "online/DownloadedPicture.h"
#include "online/LinkToLocalFile.h"

namespace
{

// The dot counts only when it comes after the last backslash: in "a\b.c\pic" the dot is at 3 and
// the slash at 5, so the extension is empty.
bool hasImageExtension (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto slash = path.lastIndexOfChar ('\\');
    const auto extension = dot > slash ? path.substring (dot) : juce::String();
    for (const auto& e : imageFileExtensions)
        if (extension.equalsIgnoreCase (e))
            return true;
    return false;
}
} // namespace

/** The one thread on which every box decodes its pictures. */
struct ImageBox::PictureDecoding
{
    // A single thread starts the jobs in the order they were added; the pool lives as long as some
    // box holds the shared pointer.
    juce::ThreadPool pool { 1 };
};

ImageBox::ImageBox()
    : sharedData (getSharedData()), image (juce::Image::ARGB, 400, 80, true)
{
    setInterceptsMouseClicks (false, false);
    webClient.addChangeListener (this);
}

ImageBox::~ImageBox()
{
    webClient.removeChangeListener (this);
}

void ImageBox::setImageSource (const juce::String& newSource)
{
    // Without this, setting the same link again would restart its download or decoding.
    if (newSource == source)
        return;
    source = newSource;

    // A picture still being decoded for the previous source is not shown.
    ++decodeGeneration;
    loadError.clear();

    if (source.isEmpty())
    {
        image = {};
    }
    else if (juce::URL::isProbablyAWebsiteURL (source))
    {
        const juce::URL link (source);
        const auto local = linkToLocalFile (link);
        if (local == juce::File() || ! local.existsAsFile())
        {
            // Through exitSignalSent the signal cancels a post in flight; nothing here waits for
            // the worker to end.
            webClient.signalThreadShouldExit();
            webClient.downloadToCache (link);
            // With no picture left, paint can reach the branch that draws the dots.
            image = {};
        }
        else
        {
            decodeInBackground (local);
        }
    }
    else if (juce::File::isAbsolutePath (source))
    {
        decodeInBackground (juce::File (source));
    }

    // For a local file, image still holds the previous picture here, which stays visible until the
    // new one is decoded.
    resized();
    repaint();
}

void ImageBox::setImage (const juce::File& file)
{
    decodeInBackground (file);
}

void ImageBox::decodeInBackground (const juce::File& file)
{
    // If requests 4 and 5 overlap, the result of 4 finds decodeGeneration at 5 and is discarded.
    const auto generation = ++decodeGeneration;
    loadError.clear();

    // The job works on copies and leaves the box alone, since the box may be deleted while the
    // picture is decoded.
    decoding->pool.addJob ([file, generation, box = juce::Component::SafePointer<ImageBox> (this)]
    {
        juce::String error;
        const auto decoded = DownloadedPicture::decode (file, error);

        juce::MessageManager::callAsync ([box, generation, decoded, error]
        {
            // The box and its generation are checked on the message thread, where they are also
            // changed, so they need no lock.
            if (auto* b = box.getComponent(); b != nullptr && b->decodeGeneration == generation)
                b->showDecoded (decoded, error);
        });
    });
}

void ImageBox::showDecoded (const juce::Image& decoded, const juce::String& error)
{
    image = decoded;
    loadError = error;
    resized();
    repaint();
}

void ImageBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

    // The loop runs over a copy of the cache, so removing entries inside it is harmless.
    for (const auto& entry : webClient.getAllResponses())
    {
        if (! entry.isDownload())
            continue;
        if (hasImageExtension (entry.text))
        {
            if (entry.code == 0)
                decodeInBackground (juce::File (entry.text));
            else
                loadError = entry.tree["error"].toString();

            // A handled entry must go, or the next change message would decode the same file
            // again.
            webClient.removeResponse (entry);
        }
    }

    resized();
    repaint();
}

void ImageBox::resized()
{
    scaledImage = {};
    if (! image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Matches the shorter sides: a 400 x 80 picture in a 200 x 100 box gets f = 100 / 80 = 1.25
    // and becomes 500 x 100.
    const auto f = (double) juce::jmin (getWidth(), getHeight()) / (double) juce::jmin (image.getWidth(), image.getHeight());
    const auto w = (int) (image.getWidth() * f);
    const auto h = (int) (image.getHeight() * f);
    if (w > 0 && h > 0)
        scaledImage = image.rescaled (w, h);
}

juce::String ImageBox::busyDots (juce::int64 milliseconds)
{
    // 0 to 333 ms gives 0, 334 to 667 gives 1 and 668 to 999 gives 2 extra dots.
    const auto n = (int) ((milliseconds % 1000) / 334);
    return ".." + juce::String::repeatedString (".", n);
}

void ImageBox::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::panel));
    const auto bounds = getLocalBounds().toFloat();

    if (scaledImage.isValid())
    {
        if (displayMode == 0)
            g.drawImage (image, bounds, juce::RectanglePlacement::fillDestination);
        else if (displayMode == 1)
        {
            // The identity transform anchors the first tile at the top left corner.
            g.setFillType (juce::FillType (scaledImage, juce::AffineTransform()));
            g.setOpacity (1.0f);
            g.fillRect (getLocalBounds());
        }
        else if (displayMode == 3)
            g.drawImage (image, bounds, juce::RectanglePlacement::stretchToFit);
    }
    else if (loadError.isNotEmpty())
    {
        g.setColour (findColour (Palette::text));
        g.setFont (12.0f);
        g.drawFittedText (loadError, getLocalBounds().reduced (4), juce::Justification::centred, 4);
    }
    else if (webClient.isThreadRunning() || webClient.isDownloading())
    {
        const auto ms = juce::Time::currentTimeMillis();
        const auto n = (int) ((ms % 1000) / 334);
        const auto text = findColour (Palette::text);
        // The brightness steps with the dots, by factors of 0.7, 0.77 and 0.83, capped at 1.
        g.setColour (text.withBrightness (juce::jmin (1.0f, text.getBrightness() * (0.7f + (float) n * 0.2f / 3.0f))));
        g.setFont (20.0f);
        g.drawText (busyDots (ms), 0, 0, getWidth(), 2 * getHeight() / 3, juce::Justification::centred, true);
    }

    if (drawFrame)
        drawInsetBox (g, *this);

    if (drawShade)
    {
        const auto c = findColour (Palette::text).withRotatedHue (0.5f).withBrightness (0.1f);
        g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x40), (float) getWidth() / 2.0f, (float) getHeight() / 2.0f,
                                                 c, 7.0f * (float) getWidth() / 8.0f, 7.0f * (float) getHeight() / 8.0f, true));
        g.fillAll();
    }

    drawGlassOverlay (g, *this);
}
