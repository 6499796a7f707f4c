#pragma once

#include <juce_core/juce_core.h>

/** The file in the "Updates" folder that an installer link downloads to: the last segment of the
    link's decoded path ("files/Setup%20Tool.exe" gives "Setup Tool.exe"; "/" and "\" both
    separate segments). A link without a usable name ("", ".", "..", a name the file system would
    read as a path, or one that names a folder already there) gives no file. */
juce::File installerFileForLink (const juce::URL& link);

/** Deletes the installers ("*.exe", "*.pkg", also in sub-folders) in the folder that were created
    more than three days before now; folders and other files stay. */
void removeOldInstallers (const juce::File& folder, juce::Time now);
