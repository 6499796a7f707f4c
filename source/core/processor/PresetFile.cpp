/*
 * Turns preset trees into file text and back, and keeps preset names inside their folder. Saving
 * runs from makePresetTree through toFileText into write, with the state chunk already made text
 * by toHexState; loading runs through read, whose tree still holds the state as text for
 * fromHexState. read starts out with the outcome "unreadable" and changes it only once the bytes
 * are loaded, so callers can tell a file to leave alone from one that is broken.
 */
#include "core/processor/PresetFile.h"

#include "core/CheckedXml.h"
#include "core/InternalPluginChunkReader.h"
#include "core/SharedConstants.h"

namespace PresetFile
{
namespace
{
const juce::Identifier assetType ("asset");

int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9') return (int) (c - '0');
    if (c >= 'a' && c <= 'f') return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return (int) (c - 'A' + 10);
    return -1;
}
} // namespace

juce::String versionText()
{
    return juce::String (productVersion, 2);
}

juce::String toHexState (const void* data, size_t size)
{
    return juce::String::toHexString (data, (int) size, 1);
}

juce::MemoryBlock fromHexState (const juce::String& text)
{
    juce::MemoryBlock bytes;
    // Two digits make one byte, so half the text's length is room enough whatever gets skipped:
    // "0a ff 10" has 8 characters, reserves 5 bytes and uses 3.
    bytes.ensureSize ((size_t) text.length() / 2 + 1);
    size_t used = 0;
    int high = -1;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto value = hexValue (*p);

        // Skipping leaves a waiting high digit in place, so a pair may be split by blanks or line
        // ends.
        if (value < 0)
            continue;

        if (high < 0)
        {
            high = value;
            continue;
        }

        static_cast<juce::uint8*> (bytes.getData())[used++] = (juce::uint8) ((high << 4) | value);
        high = -1;
    }

    bytes.setSize (used);
    return bytes;
}

juce::ValueTree makePresetTree (const juce::ValueTree& meta, const juce::String& hexState, const juce::String& fileName)
{
    juce::ValueTree preset ("Preset");
    const auto asset = meta.getChildWithName (assetType);

    if (asset.isValid())
        preset.appendChild (asset.createCopy(), nullptr);

    for (int i = 0; i < meta.getNumProperties(); ++i)
    {
        const auto key = meta.getPropertyName (i);
        preset.setProperty (key, meta.getProperty (key), nullptr);
    }

    // Set after the copied properties, so a "state" or "preset_name" already in the meta tree is
    // replaced.
    preset.setProperty ("state", hexState, nullptr);
    preset.setProperty ("preset_name", fileName, nullptr);
    return preset;
}

juce::String toFileText (const juce::ValueTree& preset)
{
    return preset.toXmlString (juce::XmlElement::TextFormat());
}

bool write (const juce::ValueTree& preset, const juce::File& target)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // Whichever way the function leaves, the destructor removes a temporary file that is still
    // there.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    if (! temp.getFile().replaceWithText (toFileText (preset), false, false, nullptr))
        return false;

    if (! temp.overwriteTargetFileWithTemporary())
        return false;

    // The result is ignored: the preset is already in place, so a time that cannot be set is no
    // failed save.
    target.setLastModificationTime (juce::Time::getCurrentTime());
    return true;
}

Contents read (const juce::File& file)
{
    Contents contents;

    if (! file.existsAsFile())
    {
        contents.error = "no such file";
        return contents;
    }

    if (file.getSize() > maxFileBytes)
    {
        contents.error = "longer than " + juce::String (maxFileBytes) + " bytes";
        return contents;
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        contents.error = "cannot be read";
        return contents;
    }

    CheckedXml::Limits limits;
    limits.maxDepth = StateChunkReader::maxTreeDepth;
    const auto xml = CheckedXml::parse (bytes.getData(), bytes.getSize(), contents.error, limits);

    if (xml == nullptr)
    {
        // This outcome lets PresetIndexRebuild::run delete the file, so failures to open or load
        // it must return before this point with the default outcome.
        contents.outcome = Outcome::notXml;
        return contents;
    }

    if (xml->getNumAttributes() == 0)
    {
        contents.outcome = Outcome::noAttributes;
        contents.error = "the root element has no attributes";
        return contents;
    }

    contents.tree = juce::ValueTree::fromXml (*xml);

    if (! contents.tree.isValid())
    {
        contents.outcome = Outcome::noAttributes;
        contents.error = "no tree";
        return contents;
    }

    contents.outcome = Outcome::preset;
    return contents;
}

juce::String legalName (const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name).trim();

    while (legal.startsWithChar ('.') || legal.endsWithChar ('.') || legal.startsWithChar (' ') || legal.endsWithChar (' '))
        legal = legal.trimCharactersAtStart (". ").trimCharactersAtEnd (". ");

    return legal;
}

juce::File childOf (const juce::File& root, const juce::String& name)
{
    const auto legal = legalName (name);

    if (legal.isEmpty() || root == juce::File())
        return {};

    const auto child = root.getChildFile (legal);
    // On macOS and Linux getChildFile takes a name starting with "~" as an absolute path, which
    // would leave root; comparing the parent catches that.
    return child.getParentDirectory() == root ? child : juce::File();
}

juce::String baseNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}
} // namespace PresetFile
