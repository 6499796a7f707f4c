#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"

#include <memory>

class MySharedData;

/** A passive picture view of a local file or a web link. A link is looked up in the local
    download cache first; without a cached copy the box downloads it through its own web client
    and shows it when it arrives, with a row of dots while the download runs.

    Pictures are decoded off the message thread (one decoding thread serves every box) and
    shown when they are ready; a picture that is too large, not a picture or broken is not
    shown, and the box says why (getLoadError, also drawn in the box). */
class ImageBox : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    /** Shows the picture named by a web link or an absolute local path; the same source twice
        does nothing, a relative path keeps the current picture. */
    void setImageSource (const juce::String& source);

    /** Loads the picture from the file (the source is not changed); it shows once decoded. */
    void setImage (const juce::File& file);

    /** Why the last picture asked for is not shown; empty while it loads or once it shows. */
    const juce::String& getLoadError() const noexcept { return loadError; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const juce::Image& getImage() const noexcept { return image; }
    const juce::Image& getScaledImage() const noexcept { return scaledImage; }
    API_Adaptor& getWebClient() noexcept { return webClient; }

    /** The dots shown while downloading at the given millisecond of the second ("..", "...", "...."). */
    static juce::String busyDots (juce::int64 milliseconds);

    bool drawFrame = false;
    bool drawShade = false;
    /** 0 fill (cropped), 1 tiled from the top left, 3 stretched; anything else draws no picture. */
    int displayMode = 1;

private:
    struct PictureDecoding;

    /** Decodes the file on the decoding thread; the newest request is shown when it is done. */
    void decodeInBackground (const juce::File& file);
    void showDecoded (const juce::Image& decoded, const juce::String& error);

    juce::SharedResourcePointer<PictureDecoding> decoding;
    int decodeGeneration = 0;
    juce::String loadError;
    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor webClient;
    juce::Image image;
    juce::Image scaledImage;
    juce::String source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
