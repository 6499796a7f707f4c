/*
 * Checks how three selection controls turn an index, a menu result or a mouse position into a
 * selection, and when they tell their listeners. Change messages arrive asynchronously, so the
 * tests pump the message loop before they trust the counter. The selected index itself can be read
 * at once.
 */
#include "support/ControlsTestSupport.h"

#include "gui_kit/controls/BasicSelector.h"
#include "gui_kit/controls/QM_ComboBox.h"
#include "gui_kit/controls/QM_IconComboBox.h"

using namespace fervor::test;

namespace
{
// A ChangeBroadcaster may merge several messages sent close together into one callback, so count
// is the number of callbacks and not of changes.
struct ChangeCounter : public juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

juce::DrawablePath makeIcon()
{
    juce::DrawablePath icon;
    juce::Path p;
    p.addTriangle (0.0f, 20.0f, 10.0f, 0.0f, 20.0f, 20.0f);
    icon.setPath (p);
    return icon;
}

struct ControlsCombo : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }
};

TEST_F (ControlsCombo, IconPickerSendsChangesOnlyForNewIndices)
{
    QM_IconComboBox picker ("Wave");
    for (int i = 0; i < 3; ++i)
        picker.addIcon (makeIcon());
    // This selection is made before the listener is attached, so the counter starts with nothing
    // pending.
    picker.setSelectedIndex (0);

    ChangeCounter counter;
    picker.addChangeListener (&counter);

    picker.setSelectedIndex (0);
    pumpFor (30);
    EXPECT_EQ (counter.count, 0);

    picker.setSelectedIndex (7); // beyond the icons: stored all the same
    EXPECT_TRUE (pumpUntil ([&] { return counter.count == 1; }, 1000));
    EXPECT_EQ (picker.getSelectedIndex(), 7);
    // The counter is declared after the picker and so destroyed before it; the picker must not
    // keep a pointer to it.
    picker.removeChangeListener (&counter);
}

TEST_F (ControlsCombo, IconPickerMenuSelectsByItemId)
{
    QM_IconComboBox picker ("Type");
    for (int i = 0; i < 4; ++i)
        picker.addIcon (makeIcon());
    picker.setSelectedIndex (0);

    const auto menu = picker.buildMenu();
    int n = 0;
    // Item ids are the index plus one, because a menu returns 0 when it is dismissed. So
    // menuFinished (3) below selects index 2 and menuFinished (0) leaves it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++n)
        EXPECT_EQ (it.getItem().itemID, n + 1);
    EXPECT_EQ (n, 4);

    picker.menuFinished (3);
    EXPECT_EQ (picker.getSelectedIndex(), 2);
    picker.menuFinished (0);
    EXPECT_EQ (picker.getSelectedIndex(), 2);
}

TEST_F (ControlsCombo, IconPickerIsNeverTallerThanHalfItsWidth)
{
    QM_IconComboBox picker ("Mode");
    // The limit is 100 / 2 = 50, so 80 is cut to 50, while the 40 asked for below is under it and
    // kept.
    picker.setBounds (0, 0, 100, 80);
    EXPECT_EQ (picker.getHeight(), 50);
    picker.setBounds (0, 0, 100, 40);
    EXPECT_EQ (picker.getHeight(), 40);
}

TEST_F (ControlsCombo, IconPickerColoursItsIconsAsOutlines)
{
    QM_IconComboBox picker ("Shape");
    auto icon = makeIcon();
    icon.setFill (juce::Colours::red);
    picker.addIcon (icon);
    const auto* copy = picker.getIcon (0);
    ASSERT_NE (copy, nullptr);
    // The red fill of the source must be gone from the picker's copy, leaving only the stroke
    // visible.
    EXPECT_EQ (copy->getFill().colour, juce::Colour (0x00000000));
    EXPECT_EQ (copy->getStrokeType().getStrokeThickness(), 2.0f);
    EXPECT_FLOAT_EQ (copy->getStrokeFill().colour.getBrightness(), 0.8f);
}

TEST_F (ControlsCombo, BasicSelectorPicksTheRowUnderTheMouse)
{
    BasicSelector selector;
    for (auto* s : { "Lo", "Mid", "Hi", "Air" })
        selector.addItem (s);
    selector.setBounds (0, 0, 60, 120);

    ChangeCounter counter;
    selector.addChangeListener (&counter);

    // Both results fit rows 20 pixels high: 40 / 20 = 2 and 100 / 20 = 5. Sharing 120 pixels among
    // four items would give 30. Index 5 lies beyond the last item, 3, and is not clamped.
    selector.mouseDown (makeMouseEvent (selector, { 10.0f, 40.0f }));
    EXPECT_EQ (selector.getSelectedIndex(), 2);
    selector.mouseDown (makeMouseEvent (selector, { 10.0f, 100.0f }));
    EXPECT_EQ (selector.getSelectedIndex(), 5);
    EXPECT_TRUE (pumpUntil ([&] { return counter.count >= 1; }, 1000));
    selector.removeChangeListener (&counter);
}

TEST_F (ControlsCombo, ComboBoxKeepsItsNameInAHiddenLabel)
{
    QM_ComboBox box ("Wave");
    EXPECT_EQ (box.getName(), "LT combobox");
    EXPECT_EQ (box.nameLabel.getText(), "Wave");
    EXPECT_EQ (box.nameLabel.getName(), "namelabel");
    EXPECT_FALSE (box.nameLabel.isVisible());
    // Without a parent the label is never drawn; it just holds the text given to the constructor,
    // while the component's own name is a fixed one.
    EXPECT_EQ (box.nameLabel.getParentComponent(), nullptr);
}
} // namespace
