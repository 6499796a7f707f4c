#include "standalone/QM_PluginStandaloneApp.h"

#include "core/MySharedData.h"
#include "core/factory/UpperLayers.h"
#include "standalone/AudioSettingsLayout.h"
#include "standalone/QM_Plugin_Standalone_Window.h"
#include "synth/FervorSynthAP.h"

namespace
{
constexpr int numInputChannels = 2;
constexpr int numOutputChannels = 2;
constexpr double idleSampleRate = 44100.0;
constexpr int idleBlockSize = 512;

/** What every layer installs, then the shared data object, which the program owns. */
std::shared_ptr<MySharedData> acquireSharedData()
{
    installUpperLayers();
    AudioSettingsLayout::installInEditorFrame();

    // The shared object installs the process-wide crash handler only for the standalone program.
    MySharedData::runsAsStandaloneProgram = [] { return true; };
    return getSharedData();
}
} // namespace

QM_PluginStandaloneApp::QM_PluginStandaloneApp()
    : instanceLock (SingleInstanceLock::getDefaultLockFile()),
      shared (instanceLock.isRunningInstance() ? acquireSharedData() : nullptr)
{
}

QM_PluginStandaloneApp::~QM_PluginStandaloneApp()
{
    // Normally the last holder: the shared object stores "DEVICESETUP" and its files as it goes.
    shared.reset();
}

const juce::String QM_PluginStandaloneApp::getApplicationName()
{
    return productFullName;
}

const juce::String QM_PluginStandaloneApp::getApplicationVersion()
{
    return juce::String (productVersion, 2);
}

bool QM_PluginStandaloneApp::initialiseApp()
{
    if (! instanceLock.isRunningInstance())
    {
        instanceLock.tellRunningInstance();
        return false;
    }

    instanceLock.listen ([this] { anotherInstanceStarted ({}); });

    // The GUI application's own step adds only the macOS menu bar.
    return juce::JUCEApplicationBase::initialiseApp();
}

void QM_PluginStandaloneApp::initialise (const juce::String&)
{
    auto& deviceManager = shared->getDeviceManager();

    // 1. The saved devices, or the default ones.
    shared->initAudioDevice (numInputChannels, numOutputChannels);

    // 2. Device changes from now on.
    deviceManager.addChangeListener (this);

    // 3. The processor, made as the plug-ins' factory makes it, knowing that it runs standalone.
    // The process is the standalone program from here on, as under the framework's own wrapper.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto synth = std::make_unique<FervorSynthAP>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    synth->setUpTopLevel();
    synth->registerParameters();

    // 4. to 8. The player runs it with the shared transport as its play head, from the MIDI
    // inputs and the audio device.
    processor = std::move (synth);
    processor->setPlayHead (&shared->getPlayHead());
    player.setProcessor (processor.get());
    enableMidiInputs();
    deviceManager.addAudioCallback (&player);

    // 9. The main window, last.
    mainWindow = std::make_unique<QM_Plugin_Standalone_Window> (*processor);
}

void QM_PluginStandaloneApp::shutdown()
{
    if (shared == nullptr)
        return;   // a later instance: nothing was started

    auto& deviceManager = shared->getDeviceManager();
    deviceManager.removeChangeListener (this);

    // A block in flight or arriving now plays silence; then the player lets the processor go.
    if (auto* playing = player.getCurrentProcessor())
        playing->suspendProcessing (true);

    player.setProcessor (nullptr);

    mainWindow.reset();
    processor.reset();

    deviceManager.closeAudioDevice();
    deviceManager.removeAudioCallback (&player);

    for (const auto& input : juce::MidiInput::getAvailableDevices())
        deviceManager.removeMidiInputDeviceCallback (input.identifier, &player);
}

void QM_PluginStandaloneApp::anotherInstanceStarted (const juce::String&)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Another Instance Running",
                                            "There is another instance of " + MySharedData::getProductName()
                                                + " running currently.");
}

void QM_PluginStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->setVisible (false);

    quit();
}

std::pair<double, int> QM_PluginStandaloneApp::preparedRateAndBlock (juce::AudioDeviceManager& deviceManager)
{
    // The device's own rate, whatever it is: prepared for another rate, the synth would play
    // out of tune (an octave low at 22050 Hz prepared for 44100 Hz). Blocks longer than the
    // prepared size are processed in slices, so the device's block size is safe too.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        const auto rate = device->getCurrentSampleRate();
        const auto block = device->getCurrentBufferSizeSamples();

        if (rate > 0.0 && block > 0)
            return { rate, block };
    }

    return { idleSampleRate, idleBlockSize };
}

void QM_PluginStandaloneApp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (shared == nullptr || source != &shared->getDeviceManager())
        return;

    auto& deviceManager = shared->getDeviceManager();
    shared->setDeviceSetup (deviceManager.getAudioDeviceSetup());

    if (processor != nullptr)
    {
        const auto [rate, block] = preparedRateAndBlock (deviceManager);
        processor->prepareToPlay (rate, block);
    }

    enableMidiInputs();
}

void QM_PluginStandaloneApp::enableMidiInputs()
{
    if (shared == nullptr)
        return;

    auto& deviceManager = shared->getDeviceManager();

    for (int i = 0; i < juce::MidiInput::getAvailableDevices().size(); ++i)
    {
        const auto inputs = juce::MidiInput::getAvailableDevices();

        if (i < inputs.size())
            deviceManager.addMidiInputDeviceCallback (inputs[i].identifier, &player);
    }
}
