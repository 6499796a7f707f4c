#include "editor/AP_Editor.h"

AP_Editor::AP_Editor (juce::Component* innerEditor, juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p), inner (innerEditor)
{
    auto width = 400, height = 300;

    if (inner != nullptr)
    {
        addAndMakeVisible (*inner);

        if (! inner->getBounds().isEmpty())
        {
            width = inner->getWidth();
            height = inner->getHeight();
        }
    }

    setResizable (true, true);
    setSize (width, height);
}

AP_Editor::~AP_Editor() = default;

void AP_Editor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AP_Editor::resized()
{
    if (inner != nullptr)
        inner->setBounds (getLocalBounds());
}
