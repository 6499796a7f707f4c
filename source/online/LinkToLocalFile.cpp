/*
 * Works out where the content behind a web link belongs on this computer. The preset download
 * address is resolved from the link's parameters; other addresses have their path decoded and
 * placed below the downloads folder. Both ways end in childWithin, which keeps the result below
 * its root. An empty File means that the link has no local place, while a returned one need not
 * exist.
 */
#include "online/LinkToLocalFile.h"

#include "core/SharedConstants.h"
#include "online/WebService.h"

namespace
{
// The cast through an unsigned byte keeps bytes above 0x7f from becoming negative; a byte that is
// no hex digit gives -1.
int hexValue (char c)
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c);
}
} // namespace

namespace LocalFiles
{
juce::String pathBelowHost (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");
    // Skips the scheme, whose own slashes would otherwise be taken for the start of the path. So
    // host/a/b.mp3 gives a/b.mp3 with or without a scheme.
    const auto hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    const auto slash = address.indexOfChar (hostStart, '/');
    return slash >= 0 ? address.substring (slash + 1) : juce::String();
}

// Decodes once, so %2541 becomes %41 and stays so; a % without two hex digits is kept as it is. On
// failure decoded is left unchanged.
bool decodeEscapes (const juce::String& text, juce::String& decoded)
{
    const auto* in = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream bytes (length + 1);

    for (size_t i = 0; i < length; ++i)
    {
        const auto c = in[i];

        if (c == '+')
        {
            bytes.writeByte (' ');
        }
        else if (c == '%' && i + 2 < length && hexValue (in[i + 1]) >= 0 && hexValue (in[i + 2]) >= 0)
        {
            bytes.writeByte ((char) ((hexValue (in[i + 1]) << 4) | hexValue (in[i + 2])));
            i += 2;
        }
        else
        {
            bytes.writeByte (c);
        }
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getDataSize();

    // Control characters (a zero byte would even cut the text short) never belong in a name.
    for (int i = 0; i < size; ++i)
        if ((juce::uint8) data[i] < 0x20 || (juce::uint8) data[i] == 0x7f)
            return false;

    // Checked after the whole text is decoded, because one character may be spread over several
    // escapes, as in %C3%A9.
    if (! juce::CharPointer_UTF8::isValidString (data, size))
        return false;

    decoded = juce::String::fromUTF8 (data, size);
    return true;
}

// Builds the path segment by segment: a//./b gives a/b below the root, and a/../b gives an empty
// File. Pass decoded text, or an escaped separator or dot would go unnoticed.
juce::File childWithin (const juce::File& root, const juce::String& relativePath)
{
    if (relativePath.startsWithChar ('/') || relativePath.startsWithChar ('\\'))
        return {};

    auto file = root;

    for (const auto& segment : juce::StringArray::fromTokens (relativePath, "/\\", {}))
    {
        if (segment.isEmpty() || segment == ".")
            continue;

        if (segment == "..")
            return {};

        for (auto p = segment.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c < 0x20 || c == 0x7f)
                return {};
        }

        file = file.getChildFile (segment);
    }

    // Also refuses a path without segments, since a folder is not its own child, and one where
    // getChildFile took a segment as an absolute path.
    return file.isAChildOf (root) ? file : juce::File();
}
} // namespace LocalFiles

namespace
{
juce::String firstParameter (const juce::URL& link, const juce::String& name)
{
    const auto index = link.getParameterNames().indexOf (name);
    return index >= 0 ? link.getParameterValues()[index] : juce::String();
}

juce::File presetDownloadFile (const juce::URL& link)
{
    const auto product = firstParameter (link, "product_name");
    const auto preset = firstParameter (link, "preset_name");

    if (preset.isEmpty())
        return {};

    if (product.equalsIgnoreCase ("SFZ"))
        return LocalFiles::childWithin (sampleBanksFolder, preset);

    // An empty product makes the path start with a slash, which childWithin refuses.
    return LocalFiles::childWithin (presetsFolder, product + "/" + preset + ".fx");
}

// Expects a name ending in a two-character mark, which the caller checks: for kick_p.mp3 it looks
// beside it for kick with each known extension, and the first existing file wins.
juce::File previewOriginal (const juce::File& preview)
{
    const auto name = preview.getFileNameWithoutExtension();

    if (name.length() <= 2)
        return {};

    const auto base = name.dropLastCharacters (2);

    for (const auto& extension : audioFileExtensions)
    {
        const auto candidate = preview.getSiblingFile (base + extension);

        if (candidate.existsAsFile())
            return candidate;
    }

    return {};
}
} // namespace

juce::File linkToLocalFile (const juce::URL& link)
{
    // Leaves the parameters out, so that the comparison with the preset address below can be
    // exact.
    const auto address = link.toString (false);

    if (address.isEmpty())
        return {};

    const auto base = WebService::currentBaseAddress();

    if (base.isNotEmpty() && address == base + "presets/download_preset/")
        return presetDownloadFile (link);

    juce::String path;

    if (! LocalFiles::decodeEscapes (toPortablePath (LocalFiles::pathBelowHost (address)), path))
        return {};

    if (address.contains ("audio-market"))
    {
        // Must come before the prefix is added, which would hide a leading separator from the
        // check in childWithin.
        if (path.startsWithChar ('/') || path.startsWithChar ('\\'))
            return {};

        path = "API/" + path;
    }

    const auto file = LocalFiles::childWithin (downloadsFolder, path);

    // Prefers the full recording when it is already here; otherwise the preview's own path is
    // returned.
    if (file != juce::File() && file.getFullPathName().endsWith ("_p.mp3"))
        if (auto original = previewOriginal (file); original != juce::File())
            return original;

    return file;
}
