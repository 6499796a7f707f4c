/*
 * Decides which links may be opened and hands them to the browser or the mail program.
 * launchableLink() does the filtering and returns an empty string for a refusal, which
 * openServiceLink() reports as false.
 */
#include "online/windows/LinkLauncher.h"

#include "core/SharedConstants.h"

namespace
{
bool isPlainMailAddress (const juce::String& address)
{
    const auto at = address.indexOfChar ('@');

    // Needs exactly one "@", with text on both sides: "a@b" passes, "@b", "a@" and "a@b@c" do not.
    if (at <= 0 || at != address.lastIndexOfChar ('@') || at == address.length() - 1)
        return false;

    for (auto c : address)
        if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == '\\' || c == '`' || c == 0x7f)
            return false;

    return true;
}
} // namespace

juce::String launchableLink (const juce::String& link)
{
    const auto trimmed = link.trim();

    if (trimmed.startsWithIgnoreCase ("http://") || trimmed.startsWithIgnoreCase ("https://"))
        return trimmed;

    if (trimmed.startsWithIgnoreCase ("mailto:"))
        return isPlainMailAddress (trimmed.substring (7).upToFirstOccurrenceOf ("?", false, false)) ? trimmed : juce::String();

    // A colon would mean some other scheme, so "ftp:a@b" is refused here and not taken for a bare
    // address.
    if (trimmed.containsChar ('@') && ! trimmed.containsChar (':') && isPlainMailAddress (trimmed))
        return "mailto:" + trimmed;

    return {};
}

bool openServiceLink (const juce::String& link)
{
    const auto target = launchableLink (link);

    if (target.isEmpty())
        return false;

    if (! target.startsWithIgnoreCase ("mailto:"))
        return openInWebBrowser (target);

   #if JUCE_LINUX || JUCE_BSD
    return launchDetached ("xdg-open", target);
   #else
    return juce::URL (target).launchInDefaultBrowser();
   #endif
}
