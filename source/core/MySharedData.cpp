#include "core/MySharedData.h"

#include "core/SharedCommands.h"
#include "core/ForkedPluginScanner.h"

#include <thread>

//==============================================================================
namespace
{
/** The process-wide holder: a spin lock and a weak reference to the live object. It owns
    nothing. Construction and destruction of the shared object both run under the lock, so an
    old object never goes away while a new one is being built from the same files. */
struct SharedDataHolder
{
    juce::SpinLock lock;
    std::weak_ptr<MySharedData> live;
    std::atomic<std::thread::id> owner {};   // the thread inside the lock, to catch re-entry
};

SharedDataHolder& getHolder()
{
    // Never destroyed: a holder of the shared object may itself be a static that goes away
    // late at process exit, and its release still needs the lock.
    static auto* holder = new SharedDataHolder();
    return *holder;
}

/** Makes the program's look and feel the default (always, or only when the default is not the
    program's yet), through the GUI kit's installer. On another thread the change is handed to the
    message thread. */
void installStyleSheet (bool always)
{
    if (! MySharedData::lookAndFeelInstaller)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        MySharedData::lookAndFeelInstaller (always);
    else
        juce::MessageManager::callAsync ([always] { MySharedData::lookAndFeelInstaller (always); });
}

struct HolderLock
{
    explicit HolderLock (SharedDataHolder& h) : holder (h)
    {
        holder.lock.enter();
        holder.owner = std::this_thread::get_id();
    }

    ~HolderLock()
    {
        holder.owner = std::thread::id();
        holder.lock.exit();
    }

    SharedDataHolder& holder;
};
} // namespace

std::shared_ptr<MySharedData> getSharedData()
{
    auto& holder = getHolder();

    // Acquiring from inside the shared object's own construction or destruction would wait
    // for ever on the non-reentrant lock.
    if (holder.owner.load() == std::this_thread::get_id())
    {
        jassertfalse;
        return {};
    }

    const HolderLock lock (holder);

    if (auto existing = holder.live.lock())
        return existing;

    std::shared_ptr<MySharedData> created (new MySharedData(), [] (MySharedData* data)
    {
        const HolderLock destructionLock (getHolder());
        delete data;
    });

    holder.live = created;
    return created;
}

std::shared_ptr<MySharedData> findSharedData()
{
    auto& holder = getHolder();

    // Inside the shared object's own construction or destruction there is none to hand out.
    if (holder.owner.load() == std::this_thread::get_id())
        return {};

    const HolderLock lock (holder);
    return holder.live.lock();
}

//==============================================================================
MySharedData::MillisecondClock MySharedData::millisecondClock = [] { return juce::Time::getMillisecondCounter(); };

MySharedData::ProcessCheck MySharedData::runsAsStandaloneProgram = []
{
    return juce::JUCEApplicationBase::isStandaloneApp()
        && juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
};

MySharedData::MySharedData()
{
    deviceSetup.sampleRate = 44100.0;
    deviceSetup.bufferSize = 512;

    lastUsedFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    pluginFormatManager.addFormat (new juce::VST3PluginFormat());
    // A plug-in that crashes while it is scanned takes only the scanning child process down.
    knownPluginList.setCustomScanner (std::make_unique<ForkedPluginScanner>());

    moveOlderSettingsFile();
    settings = openSettingsFile();

    knownPluginList.addChangeListener (this);
    loadPluginList();

    // A crash handler belongs to the whole process: only the standalone program owns its process.
    // Inside a host it would replace the host's handling and end the process before the host
    // could see the crash.
    if (runsAsStandaloneProgram != nullptr && runsAsStandaloneProgram())
        juce::SystemStats::setApplicationCrashHandler (writeCrashLog);

    loadUserData();
    installContentPacks();

    // The program's look and feel, new with every shared object. StyleSheets are deleted at
    // framework shutdown, so one that stops being the default stays valid for its users.
    // Changing the default touches every component, so it happens on the message thread: built
    // elsewhere, the object hands the change over (waiting for the message-manager lock here
    // could wait for ever on a message thread that is itself acquiring this object). Handed over
    // last: the framework's desktop, which the command manager above creates on this thread
    // without a lock, then exists before the message thread looks for it.
    installStyleSheet (true);
}

