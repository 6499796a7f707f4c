#pragma once

#include "standalone/SingleInstanceLock.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;
class MySharedData;
class QM_Plugin_Standalone_Window;

/** The desktop program: one synth processor played through the machine's audio and MIDI
    devices, its editor in the main window, the device setup restored at start and stored at exit,
    one running instance per user. */
class QM_PluginStandaloneApp : public juce::JUCEApplication,
                               public juce::ChangeListener
{
public:
    QM_PluginStandaloneApp();
    ~QM_PluginStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    /** The framework's own check would use one lock for the whole machine, and on this platform
        it cannot reach the running instance; the per-user lock of this class takes its place
        (see initialiseApp), so the framework is told that more instances may start. */
    bool moreThanOneInstanceAllowed() override              { return true; }

    /** A later instance of the same user tells the running one and ends here, having opened
        neither a device nor a window. */
    bool initialiseApp() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Device changes: the shared device setup follows, the processor is prepared again for the
        open device, and the MIDI inputs are registered again. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Registers the player for every MIDI input that the device setup enables. */
    void enableMidiInputs();

    /** The sample rate and block size the processor is prepared for: the open device's own, or
        44100 Hz and 512 samples while no device is open. */
    static std::pair<double, int> preparedRateAndBlock (juce::AudioDeviceManager& deviceManager);

    InternalPlugin* getProcessor() const noexcept                 { return processor.get(); }
    QM_Plugin_Standalone_Window* getMainWindow() const noexcept   { return mainWindow.get(); }
    juce::AudioProcessorPlayer& getPlayer() noexcept              { return player; }

private:
    SingleInstanceLock instanceLock;   // first, so that a later instance takes nothing else

    std::unique_ptr<InternalPlugin> processor;
    std::unique_ptr<QM_Plugin_Standalone_Window> mainWindow;
    juce::AudioProcessorPlayer player;
    std::shared_ptr<MySharedData> shared;

    JUCE_DECLARE_NON_COPYABLE (QM_PluginStandaloneApp)
};
