/*
 * Turns an installer link into a file directly inside the updates folder, and clears aged
 * installers from a given folder. A refused link yields an empty File, which callers must test for
 * before they use the result.
 */
#include "online/windows/InstallerFileForLink.h"

#include "core/SafeDirectory.h"
#include "core/SharedConstants.h"

juce::File installerFileForLink (const juce::URL& link)
{
    const auto path = juce::URL::removeEscapeChars (link.getSubPath());
    // Without a separator both searches give -1, so the name starts at 0 and is the whole path.
    const auto name = path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);

    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return {};

    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return {};

    const auto file = updatesFolder.getChildFile (name);

    // A folder in the way stays: the updater deletes files only.
    if (file.getParentDirectory() != updatesFolder || file.isDirectory())
        return {};

    return file;
}

void removeOldInstallers (const juce::File& folder, juce::Time now)
{
    constexpr double maximumAgeDays = 3.0;

    auto installers = SafeDirectory::findChildren (folder, SafeDirectory::files, true, "*.pkg");
    installers.addArray (SafeDirectory::findChildren (folder, SafeDirectory::files, true, "*.exe"));

    for (const auto& file : installers)
    {
        const auto created = file.getCreationTime();
        // Milliseconds become seconds, then days; a file aged exactly 3.0 days stays.
        const auto ageDays = (double) (now.toMilliseconds() - created.toMilliseconds()) * 0.001 / 86400.0;

        if (ageDays > maximumAgeDays && file.existsAsFile())
            file.deleteFile();
    }
}
