/*
 * Polls a processor on a timer and lays a half-transparent panel over its parent while a download
 * or a load is running. The timer decides visibility and advances the dots; paint() asks the
 * processor again and picks the text, a download taking precedence over a load. The processor is
 * held weakly, so each entry point fetches the pointer afresh and tests it for null.
 */
#include "online/windows/NotificationScreen.h"

#include "core/processor/InternalPlugin.h"
#include "gui_kit/ScreenAreas.h"

NotificationScreen::NotificationScreen (InternalPlugin* p)
    : processor (p)
{
    startTimer (100);
    toFront (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    // This already reaches resized(), and so coverParent(), which takes the monitor area's size as
    // there is no parent yet.
    setSize (10, 10);
}

NotificationScreen::~NotificationScreen()
{
    stopTimer();
}

bool NotificationScreen::isDownloading() const
{
    auto* p = processor.get();
    return p != nullptr && p->webClient.isDownloading();
}

bool NotificationScreen::isLoading() const
{
    auto* p = processor.get();
    return p != nullptr && p->isLoading();
}

// The fill never starts empty: 0 % gives 116 - 98 = 18 pixels, 50 % gives 116 - 49 = 67 and 100 %
// the full 116. Percentages outside 0 to 100 are clamped first.
int NotificationScreen::getProgressFillWidth (int percent) noexcept
{
    const auto fraction = juce::jlimit (0.0, 1.0, percent / 100.0);
    return 116 - juce::jmin (116, (int) ((1.0 - fraction) * 98.0));
}

void NotificationScreen::timerCallback()
{
    if (processor.get() == nullptr)
        return;

    if (isDownloading() || isLoading())
    {
        setVisible (true);
        repaint();
        // Cycles through 0 to 3, which paint() turns into one to four dots.
        dotCounter = (dotCounter + 1) % 4;
    }
    else
    {
        setVisible (false);
    }
}

void NotificationScreen::coverParent()
{
    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds()
                                                      : getMonitorAreaFor (*this);

    // setSize() comes back here through resized(); the comparison stops that second pass.
    if (getWidth() != area.getWidth() || getHeight() != area.getHeight())
        setSize (area.getWidth(), area.getHeight());
}

void NotificationScreen::resized()
{
    coverParent();
}

void NotificationScreen::paint (juce::Graphics& g)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    updateShiftedColours();
    coverParent();

    const int w = getWidth(), h = getHeight();
    g.fillAll (findColour (Palette::background).withAlpha ((juce::uint8) 128));

    const int panelWidth = juce::jmin (210, w / 2), panelHeight = juce::jmin (90, h / 2);
    drawRoundedPanel (g, juce::Rectangle<int> (panelWidth, panelHeight).withCentre ({ w / 2, h / 2 }).toFloat(),
                      findColour (Palette::panel));

    const auto dots = juce::String::repeatedString (".", dotCounter + 1);
    const auto textColour = findColour (Palette::text);

    if (isDownloading())
    {
        g.setColour (textColour);
        g.drawText (dots + " Downloading " + dots, w / 2 - panelWidth / 2, h / 2 - 15, panelWidth, 15,
                    juce::Justification::centred, true);

        const auto percent = p->webClient.getDownloadPercent();
        g.setColour (textColour.interpolatedWith (findColour (Palette::accent), juce::jlimit (0.0f, 1.0f, percent / 100.0f)));
        // The frame is 120 x 12; the fill sits two pixels inside it, which leaves the 116 x 8 that
        // getProgressFillWidth() counts on.
        g.drawRect (w / 2 - 60, h / 2 + 4, 120, 12, 1);
        g.fillRect (w / 2 - 58, h / 2 + 6, getProgressFillWidth (percent), 8);
    }
    else if (isLoading())
    {
        g.setColour (textColour);
        g.drawText (dots + " Loading " + dots, w / 2 - panelWidth / 2, (int) (h / 2 - 7.5), panelWidth, 15,
                    juce::Justification::centred, true);

        // Loading may have ended since the test above; hiding now saves waiting for the next tick.
        if (! p->isLoading())
            setVisible (false);
    }
}
