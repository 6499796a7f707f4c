#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;
class QM_AudioDevSelector;

/** The "Audio & Midi" panel (400 x 500, see-through): the device selector on the device manager,
    inset by 10 pixels. While no audio device is open, a line above the selector says so (looked
    at four times a second while the panel is open: closing a device sends no change message).
    The editor frame shows it in a settings window; it changes the device manager directly. */
class AudioSettingsLayout : public juce::Component,
                            private juce::Timer
{
public:
    explicit AudioSettingsLayout (juce::AudioDeviceManager& deviceManager);
    ~AudioSettingsLayout() override;

    /** Makes the editor frame's "Audio & Midi" item open this panel. */
    static void installInEditorFrame();

    static constexpr const char* noDeviceText = "No audio device is open";

    QM_AudioDevSelector& getSelector() const noexcept    { return *selector; }
    const juce::Label& getNoDeviceNotice() const noexcept { return noDeviceNotice; }

    void resized() override;

private:
    std::unique_ptr<QM_AudioDevSelector> selector;
    juce::AudioDeviceManager& deviceManager;
    std::shared_ptr<MySharedData> shared;
    juce::Label noDeviceNotice { {}, noDeviceText };

    void timerCallback() override;
    void updateNotice();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsLayout)
};