MySharedData::~MySharedData()
{
    knownPluginList.removeChangeListener (this);

    saveUserData();

    if (deviceManager != nullptr)
    {
        deviceManager->removeChangeListener (this);

        if (auto state = deviceManager->createStateXml())
            settings->setValue (SettingsKeys::deviceSetup, state.get());
    }

    if (settings != nullptr)
        settings->saveChanges();

    libraryManager.reset();

    commands.reset();
    deviceManager.reset();
    settings.reset();
}

//==============================================================================
juce::String MySharedData::getProductName()
{
    const juce::String name (productFullName);
    return name.startsWith (productMakerPrefix) ? name.fromFirstOccurrenceOf (productMakerPrefix, false, false) : name;
}

SharedCommands& MySharedData::getCommands()
{
    if (commands == nullptr)
        commands = std::make_unique<SharedCommands> (*this);

    return *commands;
}

juce::ApplicationCommandManager& MySharedData::getCommandManager()
{
    return getCommands().getCommandManager();
}

void MySharedData::ensureStyleSheet()
{
    installStyleSheet (false);
}

LibraryManager* MySharedData::getLibraryManager()
{
    while (! dataLock.tryEnter())
        juce::Thread::sleep (100);

    if (libraryManager == nullptr && libraryManagerMaker)
        libraryManager = libraryManagerMaker();

    auto* library = libraryManager.get();
    dataLock.exit();
    return library;
}

//==============================================================================
// Settings file

void MySharedData::moveOlderSettingsFile()
{
    // Earlier versions kept the settings file in the data root, named after the product with a
    // trailing dot.
    const auto older = userDataFolder.getChildFile (getProductName() + ".");

    if (older.existsAsFile())
    {
        settingsFolder.createDirectory();
        older.moveFileTo (getSettingsFile());
    }
}

std::unique_ptr<SettingsFile> MySharedData::openSettingsFile (SettingsFile::Timing timing)
{
    // Every process of the program (a standalone program, plug-ins in several hosts) reads and
    // saves this one file under one lock; each save merges what the others saved meanwhile.
    static juce::InterProcessLock settingsLock (getProductName() + " settings");

    settingsFolder.createDirectory();
    auto opened = SettingsFile::open (getSettingsFile(), getProductName(), settingsLock, timing);

    // Write the configurable addresses with their defaults, so they can be found and edited.
    const std::pair<const char*, const char*> defaults[] = {
        { SettingsKeys::placeholderAccountEmail, SettingsDefaults::placeholderAccountEmail },
        { SettingsKeys::contentEditorAccounts,   SettingsDefaults::contentEditorAccounts },
        { SettingsKeys::apiBaseAddress,          SettingsDefaults::apiBaseAddress },
        { SettingsKeys::websiteAddress,          SettingsDefaults::websiteAddress },
        { SettingsKeys::productsPageAddress,     SettingsDefaults::productsPageAddress },
    };

    for (const auto& [key, value] : defaults)
        if (! opened->containsKey (key))
            opened->setValue (key, value);

    return opened;
}

juce::String MySharedData::getPlaceholderAccountEmail() const
{
    return settings->getValue (SettingsKeys::placeholderAccountEmail, SettingsDefaults::placeholderAccountEmail);
}

juce::StringArray MySharedData::getContentEditorAccounts() const
{
    auto accounts = juce::StringArray::fromTokens (settings->getValue (SettingsKeys::contentEditorAccounts), ",;\n", {});
    accounts.trim();
    accounts.removeEmptyStrings();
    return accounts;
}

juce::String MySharedData::getApiBaseAddress() const
{
    return settings->getValue (SettingsKeys::apiBaseAddress, SettingsDefaults::apiBaseAddress).trim();
}

juce::String MySharedData::getWebsiteAddress() const
{
    return settings->getValue (SettingsKeys::websiteAddress, SettingsDefaults::websiteAddress).trim();
}

juce::String MySharedData::getProductsPageAddress() const
{
    return settings->getValue (SettingsKeys::productsPageAddress, SettingsDefaults::productsPageAddress).trim();
}

//==============================================================================
// User tree

int MySharedData::getUserId() const
{
    return userTree.hasProperty ("id") ? (int) userTree.getProperty ("id") : -1;
}

juce::String MySharedData::getUserEmail() const
{
    return userTree.hasProperty ("email") ? userTree.getProperty ("email").toString()
                                          : getPlaceholderAccountEmail();
}

