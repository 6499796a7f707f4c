/*
 * Configures the framework's device selector and spreads its colours two levels down, since a
 * component's explicit colours don't reach its children by themselves.
 */
#include "standalone/QM_AudioDevSelector.h"

QM_AudioDevSelector::QM_AudioDevSelector (juce::AudioDeviceManager& deviceManager)
    : juce::AudioDeviceSelectorComponent (deviceManager,
                                          0, 16,     // input channels
                                          0, 16,     // output channels
                                          true,      // MIDI inputs
                                          true,      // MIDI output
                                          true,      // channels as stereo pairs
                                          false)     // advanced options shown directly
{
    setItemHeight (24);
}

void QM_AudioDevSelector::colourChanged()
{
    const auto copyTo = [this] (juce::Component& target)
    {
        copyAllExplicitColoursTo (target);
        // Set after the copy, so green wins over a thumb colour set on the selector.
        target.setColour (juce::Slider::thumbColourId, juce::Colour (0xff008000));
    };

    for (auto* child : getChildren())
    {
        copyTo (*child);

        // Deeper descendants are not reached.
        for (auto* grandChild : child->getChildren())
            copyTo (*grandChild);
    }
}
