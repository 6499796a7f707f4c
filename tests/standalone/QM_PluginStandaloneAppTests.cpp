// The desktop program's application object inside the test process, on the tests' own audio
// devices: its start-up, the device setup kept across runs, the processor prepared again for
// every device change, and its shut-down.

#include "standalone/StandaloneAppTestSupport.h"

#include "core/SharedConstants.h"
#include "editor/FramePanels.h"
#include "standalone/AudioSettingsLayout.h"
#include "standalone/QM_AudioDevSelector.h"

namespace
{
using namespace fervor::test;

std::optional<double> transportPosition (MySharedData& shared)
{
    return shared.getPlayHead().getPpqPosition();
}

TEST_F (StandaloneAppTest, StartsUpInOrder)
{
    auto& app = startApp (true);
    auto* processor = app.getProcessor();
    ASSERT_NE (processor, nullptr);

    // The devices opened first, before the processor and the window.
    auto* device = devices().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_FALSE (processorAtDeviceOpen);
    EXPECT_FALSE (windowAtDeviceOpen);
    EXPECT_EQ (shared->getDeviceSetup().outputDeviceName, device->getName());

    // The processor knows that it runs standalone; the framework's record for the next processor
    // is set back.
    EXPECT_EQ (processor->getName(), "Fervor Synth");
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (juce::AudioProcessorGraph().wrapperType, juce::AudioProcessor::wrapperType_Undefined);

    // The player runs it, with the shared transport as play head, from the device's callback:
    // the transport's own clock moves.
    EXPECT_EQ (app.getPlayer().getCurrentProcessor(), processor);
    EXPECT_EQ (processor->getPlayHead(), &shared->getPlayHead());
    const auto before = transportPosition (*shared).value_or (0.0);
    EXPECT_TRUE (pumpUntil ([&] { return transportPosition (*shared).value_or (0.0) > before; }, 10000))
        << "no block reached the processor";

    // The window came last, titled with the processor's name, holding its editor.
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Fervor Synth");
    ASSERT_NE (window->getEditor(), nullptr);
    EXPECT_EQ (window->getContentComponent(), window->getEditor());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getTitleBarHeight(), 15);
    EXPECT_TRUE (window->isResizable());

    // The frame's "Audio & Midi" item opens the device panel.
    ASSERT_TRUE (FramePanels::audioSettings);
    std::unique_ptr<juce::Component> panel (FramePanels::audioSettings (devices()));
    EXPECT_NE (dynamic_cast<AudioSettingsLayout*> (panel.get()), nullptr);
}

TEST_F (StandaloneAppTest, DeviceSetupIsStoredAtExitAndRestoredAtTheNextStart)
{
    startApp();
    auto setup = devices().getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Test Device B";
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    ASSERT_TRUE (devices().setAudioDeviceSetup (setup, true).isEmpty());

    // The last holder of the shared data object is the program: its end stores the setup.
    quitApp();
    shared.reset();

    const auto stored = juce::parseXML (MySharedData::openSettingsFile()->getValue ("DEVICESETUP"));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "DEVICESETUP");

    startApp();
    auto* device = devices().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Test Device B");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
}

TEST_F (StandaloneAppTest, EveryDeviceChangePreparesTheProcessorForTheDevice)
{
    auto& app = startApp();
    auto* processor = app.getProcessor();
    ASSERT_NE (processor, nullptr);

    struct Case { double deviceRate; int deviceBlock; double preparedRate; int preparedBlock; };
    const Case cases[] = {
        { 48000.0, 1024, 48000.0, 1024 },
        { 22050.0,  128, 22050.0,  128 },   // the device's own rate: anything else plays out of tune
        { 96000.0,   64, 96000.0,   64 },
        { 44100.0,  256, 44100.0,  256 },
    };

    for (const auto& c : cases)
    {
        auto setup = devices().getAudioDeviceSetup();
        setup.sampleRate = c.deviceRate;
        setup.bufferSize = c.deviceBlock;
        ASSERT_TRUE (devices().setAudioDeviceSetup (setup, true).isEmpty());

        // Wait for the change broadcast to have been handled (the shared setup follows it). The
        // player prepares the processor when the device starts; the broadcast prepares it again.
        EXPECT_TRUE (pumpUntil ([&] { return shared->getDeviceSetup().sampleRate == c.preparedRate
                                          && shared->getDeviceSetup().bufferSize == c.preparedBlock; }))
            << c.deviceRate << " Hz";
        drainMessageQueue();
        EXPECT_EQ (processor->getSampleRate(), c.preparedRate) << c.deviceRate << " Hz, " << c.deviceBlock;
        EXPECT_EQ (processor->getBlockSize(), c.preparedBlock) << c.deviceRate << " Hz, " << c.deviceBlock;
        EXPECT_EQ (shared->getSampleRate(), c.preparedRate);
    }

    // With no device open, nothing plays: the processor gets 44100 Hz and 512 samples.
    juce::AudioDeviceManager noDevice;
    EXPECT_EQ (QM_PluginStandaloneApp::preparedRateAndBlock (noDevice), std::make_pair (44100.0, 512));
}

TEST_F (StandaloneAppTest, NoAudioCallbackReachesTheProcessorAfterShutDown)
{
    int callbacksAfterShutDown = 0;

    for (int round = 0; round < 3; ++round)
    {
        auto& app = startApp (true);
        const auto before = transportPosition (*shared).value_or (0.0);
        ASSERT_TRUE (pumpUntil ([&] { return transportPosition (*shared).value_or (0.0) > before; }, 10000));

        // Shut down while blocks keep arriving: the device is closed (its thread joined) by the
        // time shut-down returns, so nothing can call into the deleted processor afterwards.
        app.shutdown();
        EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (app.getProcessor(), nullptr);
        EXPECT_EQ (app.getMainWindow(), nullptr);
        EXPECT_EQ (app.getPlayer().getCurrentProcessor(), nullptr);

        const auto calls = deviceType->callbacks.load();
        drainMessageQueue();
        callbacksAfterShutDown += deviceType->callbacks.load() - calls;

        this->app.reset();
        shared.reset();
    }

    EXPECT_EQ (callbacksAfterShutDown, 0);
}

TEST_F (StandaloneAppTest, TheDevicePanelSaysWhenNoDeviceIsOpen)
{
    startApp();
    AudioSettingsLayout panel (devices());
    EXPECT_FALSE (panel.getNoDeviceNotice().isVisible());

    // Its geometry and colours.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 400, 500));
    EXPECT_FALSE (panel.isOpaque());
    // Placed at (10, 10, 380, 480); the framework's selector then fits its height to its rows.
    EXPECT_EQ (panel.getSelector().getBounds().withHeight (480), juce::Rectangle<int> (10, 10, 380, 480));
    EXPECT_LE (panel.getSelector().getBottom(), 490);
    EXPECT_EQ (panel.getSelector().findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    ASSERT_GT (panel.getSelector().getNumChildComponents(), 0);
    EXPECT_EQ (panel.getSelector().getChildComponent (0)->findColour (juce::Slider::thumbColourId), juce::Colour (0xff008000));

    devices().closeAudioDevice();
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNoDeviceNotice().isVisible(); }));
    EXPECT_EQ (panel.getNoDeviceNotice().getText(), "No audio device is open");
    EXPECT_GE (panel.getSelector().getY(), panel.getNoDeviceNotice().getBottom());

    devices().restartLastAudioDevice();
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return ! panel.getNoDeviceNotice().isVisible(); }));
}
} // namespace
