/*
 * Shows a message that lives on its own timer. The constructor only lays the window out; the first
 * tick puts it on the desktop and starts the animation, later ticks advance fadeCounter, and the
 * tick that finds the animation finished deletes the object. paint derives its colours from
 * fadeCounter, while size and transparency come from the animator.
 */
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/ScreenAreas.h"

namespace
{
    int numLiveWindows = 0;
}

int DisplayWindow::getNumLiveWindows() noexcept
{
    return numLiveWindows;
}

DisplayWindow::DisplayWindow (const juce::String& m)
    : animator (std::make_unique<juce::ComponentAnimator>())
{
    ++numLiveWindows;

    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);

    message = m;
    toFront (false);
    setAlwaysOnTop (true);

    const auto area = getPrimaryUserArea();
    // A message of five characters gives 15 * 5 + 80 = 155 by 60 pixels.
    const int width = 15 * message.length() + 80, height = 60;
    setBounds (area.getCentreX() - width / 2, area.getCentreY() - height / 2, width, height);

    setVisible (true);
    startTimer (50);
}

DisplayWindow::~DisplayWindow()
{
    --numLiveWindows;

    stopTimer();

    // False leaves the bounds as they are, so a window deleted in mid-animation does not jump to
    // its end size while it is being destroyed.
    if (animator != nullptr)
        animator->cancelAllAnimations (false);
}

void DisplayWindow::show (const juce::String& text)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        new DisplayWindow (text);
        return;
    }

    // Without a message manager nothing could run the call, so the message is dropped. The lambda
    // holds its own copy of the text, because the caller does not wait.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([text] { new DisplayWindow (text); });
}

void DisplayWindow::timerCallback()
{
    if (! started)
    {
        started = true;

        if (isDisplayAvailable())
            addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

        const auto b = getBounds();
        animator->animateComponent (this, { b.getX() + b.getWidth() / 4, b.getY() + b.getHeight() / 4,
                                            b.getWidth() / 2, b.getHeight() / 2 },
                                    0.0f, fadeMilliseconds, false, 0.1, 1.0);
        return;
    }

    fadeCounter += 1.0f;

    if (! animator->isAnimating (this))
        delete this;
}

void DisplayWindow::paint (juce::Graphics& g)
{
    // Falls from 1 to 0 in 15 ticks, about 750 ms, then turns negative: the background stays black
    // from there on, while the hue offset goes on below zero.
    const float a = 1.0f - fadeCounter / 15.0f;
    const float hueOffset = 0.2f * a;
    const float w = (float) getWidth(), h = (float) getHeight();

    auto palette = [&] (int id) { return findColour (id).withRotatedHue (hueOffset); };
    auto scaled = [] (juce::Colour c, float factor)
    {
        return c.withBrightness (juce::jlimit (0.0f, 1.0f, c.getBrightness() * factor));
    };

    const auto control = palette (Palette::control);
    g.setGradientFill (juce::ColourGradient (scaled (control, 0.8f * a), w / 3.0f, h / 3.0f,
                                             scaled (control, 0.5f * a), w, h, true));
    g.fillAll();

    const auto outline = palette (Palette::outline);
    g.setGradientFill (juce::ColourGradient (outline, w / 3.0f, h / 3.0f, scaled (outline, 1.6f), w, h, true));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (palette (Palette::text));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, h / 2.0f),
                           juce::Font::bold));
    g.drawFittedText (message, getLocalBounds(), juce::Justification::centred, 1, 0.1f);
}
