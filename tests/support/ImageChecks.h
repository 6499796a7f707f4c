#pragma once

// Questions the snapshot tests ask of a rendered picture: is anything drawn in a region, how
// bright is it, how much of it is near a palette colour, where does a bar end. Every picture they
// read is noted, so a test whose check fails leaves it under snapshots/failed (Snapshots.h).

#include "support/Snapshots.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace fervor::test::pixels
{
/** The largest difference of the four channels (0..255). */
inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

/** The region clipped to the picture (the whole picture for an empty region). */
inline juce::Rectangle<int> clip (const juce::Image& image, juce::Rectangle<int> area)
{
    return area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
}

template <typename Fn>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Fn&& fn)
{
    CheckedPictures::note (image);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto r = clip (image, area);

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            fn (x, y, data.getPixelColour (x, y));
}

/** The number of pixels in the region within the tolerance of the colour. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    forEachPixel (image, area, [&] (int, int, juce::Colour c) { n += distance (c, colour) <= tolerance ? 1 : 0; });
    return n;
}

/** The share (0..1) of the region's pixels within the tolerance of the colour. */
inline float shareNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    const auto r = clip (image, area);
    return r.isEmpty() ? 0.0f : (float) countNear (image, r, colour, tolerance) / (float) (r.getWidth() * r.getHeight());
}

/** The number of pixels in the region further than the tolerance from the colour. */
inline int countDiffering (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    const auto r = clip (image, area);
    return r.getWidth() * r.getHeight() - countNear (image, r, colour, tolerance);
}

/** The smallest rectangle that holds every pixel of the region further than the tolerance from
    the colour (empty when there is none). */
inline juce::Rectangle<int> boundsOfDiffering (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = -1, y1 = -1;
    forEachPixel (image, area, [&] (int x, int y, juce::Colour c)
    {
        if (distance (c, colour) > tolerance)
        {
            x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
            x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
        }
    });
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

/** True when every pixel of the region has the same colour (within the tolerance of its first). */
inline bool isUniform (const juce::Image& image, juce::Rectangle<int> area = {}, int tolerance = 0)
{
    const auto r = clip (image, area);
    if (r.isEmpty())
        return true;
    return countDiffering (image, r, image.getPixelAt (r.getX(), r.getY()), tolerance) == 0;
}

/** The number of distinct colours in the region (a picture with content has many). */
inline int distinctColours (const juce::Image& image, juce::Rectangle<int> area = {})
{
    std::set<juce::uint32> colours;
    forEachPixel (image, area, [&] (int, int, juce::Colour c) { colours.insert (c.getARGB()); });
    return (int) colours.size();
}

/** The average colour of the region (alpha-weighted channels, as a picture over black). */
inline juce::Colour average (const juce::Image& image, juce::Rectangle<int> area = {})
{
    double r = 0, g = 0, b = 0, a = 0;
    int n = 0;
    forEachPixel (image, area, [&] (int, int, juce::Colour c)
    {
        const auto alpha = c.getFloatAlpha();
        r += c.getRed() * alpha; g += c.getGreen() * alpha; b += c.getBlue() * alpha; a += c.getAlpha();
        ++n;
    });
    if (n == 0)
        return {};
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}

/** The average perceived brightness (0..1) of the region. */
inline float brightness (const juce::Image& image, juce::Rectangle<int> area = {})
{
    return average (image, area).getPerceivedBrightness();
}

/** The scale of a picture made of a component (createComponentSnapshot may scale it). */
inline float scaleOf (const juce::Image& image, const juce::Component& c)
{
    return c.getWidth() > 0 ? (float) image.getWidth() / (float) c.getWidth() : 1.0f;
}

/** A component's bounds within a picture of one of its parents, at the picture's scale. */
inline juce::Rectangle<int> areaOf (const juce::Image& image, const juce::Component& parent, const juce::Component& child)
{
    const auto r = parent.getLocalArea (&child, child.getLocalBounds()).toFloat();
    return (r * scaleOf (image, parent)).getSmallestIntegerContainer();
}
} // namespace fervor::test::pixels
