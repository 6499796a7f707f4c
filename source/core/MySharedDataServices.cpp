// The shared data object's start-up and device services: the known-plug-in list and its file,
// the two application commands, the audio device manager and its saved state, the crash log and
// the content packs.

#include "core/MySharedData.h"

#include "core/ContentPack.h"
#include "core/SafeDirectory.h"
#include "core/InternalPluginChunkReader.h"

namespace
{
struct BuiltInEffect
{
    const char* name;
    int typeId;
};

// Listed in this order. The names are the processors' own names, so that the identifier a slot
// saves for an effect finds its description again.
constexpr BuiltInEffect builtInEffects[] = {
    { "AutoFilter", 2 },       { "MultiBand EQ", 5 },     { "Compressor", 37 },  { "Reverb", 10 },
    { "Flanger", 8 },          { "Tremolo", 34 },          { "Vibrato", 35 },     { "Vaultsong", 36 },
    { "BitCrusher", 17 },      { "Chorus", 15 },           { "Limiter", 16 },     { "Delay", 4 },
    { "Skewbox", 20 },         { "Glitch Machine", 11 },   { "RingMod", 32 },     { "Overdrive 5", 18 },
    { "Gain", 40 },            { "Graphic Equalizer", 39 }, { "Embertine", 38 },  { "Stutter", 49 },
};

// Earlier spellings of built-in effect names; their entries are dropped from a loaded list.
constexpr BuiltInEffect formerBuiltInNames[] = { { "Multi Band EQ", 5 } };
} // namespace

//==============================================================================
// Known plug-ins

void MySharedData::loadPluginList()
{
    const auto file = getPluginListFile();

    if (! file.exists())
        file.create();

    // Rebuilding the list announces every entry; the file is written once afterwards instead, and
    // only when the list differs from what it holds.
    knownPluginList.removeChangeListener (this);

    std::unique_ptr<juce::XmlElement> xml;

    if (file.getSize() > 0)
    {
        juce::String error;
        xml = StateChunkReader::readXmlFile (file, error);

        // A list that cannot be read is kept aside, not overwritten by the rebuilt one.
        if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        {
            keepAsideUnreadableFile (file, xml == nullptr ? error : "not a plug-in list");
            xml.reset();
        }
    }

    if (xml != nullptr)
    {
        // The framework puts each added entry first: feed the entries last to first to keep the
        // saved order.
        juce::Array<juce::XmlElement*> entries;

        for (auto* child : xml->getChildIterator())
            entries.add (child);

        for (auto* child : entries)
        {
            xml->removeChildElement (child, false);
            xml->prependChildElement (child);
        }

        knownPluginList.recreateFromXml (*xml);
    }

    for (const auto& former : formerBuiltInNames)
        for (const auto& description : knownPluginList.getTypes())
            if (description.pluginFormatName == "custom" && description.name == former.name && description.uniqueId == former.typeId)
                knownPluginList.removeType (description);

    addBuiltInEffects();
    knownPluginList.addChangeListener (this);

    auto current = knownPluginList.createXml();

    if (current != nullptr && current->toString() != file.loadFileAsString())
        savePluginList();
}

void MySharedData::addBuiltInEffects()
{
    // Each new entry goes first in the list: add them last to first to list them in table order.
    for (auto it = std::rbegin (builtInEffects); it != std::rend (builtInEffects); ++it)
    {
        const auto& effect = *it;
        juce::PluginDescription description;
        description.name = effect.name;
        description.descriptiveName = effect.name;
        description.fileOrIdentifier = effect.name;
        description.pluginFormatName = "custom";
        description.category = "Native";
        description.manufacturerName = manufacturerName;
        description.version = {};
        description.isInstrument = false;
        description.numInputChannels = 2;
        description.numOutputChannels = 2;
        description.uniqueId = effect.typeId;
        description.lastFileModTime = {};
        description.lastInfoUpdateTime = {};

        knownPluginList.addType (description);
    }
}

juce::Array<juce::PluginDescription> MySharedData::getEffectPluginList() const
{
    juce::Array<juce::PluginDescription> effects;

    for (const auto& description : knownPluginList.getTypes())
        if (! description.isInstrument)
            effects.add (description);

    return effects;
}

void MySharedData::savePluginList()
{
    const auto file = getPluginListFile();

    if (auto xml = knownPluginList.createXml())
    {
        if (! file.exists())
            file.create();

        xml->writeTo (file);
    }
}

//==============================================================================
// Change messages: the device manager and the known-plug-in list

void MySharedData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (deviceManager != nullptr && source == deviceManager.get())
        deviceManagerChanged();
    else if (source == &knownPluginList)
        savePluginList();
}

void MySharedData::deviceManagerChanged()
{
    const auto current = deviceManager->getAudioDeviceSetup();

    // No running device: keep the last good rate and block size.
    if (current.sampleRate == 0.0)
        return;

    setDeviceSetup (current);

    const juce::ScopedLock sl (midiDeviceLock);
    midiInputs  = juce::MidiInput::getAvailableDevices();
    midiOutputs = juce::MidiOutput::getAvailableDevices();
}

//==============================================================================
// Audio device manager (standalone program only)

juce::AudioDeviceManager& MySharedData::getDeviceManager()
{
    if (deviceManager == nullptr)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        deviceManager->addChangeListener (this);
    }

    return *deviceManager;
}

void MySharedData::initAudioDevice (int, int)
{
    auto& manager = getDeviceManager();

    if (auto saved = StateChunkReader::parseXmlSafely (settings->getValue (SettingsKeys::deviceSetup)))
        manager.initialise (2, 2, saved.get(), true, {}, nullptr);

    if (manager.getCurrentAudioDevice() == nullptr)
        manager.initialise (2, 2, nullptr, true, {}, nullptr);

    setDeviceSetup (manager.getAudioDeviceSetup());
}

//==============================================================================
// Crash log

void MySharedData::writeCrashLog (void*)
{
    const auto trace = juce::SystemStats::getStackBacktrace().trim();

    if (trace.isEmpty())
        return;

    const auto file = getCrashLogFile();
    file.deleteFile();

    if (! file.create())
        return;

    juce::FileOutputStream out (file, 16384);

    if (! out.openedOk())
        return;

    juce::String text;
    juce::juce_wchar previous = 0;

    for (auto p = trace.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\n' && previous != '\r')
            text << '\r';

        text << juce::String::charToString (c);
        previous = c;
    }

    out.writeText (text, false, false, nullptr);
    out.flush();
}

//==============================================================================
// Content packs

void MySharedData::installContentPacks()
{
    const auto archives = SafeDirectory::findChildren (userDataFolder, SafeDirectory::files, false, "*.zip");

    for (const auto& archive : archives)
    {
        // Exactly ".zip": an archive named "b.ZIP" is left alone.
        if (archive.getFileExtension() != ".zip" || ! archive.existsAsFile())
            continue;

        const auto result = ContentPack::install (archive, userDataFolder);

        if (result.wasOk())
        {
            archive.deleteFile();
            continue;
        }

        // Renamed once, so it is not tried again at every start.
        juce::Logger::writeToLog ("Content pack " + archive.getFileName() + " not installed: " + result.getErrorMessage());
        archive.moveFileTo (archive.getSiblingFile (archive.getFileName() + ".failed").getNonexistentSibling (false));
    }
}
