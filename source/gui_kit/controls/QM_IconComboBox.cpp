/*
 * Keeps its own restyled copies of the icons it is given and lets the user pick one from a popup.
 * A click builds the menu from the current list; its asynchronous result goes through menuFinished
 * to setSelectedIndex, which notifies listeners. The selected index is independent of the list, so
 * it may point past the end while icons are being replaced, and paint checks it before use.
 */
#include "gui_kit/controls/QM_IconComboBox.h"

#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/controls/CustomMenuItem.h"

QM_IconComboBox::QM_IconComboBox (const juce::String& name)
{
    setName (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QM_IconComboBox::~QM_IconComboBox() = default;

void QM_IconComboBox::addIcon (const juce::DrawablePath& icon)
{
    // The array owns the copy, so the caller's drawable may go away afterwards.
    auto* copy = icons.add (new juce::DrawablePath());
    copy->setPath (icon.getPath());
    copy->setFill (icon.getFill());
    copy->setStrokeFill (icon.getStrokeFill());
    auto stroke = icon.getStrokeType();
    stroke.setStrokeThickness (2.0f);
    copy->setStrokeType (stroke);
    // Overrides the fills copied above: icons appear as outlines with a transparent interior,
    // whatever colours the source had.
    copy->setStrokeFill (findColour (Palette::tint).withBrightness (0.8f));
    copy->setFill (juce::Colour (0x00000000));
}

void QM_IconComboBox::clearIcons()
{
    icons.clear();
    repaint();
}

void QM_IconComboBox::setSelectedIndex (int index)
{
    // Choosing the current icon again sends nothing.
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    repaint();
    // Change messages are delivered later on the message thread, and several quick changes may
    // arrive as one, so listeners should read the index rather than count calls.
    sendChangeMessage();
}

void QM_IconComboBox::colourChanged()
{
    const auto colour = findColour (Palette::text).withBrightness (0.8f);
    for (auto* icon : icons)
        icon->setStrokeFill (colour);
    repaint();
}

void QM_IconComboBox::resized()
{
    // The height is limited to half the width: 100 by 80 becomes 100 by 50. setBounds enters
    // resized again, and that second pass ends because 50 is not above 50.
    if (getHeight() > getWidth() / 2)
        setBounds (getX(), getY(), getWidth(), (int) ((double) getWidth() * 0.5));
}

juce::PopupMenu QM_IconComboBox::buildMenu()
{
    juce::PopupMenu menu;
    // Ids start at 1 because the popup returns 0 for a dismissal; menuFinished takes the 1 off
    // again.
    for (int i = 0; i < icons.size(); ++i)
        menu.addCustomItem (i + 1, std::make_unique<CustomMenuItem> (*icons[i], juce::String(), false), nullptr, "title");
    return menu;
}

void QM_IconComboBox::menuFinished (int result)
{
    if (result > 0)
        setSelectedIndex (result - 1);
}

void QM_IconComboBox::mouseDown (const juce::MouseEvent&)
{
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (this)
                       .withMinimumWidth (getWidth())
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    // The picker may be deleted while its menu is open, so the callback checks a safe pointer
    // instead of capturing this.
    juce::Component::SafePointer<QM_IconComboBox> safeThis (this);
    buildMenu().showMenuAsync (options, [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->menuFinished (result);
    });
}

void QM_IconComboBox::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 10 || h < 10)
        return;

    g.setColour (findColour (Palette::well));
    g.fillRect (2, 2, w - 4, h - 4);

    // With an empty list or an index out of range, only the background is drawn.
    if (icons.size() > 0 && w > 14 && h > 9 && juce::isPositiveAndBelow (selectedIndex, icons.size()))
    {
        // The icon is stretched to the area inside the margins without keeping its proportions: 60
        // by 30 leaves 40 by 18.
        icons[selectedIndex]->drawWithin (g, { 10.0f, 6.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 12, 0) },
                                          juce::RectanglePlacement::stretchToFit, 1.0f);
        // A radial gradient, clear in the centre and reaching the background colour at the side
        // edges, is laid over the icon to fade its rim, so it has to follow the icon.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), (float) (w / 2), (float) (h / 2),
                                                 findColour (Palette::well), (float) w, (float) (h / 2), true));
        g.fillRect (2, 2, w - 4, h - 4);
        drawInsetBox (g, *this);
        drawGlassOverlay (g, *this);
    }
}
