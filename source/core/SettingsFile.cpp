#include "core/SettingsFile.h"

#include "core/CheckedXml.h"
#include "core/MySharedData.h"
#include "core/SharedConstants.h"

namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** A value stored as an element: small and plain. */
CheckedXml::Limits valueLimits()
{
    CheckedXml::Limits limits;
    limits.maxDepth = 32;
    limits.maxElements = 4096;
    limits.maxAttributes = 256;
    return limits;
}

/** The value a VALUE element holds, read as the framework's properties file reads it: its first
    child element written on one line, else its "val" attribute. */
juce::String valueOf (const juce::XmlElement& element)
{
    if (auto* child = element.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return element.getStringAttribute (valueAttribute);
}

void addValues (const juce::XmlElement& root, juce::StringPairArray& values)
{
    for (auto* e : root.getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isNotEmpty())
            values.set (name, valueOf (*e));
    }
}

/** The values of a settings file cut short: the document up to each VALUE element is closed and
    read, and the longest prefix that reads gives the values. A prefix that reads means every
    element before it was complete, so the search over the cut points can halve. */
juce::StringPairArray valuesBeforeTheCut (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    const std::string data (text, bytes.getSize());
    std::vector<size_t> cuts;

    for (auto p = data.find ("<VALUE"); p != std::string::npos; p = data.find ("<VALUE", p + 1))
        cuts.push_back (p);

    // The last tag of the file, when it comes after the last value: the closing tag, perhaps
    // cut itself, after which every value is complete.
    const auto last = data.rfind ('<');

    if (last != std::string::npos && (cuts.empty() || last > cuts.back()))
        cuts.push_back (last);

    auto readUpTo = [&data] (size_t cut) -> std::unique_ptr<juce::XmlElement>
    {
        auto closed = data.substr (0, cut) + "</PROPERTIES>";
        juce::String error;
        auto xml = CheckedXml::parse (closed.data(), closed.size(), error);

        if (xml == nullptr || ! xml->hasTagName (fileTag))
            return nullptr;

        return xml;
    };

    std::unique_ptr<juce::XmlElement> best;
    size_t low = 0, high = cuts.size();   // the answer lies in [low, high)

    while (low < high)
    {
        const auto mid = low + (high - low) / 2;

        if (auto xml = readUpTo (cuts[mid]))
        {
            best = std::move (xml);
            low = mid + 1;
        }
        else
        {
            high = mid;
        }
    }

    juce::StringPairArray values;

    if (best != nullptr)
        addValues (*best, values);

    return values;
}

/** Text that XML can carry: characters it cannot hold (control characters) become U+FFFD, so
    that the file the writer makes is one the checked reader accepts. */
juce::String carriable (const juce::String& text)
{
    bool clean = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            clean = false;
    }

    if (clean)
        return text;

    juce::String result;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? (juce::juce_wchar) 0xfffd : c;
    }

    return result;
}

/** Whether a value is best stored as an element: only when the checked reader reads it as one
    element that is written back as exactly the same text. Any other value is stored as text. */
std::unique_ptr<juce::XmlElement> asElement (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return nullptr;

    juce::String error;
    auto xml = CheckedXml::parse (value, error, valueLimits());

    if (xml == nullptr || xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != value)
        return nullptr;

    return xml;
}
} // namespace

namespace
{
void reportInMessageWindow (const juce::String& text)
{
    juce::MessageManager::callAsync ([text] { showMessageWindow (text); });
}
} // namespace

UpperLayerHook<void (const juce::String&)> SettingsFile::saveFailureReporter { reportInMessageWindow };

//==============================================================================
SettingsFile::Contents SettingsFile::read (const juce::File& file)
{
    Contents contents;

    if (! file.existsAsFile() || file.getSize() == 0)
        return contents;

    juce::MemoryBlock bytes;

    if (file.getSize() > maxFileBytes || ! file.loadFileAsData (bytes))
    {
        contents.complete = false;
        contents.error = file.getSize() > maxFileBytes ? "file too large" : "file cannot be read";
        return contents;
    }

    juce::String error;

    if (auto xml = CheckedXml::parse (bytes.getData(), bytes.getSize(), error))
    {
        if (xml->hasTagName (fileTag))
        {
            addValues (*xml, contents.values);
            return contents;
        }

        error = "not a settings file";
    }

    contents.complete = false;
    contents.error = error;
    contents.values = valuesBeforeTheCut (bytes);
    return contents;
}

bool SettingsFile::write (const juce::File& file, const juce::StringPairArray& values, juce::String& error)
{
    juce::XmlElement doc (fileTag);

    for (int i = 0; i < values.size(); ++i)
    {
        const auto name = carriable (values.getAllKeys()[i]);

        if (name.isEmpty())
            continue;

        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, name);

        const auto value = carriable (values.getAllValues()[i]);

        if (auto element = asElement (value))
            e->addChildElement (element.release());
        else
            e->setAttribute (valueAttribute, value);
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "the folder " + file.getParentDirectory().getFullPathName() + " cannot be made";
        return false;
    }

    // Written beside the file and moved over it in one step: a crash leaves the old file whole.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
        {
            error = out.getStatus().getErrorMessage();
            return false;
        }

        doc.writeTo (out, {});
        out.flush();

        if (out.getStatus().failed())
        {
            error = out.getStatus().getErrorMessage();
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = file.getFullPathName() + " cannot be replaced";
        return false;
    }

    return true;
}

