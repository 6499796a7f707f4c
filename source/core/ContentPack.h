#pragma once

#include <juce_core/juce_core.h>

/** A content pack: a zip archive in the data root whose entries are paths relative to the data
    root. Only content lands: preset files below "Presets" and sample-bank files below
    "SampleBanks", never the settings, the user file, the known-plug-in list, a plug-in bundle or
    a program. The archive's own directory is read and checked before anything is unpacked (every
    entry name strictly UTF-8 and inside the content folders, no links, bounded entry count and
    size); the entries are unpacked into a temporary folder and moved in only when all of them
    arrived, so a refused or broken pack changes nothing. */
namespace ContentPack
{
/** Most entries in one pack, and most bytes unpacked from it. */
inline constexpr int maxEntries = 20000;
inline constexpr juce::int64 maxUnpackedBytes = (juce::int64) 4 << 30;

/** Whether a path inside a pack names content the pack may install (folders included). */
bool isContentPath (const juce::String& path);

/** Installs one pack into the data root. Returns an error saying why it was refused, or ok. */
juce::Result install (const juce::File& archive, const juce::File& dataRoot);
} // namespace ContentPack
