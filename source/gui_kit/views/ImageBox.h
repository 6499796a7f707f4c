#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"

#include <memory>

class MySharedData;

/** A passive picture view of a local file or a web link. A link is looked up in the local
    download cache first; without a cached copy the box downloads it through its own web client
    and shows it when it arrives, with a row of dots while the download runs. */
class ImageBox : public ColorShiftingComponent,
                 public juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    /** Shows the picture named by a web link or an absolute local path; the same source twice
        does nothing, a relative path keeps the current picture. */
    void setImageSource (const juce::String& source);

    /** Loads the picture from the file (the source is not changed). */
    void setImage (const juce::File& file);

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
    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor webClient;
    juce::Image image;
    juce::Image scaledImage;
    juce::String source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