//==============================================================================
std::unique_ptr<SettingsFile> SettingsFile::open (const juce::File& file, const juce::String& applicationName,
                                                  juce::InterProcessLock& lock, Timing timing)
{
    Options options;
    options.applicationName     = applicationName;
    options.filenameSuffix      = file.getFileExtension();
    options.commonToAllUsers    = false;
    options.storageFormat       = juce::PropertiesFile::storeAsXML;
    // The framework never saves this file itself: its saving parses every value unchecked.
    options.doNotSave           = true;
    options.millisecondsBeforeSaving = -1;
    options.processLock         = &lock;

    const juce::InterProcessLock::ScopedLockType checkAndLoad (lock);
    auto contents = read (file);
    auto target = file;

    // The framework's properties file reads its file unchecked: only a file the checked reader
    // read whole is left in place for it; any other is kept aside and its values come from here.
    if (! contents.complete && MySharedData::keepAsideUnreadableFile (file, contents.error) == juce::File())
        target = juce::File();

    std::unique_ptr<SettingsFile> opened (new SettingsFile (target, options, lock, timing));

    if (! contents.complete)
        for (int i = 0; i < contents.values.size(); ++i)
            opened->setValue (contents.values.getAllKeys()[i], contents.values.getAllValues()[i]);

    return opened;
}

SettingsFile::SettingsFile (const juce::File& file, const Options& options, juce::InterProcessLock& lock, Timing t)
    : juce::PropertiesFile (file, options), settingsFile (file), processLock (lock), timing (t)
{
    const juce::ScopedLock sl (getLock());
    lastFileValues = getAllProperties();
}

SettingsFile::~SettingsFile()
{
    // Like the framework's properties file, changes not saved yet are saved on the way out.
    saveChanges();
    saveTimer.stopTimer();
}

//==============================================================================
void SettingsFile::propertyChanged()
{
    sendChangeMessage();

    if (settingValues)
        return;

    {
        const juce::ScopedLock sl (getLock());
        changed = true;
    }

    scheduleSave (timing.saveDelayMs);
}

void SettingsFile::scheduleSave (int delayMs)
{
    if (settingsFile != juce::File())
        saveTimer.startTimer (juce::jmax (1, delayMs));
}

void SettingsFile::SaveTimer::timerCallback()
{
    stopTimer();
    owner.saveChanges();
}

bool SettingsFile::hasUnsavedChanges() const
{
    const juce::ScopedLock sl (getLock());
    return changed;
}

juce::String SettingsFile::getLastSaveError() const
{
    const juce::ScopedLock sl (getLock());
    return lastSaveError;
}

bool SettingsFile::saveChanges()
{
    const juce::ScopedLock sl (getLock());
    saveTimer.stopTimer();

    if (! changed || settingsFile == juce::File())
        return true;

    juce::String error;

    if (mergeAndWrite (error))
    {
        changed = false;
        failureReported = false;
        lastSaveError.clear();
        return true;
    }

    lastSaveError = error;
    juce::Logger::writeToLog ("Settings not saved: " + error);

    if (! failureReported && saveFailureReporter)
    {
        failureReported = true;
        saveFailureReporter ("The settings could not be saved (" + error + "). They will be saved as soon as it works again.");
    }

    scheduleSave (timing.retryDelayMs);
    return false;
}

bool SettingsFile::mergeAndWrite (juce::String& error)
{
    const juce::InterProcessLock::ScopedLockType fileLock (processLock);

    if (! fileLock.isLocked())
    {
        error = "the settings lock cannot be taken";
        return false;
    }

    // What the file holds now, with another process's changes, and this process's changes since
    // the file was last read or written laid over it.
    auto merged = read (settingsFile).values;
    const auto& mine = getAllProperties();

    for (int i = 0; i < mine.size(); ++i)
    {
        const auto key = mine.getAllKeys()[i];
        const auto value = mine.getAllValues()[i];

        if (! lastFileValues.containsKey (key) || lastFileValues[key] != value)
            merged.set (key, value);
    }

    for (const auto& key : lastFileValues.getAllKeys())
        if (! mine.containsKey (key))
            merged.remove (juce::StringRef (key));

    if (! write (settingsFile, merged, error))
        return false;

    lastFileValues = merged;
    setAllValues (merged);
    return true;
}

void SettingsFile::setAllValues (const juce::StringPairArray& values)
{
    const juce::ScopedValueSetter<bool> taking (settingValues, true);

    const auto keys = getAllProperties().getAllKeys();

    for (const auto& key : keys)
        if (! values.containsKey (key))
            removeValue (key);

    for (int i = 0; i < values.size(); ++i)
        setValue (values.getAllKeys()[i], values.getAllValues()[i]);
}
