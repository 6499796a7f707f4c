/*
 * Installs a zip archive of presets and sample banks into the data folder. The install function
 * loads the archive into memory, and readDirectory checks its whole central directory, with
 * isContentPath judging each name, before anything is written. The entries are then unpacked into
 * a staging folder and moved into place only once all of them have arrived. The framework's
 * ZipFile does the unpacking, so its entries are compared one by one with those that were checked.
 */
#include "core/ContentPack.h"

#include "core/SharedConstants.h"
#include "core/Utf8.h"

#include <vector>

namespace ContentPack
{
namespace
{
/** One entry of the archive's central directory, as stored. */
struct DirectoryEntry
{
    juce::String path;
    // The size the directory declares; unpackEntry holds the real stream to it.
    juce::int64 unpackedSize = 0;
    bool isFolder = false;
};

juce::uint32 read16 (const juce::uint8* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
// Zip fields are little-endian: the bytes 50 4b 05 06 read as 0x06054b50, the signature sought
// below.
juce::uint32 read32 (const juce::uint8* p) noexcept { return read16 (p) | (read16 (p + 2) << 16); }

/** Reads and checks the central directory of the archive (the whole file is in memory). */
juce::Result readDirectory (const juce::MemoryBlock& zip, std::vector<DirectoryEntry>& entries)
{
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    const auto size = zip.getSize();

    if (size < 22)
        return juce::Result::fail ("not a zip archive");

    // The end-of-directory record lies within the last 64 KiB + 22 bytes.
    size_t end = size - 22;
    // 65557 is the 22 byte record plus the longest comment, 65535 bytes. In a file of 100000 bytes
    // the search runs from 99978 back to 34443.
    const size_t lowest = size > 65557 ? size - 65557 : 0;

    for (;; --end)
    {
        if (read32 (bytes + end) == 0x06054b50)
            break;

        // Tested before the loop steps back, since end is unsigned and would wrap below 0.
        if (end == lowest)
            return juce::Result::fail ("not a zip archive");
    }

    const auto count = read16 (bytes + end + 10);
    const auto directorySize = read32 (bytes + end + 12);
    const auto directoryOffset = read32 (bytes + end + 16);

    if (count == 0)
        return juce::Result::fail ("an empty archive");

    if ((juce::int64) count > maxEntries)
        return juce::Result::fail ("too many entries");

    // The cast widens the sum, so two large 32-bit fields cannot wrap round to a small one where
    // size_t has 64 bits.
    if ((size_t) directoryOffset + directorySize > end)
        return juce::Result::fail ("a damaged archive directory");

    size_t pos = directoryOffset;
    juce::int64 total = 0;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        // The fixed part of an entry is 46 bytes and must lie before the end record. This also
        // catches a previous entry whose lengths led too far.
        if (pos + 46 > end || read32 (bytes + pos) != 0x02014b50)
            return juce::Result::fail ("a damaged archive directory");

        const auto unpacked = read32 (bytes + pos + 24);
        const auto nameLength = read16 (bytes + pos + 28);
        const auto extraLength = read16 (bytes + pos + 30);
        const auto commentLength = read16 (bytes + pos + 32);
        const auto unixMode = read32 (bytes + pos + 38) >> 16;
        const auto* name = reinterpret_cast<const char*> (bytes + pos + 46);

        if (pos + 46 + nameLength > end)
            return juce::Result::fail ("a damaged archive directory");

        // This value is the Zip64 mark for a size stored elsewhere, not a real size.
        if (unpacked == 0xffffffff)
            return juce::Result::fail ("an entry too large");

        // The upper half of the external attributes holds the Unix mode. A link with mode 0120777
        // masks to 0120000, a plain file with 0100644 to 0100000.
        if ((unixMode & 0170000) == 0120000)
            return juce::Result::fail ("an entry that is a link");

        DirectoryEntry entry;

        if (nameLength == 0 || ! Utf8::toString (name, nameLength, entry.path))
            return juce::Result::fail ("an entry name that is not valid text");

        if (! isContentPath (entry.path))
            return juce::Result::fail ("an entry outside the content folders: " + entry.path);

        entry.isFolder = entry.path.endsWithChar ('/');
        entry.unpackedSize = (juce::int64) unpacked;
        total += entry.unpackedSize;

        if (total > maxUnpackedBytes)
            return juce::Result::fail ("too much to unpack");

        entries.push_back (entry);
        pos += 46 + (size_t) nameLength + extraLength + commentLength;
    }

    return juce::Result::ok();
}

/** Copies one entry's stream into the file, refusing more bytes than the directory declared. */
bool unpackEntry (juce::ZipFile& zip, int index, const DirectoryEntry& entry, const juce::File& target)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr || ! target.getParentDirectory().createDirectory())
        return false;

