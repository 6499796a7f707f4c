// A screenshot through Xlib, loaded at run time as the framework loads it (the tests do not link
// it). Kept apart from the tests: Xlib's macros (None, Bool, Status) clash with other headers.

#include "support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace fervor::test
{
/** The pixels of a screen area as the X server shows them (an invalid image without a display). */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    // If the library can't be loaded, the function returns an invalid image, the same result as
    // when no display opens.
    auto* lib = dlopen ("libX11.so.6", RTLD_LAZY);   // stays loaded, as the framework keeps it

    if (lib == nullptr)
        return {};

    // dlsym returns untyped pointers, so each cast has to repeat the Xlib prototype exactly; the
    // compiler can't catch a mismatch.
    auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (lib, "XCloseDisplay"));
    auto rootWindow = reinterpret_cast<Window (*) (Display*)> (dlsym (lib, "XDefaultRootWindow"));
    auto getImage = reinterpret_cast<XImage* (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)> (dlsym (lib, "XGetImage"));
    auto sync = reinterpret_cast<int (*) (Display*, Bool)> (dlsym (lib, "XSync"));

    juce::Image result;

    if (auto* display = openDisplay (nullptr))
    {
        // XSync waits until the server has handled the requests of this connection, not those of
        // others, and False keeps queued events.
        sync (display, False);

        // The area is in root window pixels and has to lie inside the screen: otherwise XGetImage
        // raises a protocol error instead of clipping.
        if (auto* x = getImage (display, rootWindow (display), area.getX(), area.getY(),
                                (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            // Made only once the grab has succeeded, so a failed one still returns an invalid
            // image.
            result = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

            // The pixel value is taken as RGB in its low 24 bits, and the OR makes it opaque:
            // 0x00336699 becomes 0xff336699.
            for (int y = 0; y < area.getHeight(); ++y)
                for (int px = 0; px < area.getWidth(); ++px)
                    result.setPixelAt (px, y, juce::Colour ((juce::uint32) (XGetPixel (x, px, y) | 0xff000000)));

            XDestroyImage (x);
        }

        closeDisplay (display);
    }

    return result;
}
// Looks at the direct children of the root window only. Under a window manager that puts windows
// into frames, those children are the frames, not the titled windows.
juce::Rectangle<int> findWindowNamed (const juce::String& title)
{
    auto* lib = dlopen ("libX11.so.6", RTLD_LAZY);

    if (lib == nullptr)
        return {};

    auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (lib, "XCloseDisplay"));
    auto rootWindow = reinterpret_cast<Window (*) (Display*)> (dlsym (lib, "XDefaultRootWindow"));
    auto queryTree = reinterpret_cast<Status (*) (Display*, Window, Window*, Window*, Window**, unsigned*)> (dlsym (lib, "XQueryTree"));
    auto internAtom = reinterpret_cast<Atom (*) (Display*, const char*, Bool)> (dlsym (lib, "XInternAtom"));
    auto getProperty = reinterpret_cast<int (*) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*, unsigned char**)> (dlsym (lib, "XGetWindowProperty"));
    auto getAttributes = reinterpret_cast<Status (*) (Display*, Window, XWindowAttributes*)> (dlsym (lib, "XGetWindowAttributes"));
    auto freeMemory = reinterpret_cast<int (*) (void*)> (dlsym (lib, "XFree"));

    juce::Rectangle<int> found;

    if (auto* display = openDisplay (nullptr))
    {
        // The framework writes the title as UTF-8 text, which XFetchName does not return.
        const auto nameAtom = internAtom (display, "WM_NAME", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned numChildren = 0;

        if (queryTree (display, rootWindow (display), &root, &parent, &children, &numChildren) != 0)
        {
            for (unsigned i = 0; i < numChildren; ++i)
            {
                Atom type = 0;
                int format = 0;
                unsigned long numItems = 0, bytesAfter = 0;
                unsigned char* data = nullptr;
                XWindowAttributes attributes {};

                // The length counts 32-bit units, so up to 1024 bytes of title are read. A window
                // without the property also gives Success, but with null data, hence the second
                // test.
                if (getProperty (display, children[i], nameAtom, 0, 256, False, AnyPropertyType, &type, &format,
                                 &numItems, &bytesAfter, &data) == Success && data != nullptr)
                {
                    // The area must be strictly larger to replace the last match, so the first of
                    // equals stays: 300x200 (60000) gives way to 400x300 (120000), not to another
                    // 300x200. The position is relative to the parent, here the root, so it is a
                    // screen position.
                    if (title == juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) numItems)
                         && getAttributes (display, children[i], &attributes) != 0
                         && attributes.map_state == IsViewable
                         && attributes.width * attributes.height > found.getWidth() * found.getHeight())
                        found = { attributes.x, attributes.y, attributes.width, attributes.height };

                    // Xlib allocated the data, so it is freed whether or not the title matched.
                    freeMemory (data);
                }
            }

            if (children != nullptr)
                freeMemory (children);
        }

        closeDisplay (display);
    }

    return found;
}
} // namespace fervor::test
