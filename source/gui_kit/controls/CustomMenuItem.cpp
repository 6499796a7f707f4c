/*
 * Draws a menu row from its own restyled copy of an icon, with layered backgrounds for hover and
 * tick. The text decides the layout: with text the icon is a small square on the left, without it
 * the icon fills the row.
 */
#include "gui_kit/controls/CustomMenuItem.h"

#include "gui_kit/StyleSheet.h"

CustomMenuItem::CustomMenuItem (const juce::DrawablePath& iconToUse, const juce::String& itemText, bool isTicked)
    : juce::PopupMenu::CustomComponent (true), text (itemText), ticked (isTicked)
{
    // Copied part by part, so the thinner stroke set below leaves the source icon unchanged.
    icon.setPath (iconToUse.getPath());
    icon.setFill (iconToUse.getFill());
    icon.setStrokeFill (iconToUse.getStrokeFill());
    auto stroke = iconToUse.getStrokeType();
    stroke.setStrokeThickness (1.0f);
    icon.setStrokeType (stroke);
}

void CustomMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 100;
    idealHeight = 25;
}

void CustomMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (isMouseOverOrDragging (true) || isItemHighlighted())
    {
        g.setColour (findColour (Palette::outline).withAlpha ((juce::uint8) 0x80));
        g.fillRect (2, 2, w - 4, h - 4);
    }

    // Painted over the highlight at half opacity, so a ticked row under the mouse shows both.
    if (ticked)
    {
        g.setColour (findColour (Palette::outline).withRotatedHue (0.15f).withAlpha ((juce::uint8) 0x80));
        g.fillRect (2, 2, w - 4, h - 4);
    }

    if (text.isNotEmpty())
    {
        // Height 25 gives side 13; jmax() prevents a negative size in very low rows.
        const auto side = (float) juce::jmax (h - 12, 0);
        icon.drawWithin (g, { 6.0f, 6.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
        g.setColour (findColour (Palette::text));
        g.drawText (text, h, 0, w - h, h, juce::Justification::left, true);
    }
    else
    {
        icon.drawWithin (g, { 10.0f, 3.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 6, 0) },
                         juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}
