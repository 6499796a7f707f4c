// A screenshot through Xlib, loaded at run time as the framework loads it (the tests do not link
// it). Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with other headers.

#include "editor/EditorTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace fervor::test
{
/** The pixels of a screen area as the X server shows them (an invalid image without a display). */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* lib = dlopen ("libX11.so.6", RTLD_LAZY);   // stays loaded, as the framework keeps it

    if (lib == nullptr)
        return {};

    auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (lib, "XCloseDisplay"));
    auto rootWindow = reinterpret_cast<Window (*) (Display*)> (dlsym (lib, "XDefaultRootWindow"));
    auto getImage = reinterpret_cast<XImage* (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)> (dlsym (lib, "XGetImage"));
    auto sync = reinterpret_cast<int (*) (Display*, Bool)> (dlsym (lib, "XSync"));

    juce::Image result;

    if (auto* display = openDisplay (nullptr))
    {
        sync (display, False);

        if (auto* x = getImage (display, rootWindow (display), area.getX(), area.getY(),
                                (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int px = 0; px < area.getWidth(); ++px)
                    result.setPixelAt (px, y, juce::Colour ((juce::uint32) (XGetPixel (x, px, y) | 0xff000000)));

            XDestroyImage (x);
        }

        closeDisplay (display);
    }

    return result;
}
} // namespace fervor::test
