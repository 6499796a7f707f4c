#include "gui_kit/DisplayWindow.h"

DisplayWindow::DisplayWindow (const juce::String& m) : message (m) {}
DisplayWindow::~DisplayWindow() = default;

void DisplayWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.drawText (message, getLocalBounds(), juce::Justification::centred);
}
