#pragma once

// Pictures that tests draw are also written to <build>/snapshots/<name>.png, for a person to look
// at; the tests assert what matters about them.

#include <juce_gui_basics/juce_gui_basics.h>

namespace fervor::test
{
inline juce::File snapshotFolder()
{
    auto folder = juce::File (FERVOR_BINARY_DIR).getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

/** Writes the picture to <build>/snapshots/<name>.png, replacing an older one; false when the
    file cannot be written. */
inline bool savePng (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace fervor::test
