/*
 * Paints a text button as a tab whose fill and text colour follow the toggle state alone, so
 * hovering and pressing change nothing in its look.
 */
#include "editor/OscButton.h"

#include "gui_kit/StyleSheet.h"

OscButton::OscButton (const juce::String& name)
    : juce::TextButton (name)
{
}

OscButton::~OscButton() = default;

void OscButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto control = findColour (Palette::control);
    const auto accent = findColour (Palette::accent);
    const auto text = findColour (Palette::text);
    juce::Colour textColour;

    if (getToggleState())
    {
        g.setColour (control.interpolatedWith (accent, 0.33f));
        // The fill stays 2 pixels inside the edges, and jmax keeps its size from going negative on
        // a button smaller than 4 pixels.
        g.fillRect (juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f)));
        textColour = text.interpolatedWith (accent, 0.5f);
    }
    else
    {
        g.fillAll (findColour (Palette::panel));
        // Halves the text's own alpha, so an opaque 255 becomes 128.
        textColour = text.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (text.getAlpha() * 0.5f)));
    }

    // The tab's outline: the top edge and the upper halves of both sides.
    g.setColour (control);
    // Lines are centred on the edges, so about half of the 3-pixel thickness falls inside the
    // bounds and shows.
    g.drawLine (0.0f, 0.0f, w, 0.0f, 3.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, h * 0.5f, 3.0f);
    g.drawLine (w, 0.0f, w, h * 0.5f, 3.0f);

    g.setColour (textColour);
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}