    juce::FileOutputStream out (target);

    // FileOutputStream starts at the end of an existing file, so it is moved back and cut to write
    // from the beginning.
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return false;

    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;

    for (;;)
    {
        const auto n = in->read (buffer, 65536);

        if (n <= 0)
            break;

        written += n;

        // Checked before the write, so an entry that unpacks to more than it declared cannot get
        // past the limit on the total.
        if (written > entry.unpackedSize || ! out.write (buffer, (size_t) n))
            return false;
    }

    out.flush();
    // A read error ends the loop just as the end of the stream does; the comparison of sizes turns
    // a short entry into a failure.
    return out.getStatus().wasOk() && written == entry.unpackedSize;
}
} // namespace

bool isContentPath (const juce::String& path)
{
    static const juce::StringArray presetTypes { ".fx" };
    static const juce::StringArray sampleBankTypes = []
    {
        auto types = audioFileExtensions;
        types.add (".fx");
        return types;
    }();

    // Refuses absolute paths, drive letters and backslashes, which some systems treat as
    // separators.
    if (path.length() > 1024 || path.containsAnyOf ("\\:") || path.startsWithChar ('/'))
        return false;

    auto parts = juce::StringArray::fromTokens (path, "/", {});
    const bool isFolder = path.endsWithChar ('/');

    // The trailing '/' leaves an empty last token, which the check for empty parts would refuse.
    if (isFolder)
        parts.remove (parts.size() - 1);

    // A file needs a folder above it: "Presets/" passes as a folder, while a bare "Lead.fx" is
    // refused.
    if (parts.size() < (isFolder ? 1 : 2))
        return false;

    // Refusing a leading '.' also refuses "..", so "Presets/../x.fx" cannot climb out of the data
    // folder.
    for (const auto& part : parts)
        if (part.isEmpty() || part.startsWithChar ('.') || part.length() > 255
            || part.containsAnyOf ("<>\"|?*") || part != part.trim())
            return false;

    for (const auto c : path)
        if (c < 0x20 || c == 0x7f)
            return false;

    const juce::StringArray* allowed = nullptr;

    if (parts[0] == "Presets")
        allowed = &presetTypes;
    else if (parts[0] == "SampleBanks")
        allowed = &sampleBankTypes;
    else
        return false;

    if (isFolder)
        return true;

    const auto extension = parts[parts.size() - 1].fromLastOccurrenceOf (".", true, false);
    // The extension is compared without regard to case, so "Presets/Lead.FX" is accepted.
    return parts[parts.size() - 1].containsChar ('.') && allowed->contains (extension, true);
}

juce::Result install (const juce::File& archive, const juce::File& dataRoot)
{
    // Must outlive the ZipFile below, whose stream reads this block without copying it.
    juce::MemoryBlock bytes;

    if (archive.getSize() > maxUnpackedBytes || ! archive.loadFileAsData (bytes))
        return juce::Result::fail ("the archive cannot be read");

    std::vector<DirectoryEntry> entries;
    const auto checked = readDirectory (bytes, entries);

    if (checked.failed())
        return checked;

    // The framework's reader must see the same entries that were checked.
    juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);

    if (zip.getNumEntries() != (int) entries.size())
        return juce::Result::fail ("the archive's entries do not match its directory");

    // The leading '.' keeps the staging folder apart from the content, as isContentPath accepts no
    // such name.
    const auto staging = dataRoot.getNonexistentChildFile (".unpacking", {}, false);

    if (! staging.createDirectory())
        return juce::Result::fail ("no room to unpack");

    auto result = juce::Result::ok();

    for (int i = 0; i < zip.getNumEntries() && result.wasOk(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        const auto* zipEntry = zip.getEntry (i);

        if (zipEntry == nullptr || zipEntry->filename != entry.path || zipEntry->isSymbolicLink)
            result = juce::Result::fail ("the archive's entries do not match its directory");
        else if (! entry.isFolder && ! unpackEntry (zip, i, entry, staging.getChildFile (entry.path)))
            result = juce::Result::fail ("the entry " + entry.path + " cannot be unpacked");
    }

    // Everything arrived: move the files into place, replacing older copies.
    for (const auto& entry : entries)
    {
        // Folders are made only as parents of files, so an empty folder in the archive leaves
        // nothing behind. After a failed unpack no file is moved.
        if (entry.isFolder || result.failed())
            continue;

        const auto target = dataRoot.getChildFile (entry.path);

        if (! target.getParentDirectory().createDirectory()
            || ! staging.getChildFile (entry.path).moveFileTo (target))
            result = juce::Result::fail ("the entry " + entry.path + " cannot be put in place");
    }

    // Runs after success and failure alike; false means that links are not followed.
    staging.deleteRecursively (false);
    return result;
}
} // namespace ContentPack
