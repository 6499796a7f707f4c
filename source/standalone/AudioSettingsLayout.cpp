/*
 * Lays out the audio settings around the device selector and keeps a notice in step with the
 * device manager. A timer polls for an open device, and a change of state shows or hides the
 * notice and repeats the layout.
 */
#include "standalone/AudioSettingsLayout.h"

#include "core/MySharedData.h"
#include "editor/FramePanels.h"
#include "gui_kit/StyleSheet.h"
#include "standalone/QM_AudioDevSelector.h"

namespace
{
constexpr int inset = 10;
constexpr int noticeHeight = 24;
}

AudioSettingsLayout::AudioSettingsLayout (juce::AudioDeviceManager& manager)
    : selector (std::make_unique<QM_AudioDevSelector> (manager)),
      deviceManager (manager),
      shared (getSharedData())
{
    addAndMakeVisible (*selector);

    noDeviceNotice.setJustificationType (juce::Justification::centredLeft);
    noDeviceNotice.setFont (juce::Font (15.0f, juce::Font::bold));
    noDeviceNotice.setColour (juce::Label::textColourId, juce::LookAndFeel::getDefaultLookAndFeel().findColour (Palette::text));
    // Added hidden; updateNotice() then shows it if no device is open.
    addChildComponent (noDeviceNotice);

    updateNotice();
    startTimerHz (4);

    setSize (400, 500);
    setOpaque (false);
}

AudioSettingsLayout::~AudioSettingsLayout()
{
    stopTimer();
    shared.reset();
    selector.reset();
}

void AudioSettingsLayout::installInEditorFrame()
{
    FramePanels::audioSettings.install ([] (juce::AudioDeviceManager& manager) -> juce::Component*
    {
        return new AudioSettingsLayout (manager);
    });
}

void AudioSettingsLayout::resized()
{
    selector->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // Setting an unchanged colour triggers nothing, so this call makes the selector pass its
    // colours on again at each layout.
    selector->sendLookAndFeelChange();

    auto area = getLocalBounds().reduced (inset);

    if (noDeviceNotice.isVisible())
        noDeviceNotice.setBounds (area.removeFromTop (noticeHeight));

    selector->setBounds (area);
}

void AudioSettingsLayout::timerCallback()
{
    updateNotice();
}

void AudioSettingsLayout::updateNotice()
{
    const bool noDevice = deviceManager.getCurrentAudioDevice() == nullptr;

    // Acting only on a change spares a layout at every tick.
    if (noDevice != noDeviceNotice.isVisible())
    {
        noDeviceNotice.setVisible (noDevice);
        // At 500 pixels high the selector gets 480, or 456 below the notice.
        resized();
    }
}
