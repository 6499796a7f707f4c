#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The framework's device selector as the "Audio & Midi" panel shows it: up to 16 input and 16
    output channels as stereo pairs, the MIDI input list and the MIDI output selector, every
    option shown at once, rows 24 pixels high. Colours set on it reach its controls and theirs. */
class QM_AudioDevSelector : public juce::AudioDeviceSelectorComponent
{
public:
    explicit QM_AudioDevSelector (juce::AudioDeviceManager& deviceManager);

    /** Copies the colours set on the selector onto its children and grandchildren, whose slider
        thumbs become green (0xff008000). */
    void colourChanged() override;
};