juce::String MySharedData::getUserName() const
{
    if (userTree.hasProperty ("name"))
        return userTree.getProperty ("name").toString();

    if (userTree.hasProperty ("user_name"))
        return userTree.getProperty ("user_name").toString();

    return {};
}

void MySharedData::setUserProperties (const juce::ValueTree& reply)
{
    for (int i = 0; i < reply.getNumProperties(); ++i)
    {
        const auto name = reply.getPropertyName (i);
        userTree.setProperty (name, reply.getProperty (name), nullptr);
    }

    // The reply's children replace the user tree's children of their types: signing in again
    // leaves one set, not a copy more each time.
    for (const auto& child : reply)
        for (auto old = userTree.getChildWithName (child.getType()); old.isValid(); old = userTree.getChildWithName (child.getType()))
            userTree.removeChild (old, nullptr);

    for (const auto& child : reply)
        userTree.appendChild (child.createCopy(), nullptr);
}

void MySharedData::clearUserData()
{
    userTree.removeAllProperties (nullptr);
    userTree.removeAllChildren (nullptr);
}

juce::ValueTree MySharedData::getProductTree()
{
    return userTree.getOrCreateChildWithName (sanitiseIdentifier (getProductName()), nullptr);
}

void MySharedData::setWindowSize (const juce::String& windowName, juce::Rectangle<int> area)
{
    const auto name = sanitiseIdentifier (windowName);

    if (name.isEmpty())
        return;

    auto child = userTree.getOrCreateChildWithName (name, nullptr);
    child.setProperty ("width", area.getWidth(), nullptr);
    child.setProperty ("height", area.getHeight(), nullptr);
}

juce::Rectangle<int> MySharedData::getWindowSize (const juce::String& windowName)
{
    const auto name = sanitiseIdentifier (windowName);

    if (name.isEmpty())
        return {};

    const auto child = userTree.getOrCreateChildWithName (name, nullptr);
    return { 0, 0, (int) child.getProperty ("width", 0), (int) child.getProperty ("height", 0) };
}

bool MySharedData::isPrivilegedUser() const
{
    if (! userTree.hasProperty ("email"))
        return false;

    const auto email = userTree.getProperty ("email").toString().trim();

    if (email.isEmpty())
        return false;

    for (const auto& account : getContentEditorAccounts())
        if (email.equalsIgnoreCase (account))
            return true;

    return false;
}

//==============================================================================
// Transport and device setup

int MySharedData::getSamplesPerBar() const noexcept
{
    const double rate = getSampleRate();

    if (rate == 0.0)
        return 44100;

    const auto position = playHead.getPositionInfo();
    const double bpm = position.getBpm().orFallback (120.0);

    if (! position.getTimeSignature().hasValue() || bpm <= 0.0)
        return 44100;

    const int numerator = juce::jlimit (2, 20, position.getTimeSignature()->numerator);
    return (int) (60.0 / bpm * numerator * rate);
}

juce::AudioDeviceManager::AudioDeviceSetup MySharedData::getDeviceSetup() const
{
    const juce::SpinLock::ScopedLockType sl (deviceSetupLock);
    return deviceSetup;
}

void MySharedData::setDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& newSetup)
{
    {
        const juce::SpinLock::ScopedLockType sl (deviceSetupLock);
        deviceSetup = newSetup;
    }

    sampleRate.store (newSetup.sampleRate);
    blockSize.store (newSetup.bufferSize);
}

void MySharedData::setDeviceSetupRateAndBlockSize (double newSampleRate, int newBlockSize)
{
    {
        const juce::SpinLock::ScopedLockType sl (deviceSetupLock);
        deviceSetup.sampleRate = newSampleRate;
        deviceSetup.bufferSize = newBlockSize;
    }

    sampleRate.store (newSampleRate);
    blockSize.store (newBlockSize);
}

void MySharedData::setDeviceSetupSampleRate (double newSampleRate)
{
    {
        const juce::SpinLock::ScopedLockType sl (deviceSetupLock);
        deviceSetup.sampleRate = newSampleRate;
    }

    sampleRate.store (newSampleRate);
}

juce::Array<juce::MidiDeviceInfo> MySharedData::getMidiInputs() const
{
    const juce::ScopedLock sl (midiDeviceLock);
    return midiInputs;
}

juce::Array<juce::MidiDeviceInfo> MySharedData::getMidiOutputs() const
{
    const juce::ScopedLock sl (midiDeviceLock);
    return midiOutputs;
}
