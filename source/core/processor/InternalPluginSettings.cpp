// The per-processor settings file (favourites, record arm, "Live", MIDI maps and per-parameter
// settings) and "Live" mode, which enables the processor only while one of its parameters moves.

#include "core/processor/InternalPlugin.h"

#include "core/InternalPluginChunkReader.h"
#include "core/SafeDirectory.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/SharedConstants.h"

namespace
{
// Slots run from 0 to 9. Loading and saving both loop over this number, so the list and the stored
// keys stay in step.
constexpr int numFavourites = 10;

// The result, "favorite0" to "favorite9", is the key in the saved file: another spelling would
// lose the favourites users already stored.
juce::Identifier favouriteKey (int slot)
{
    return juce::Identifier ("favorite" + juce::String (slot));
}
} // namespace

juce::File InternalPlugin::getSettingsFile() const
{
    return getSettingsFileFor (getName());
}

// Characters that file names cannot hold are dropped: "A/B" is stored as "AB" in the MIDI maps
// folder.
juce::File InternalPlugin::getSettingsFileFor (const juce::String& processorName)
{
    return midiMapsFolder.getChildFile (juce::File::createLegalFileName (processorName));
}

void InternalPlugin::startSettingsLoad()
{
    if (! topLevel || settingsTree.getNumProperties() > 0)
        return;

    // Set before the job starts, so a second call finds a property and returns instead of queuing
    // another load.
    settingsTree.setProperty ("loaded", true, nullptr);

    if (! shuttingDown)
        stateThread->startSettingsJob();
}

// Runs on the state thread, with the processor's state lock held by the thread's run loop.
void InternalPlugin::loadSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    const auto file = getSettingsFile();
    juce::String error;
    auto loaded = StateChunkReader::readValueTreeFile (file, error);

    if (! loaded.isValid())
    {
        if (file.existsAsFile())
            juce::Logger::writeToLog (getName() + ": settings file ignored (" + error + ")");

        // With no readable file the load goes on with an empty tree, so the steps below still run.
        loaded = juce::ValueTree ("settings");
    }

    settingsTree = loaded;
    // This property also tells saveSettings that a load has taken place.
    settingsTree.setProperty ("pluginName", getName(), nullptr);

    liveParam.loadState (settingsTree);
    // Passing the value just loaded brings colour and MIDI mode in line with it; the branch that
    // re-enables the processor cannot run here.
    setLiveState (liveParam.getPlainValue() != 0.0f);

    armToRec = (bool) settingsTree.getProperty ("armToRec", armToRec);

    favourites.clearQuick();

    // A missing slot becomes an empty string, so the list ends with ten entries and index equals
    // slot.
    for (int i = 0; i < numFavourites; ++i)
        favourites.add (settingsTree.getProperty (favouriteKey (i), juce::String()).toString());

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* param = getParam (i))
            param->loadFromTree (settingsTree);

    settingsLoaded (settingsTree);
}

void InternalPlugin::saveSettings()
{
    for (int i = 0; i < numFavourites; ++i)
        settingsTree.setProperty (favouriteKey (i), i < favourites.size() ? favourites[i] : juce::String(), nullptr);

    liveParam.saveState (settingsTree);
    settingsTree.setProperty ("armToRec", armToRec, nullptr);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* param = getParam (i))
            param->saveToTree (settingsTree);

    // Until a load has named the tree nothing is written, so values from before the load cannot
    // replace the stored settings.
    if (! settingsTree.hasProperty ("pluginName"))
        return;

    // Named by the loaded tree: the destructor saves, when getName no longer reaches the subclass.
    const auto pluginName = settingsTree.getProperty ("pluginName").toString();
    const auto file = getSettingsFileFor (pluginName);

    if (file.isDirectory())
    {
        // Only an empty folder is cleared out of the way; a folder with contents is not ours to delete.
        if (SafeDirectory::hasAnyEntry (file) || ! file.deleteFile())
        {
            juce::Logger::writeToLog (pluginName + ": settings not saved, a folder is in the way: " + file.getFullPathName());
            return;
        }
    }

    if (! file.getParentDirectory().createDirectory())
    {
        juce::Logger::writeToLog (pluginName + ": settings not saved, cannot create " + file.getParentDirectory().getFullPathName());
        return;
    }

    // Written next to the file and moved over it, so a failed write never leaves half a file.
    juce::TemporaryFile temporary (file);

    {
        // The inner block closes the stream before the move below, since some systems refuse to
        // move an open file.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
        {
            juce::Logger::writeToLog (pluginName + ": settings not saved, cannot write " + temporary.getFile().getFullPathName());
            return;
        }

        settingsTree.writeToStream (out);
        // Pushes out the buffered bytes first, so the status check also sees an error in the last
        // write.
        out.flush();

        if (out.getStatus().failed())
        {
            juce::Logger::writeToLog (pluginName + ": settings not saved: " + out.getStatus().getErrorMessage());
            return;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        juce::Logger::writeToLog (pluginName + ": settings not saved, cannot replace " + file.getFullPathName());
}

//==============================================================================
void InternalPlugin::setLiveState (bool on)
{
    enabledParam.getValueObject()->setColour ((int) (on ? liveColour : enabledColour));

    // Leaving "Live" while the processor is disabled enables it, as no gesture would do so any
    // more. This must read the old "Live" value, so it comes before the line that overwrites it.
    if (liveParam.getPlainValue() != 0.0f && ! on && enabledParam.getPlainValue() != 1.0f)
        enabledParam.setNormalisedValue (1.0f, true, 0.0);

    liveParam.getValueObject()->setValue (on ? 1.0f : 0.0f);
    enabledParam.setMidiMode (on ? MidiParam::held : MidiParam::toggle);
    enabledParam.sendChangeMessage();
}

void InternalPlugin::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Kept up to date even with "Live" off, so a gesture already under way counts when "Live" is
    // switched on.
    if (gestureIsStarting)
        gestureParams.add (parameterIndex);
    else
        gestureParams.removeFirstMatchingValue (parameterIndex);

    if (liveParam.getValueObject() == nullptr || liveParam.getPlainValue() == 0.0f)
        return;

    const bool active = ! gestureParams.isEmpty();
    const bool on = enabledParam.getPlainValue() != 0.0f;

    // Overlapping gestures switch only once: with parameters 3 and 5 held, releasing 3 leaves 5 in
    // the list and the processor stays enabled until 5 ends too.
    if (on == active)
        return;

    const auto target = active ? 1.0f : 0.0f;
    const auto& range = enabledParam.getNormalisableRange();

    enabledParam.beginChangeGesture();

    if (enabledParam.getPlainValue() != target)
        enabledParam.setNormalisedValue (range.convertTo0to1 (range.snapToLegalValue (target)), true, 0.0);

    enabledParam.endChangeGesture();
}
