#pragma once

#include "gui_kit/StyleSheet.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

namespace fervor::test
{
/** A StyleSheet made the default look and feel for the test's lifetime; the framework's
    DeletedAtShutdown list deletes it at the end of the run. */
inline StyleSheet& defaultStyleSheet()
{
    if (auto* sheet = StyleSheet::getDefault())
        return *sheet;

    auto* sheet = new StyleSheet();
    juce::LookAndFeel::setDefaultLookAndFeel (sheet);
    return *sheet;
}

/** A test executable is no JUCEApplication, so the framework leaves Xlib's default error
    handler in place, which ends the process on any X protocol error (a plug-in host or the
    standalone program installs its own). Windows put on the desktop under Xvfb without a window
    manager meet such errors, so the tests install a handler that ignores them, as the framework
    does for an application. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

/** Paints the component (and its children) into an ARGB image at scale 1. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Paints with a drawing function into a cleared ARGB image. */
template <typename Fn>
juce::Image renderWith (int w, int h, Fn&& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline bool isBlank (const juce::Image& image)
{
    CheckedPictures::note (image);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    CheckedPictures::note (a);
    CheckedPictures::note (b);

    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** A mouse event on the component at a local position (left button). */
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
}
} // namespace fervor::test
