/*
 * Turns a click into a row number and draws the rows with the chosen one standing out. Mouse
 * handling and painting share selectedIndex and the row height, so hit areas and drawn rows agree.
 * A click only stores the index and notifies listeners; the new state shows at the next paint.
 */
#include "gui_kit/controls/BasicSelector.h"

#include "gui_kit/StyleSheet.h"

namespace
{
constexpr int rowHeight = 17;
} // namespace

void BasicSelector::mouseDown (const juce::MouseEvent& e)
{
    // Integer division gives the row: y 16 is row 0, y 17 row 1.
    selectedIndex = e.y / rowHeight;
    sendChangeMessage();
}

void BasicSelector::paint (juce::Graphics& g)
{
    const int n = items.size();
    if (n == 0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto text = findColour (Palette::text);

    for (int i = 0; i < n; ++i)
    {
        const auto y0 = (float) (rowHeight * i);
        const auto y1 = y0 + (float) rowHeight;

        g.setColour (text);
        g.drawLine (w, (float) (rowHeight * n), w, h, 1.0f);

        juce::Colour textColour;
        // The selected row gets no right edge, so it looks open to that side.
        if (i == selectedIndex)
        {
            g.setColour (text);
            g.drawLine (0.0f, y0, 0.0f, y1, 1.0f);
            g.drawLine (0.0f, y0, w, y0, 1.0f);
            g.drawLine (0.0f, y1, w, y1, 1.0f);
            textColour = findColour (Palette::accent);
        }
        else
        {
            g.setColour (findColour (Palette::control));
            g.drawLine (0.0f, y0, 0.0f, y1, 1.0f);
            g.drawLine (0.0f, y0, w - 2.0f, y0, 1.0f);
            g.drawLine (0.0f, y1 - 1.0f, w - 2.0f, y1 - 1.0f, 1.0f);
            g.setColour (text);
            g.drawLine (w, y0, w, y1, 1.0f);
            constexpr float k = 0.71428573f;
            // Dims the colour channels, 255 to 182, and keeps alpha.
            textColour = juce::Colour ((juce::uint8) (text.getRed() * k), (juce::uint8) (text.getGreen() * k),
                                       (juce::uint8) (text.getBlue() * k), text.getAlpha());
        }

        g.setColour (textColour);
        g.drawText (items[i], 5, rowHeight * i + 1, 50, 15, juce::Justification::left, false);
    }
}
