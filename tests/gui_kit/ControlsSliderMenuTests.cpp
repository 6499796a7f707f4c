/*
 * Builds the context menus of QM_Slider without showing them, flattens them into plain entries and
 * compares texts, ids and ticks. Choices are made by passing an item id to
 * QM_Slider::menuItemChosen, after which the MidiParam behind the slider is checked. The number
 * range of an id says what it acts on: 30000 and up link a parameter of the owner, 40000 and up
 * set a pitch mask, 50000 and up a beat setting and 60000 and up the base key. A menu is a
 * snapshot, so tests build a new one to see a changed tick.
 */
#include "support/ControlsTestSupport.h"
#include "support/RealMouseEvents.h"

#include "gui_kit/controls/CustomMenuItem.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/controls/SliderMenus.h"

using namespace fervor::test;

namespace
{
// A copy of what the tests need from a menu item, which stays valid after the menu is gone. That
// matters where the menu is a temporary, as with entriesOf (buildQuantizeMenu (1, true)).
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
    bool hasSubMenu;
    bool custom;
};

// Lists the top level only: a submenu counts as one entry with hasSubMenu set, and its contents
// are read by passing the result of findSubMenu.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.isTicked, item.subMenu != nullptr, item.customComponent != nullptr });
    }
    return entries;
}

juce::StringArray topLevelTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& e : entriesOf (menu))
        texts.add (e.text);
    return texts;
}

// The result belongs to the menu passed in and must not be used after it. It is null if no item
// has that text, and also if the first one that has it carries no submenu.
const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

juce::StringArray tickedTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& e : entriesOf (menu))
        if (e.ticked)
            texts.add (e.text);
    return texts;
}

struct ControlsSliderMenu : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }

    // Sliders in the tests are built on the raw pointer. They are locals of the test body, so they
    // are gone before the fixture destroys the parameter.
    std::unique_ptr<MidiParam> param = std::make_unique<MidiParam> ("Rate", juce::NormalisableRange<float> (0.0f, 1.0f));
};

/** Counts the context menus instead of opening them. */
struct MenuCountingSlider : public QM_Slider
{
    using QM_Slider::QM_Slider;
    void showContextMenu (juce::PopupMenu) override { ++menusShown; }
    int menusShown = 0;
};

// Mouse-up carries the released button's modifiers; the slider opens its menu from the press only.
TEST_F (ControlsSliderMenu, OneRightClickOpensOneMenuAndLeavesTheValue)
{
    param->setNormalisedValue (0.4f, false, 0.0);
    MenuCountingSlider s (param.get());
    s.setSize (60, 60);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // Press and release both carry the right button here, so a slider that reacted to either would
    // count two menus.
    clickAsDelivered (s, { 30.0f, 40.0f }, right);
    EXPECT_EQ (s.menusShown, 1);
    EXPECT_FLOAT_EQ (param->getNormalisedValue(), 0.4f);
    EXPECT_FALSE (param->isInGesture());

    // The direct check comes first so that it also runs on a machine without a display. The
    // counter goes on from 1, hence the 2 below.
    OnDesktop window (s);
    if (! window.onDesktop())
        GTEST_SKIP() << "no display to put the slider on";

    window.click ({ 30.0f, 40.0f }, right);
    EXPECT_EQ (s.menusShown, 2) << "one right click through the window, one menu";
    EXPECT_FLOAT_EQ (param->getNormalisedValue(), 0.4f);
    EXPECT_FALSE (param->isInGesture());
}

TEST_F (ControlsSliderMenu, PlainParameterOffersLearnAndInvertOnly)
{
    QM_Slider s (param.get());
    const auto menu = s.buildContextMenu();
    EXPECT_EQ (topLevelTexts (menu), juce::StringArray ({ "Midi Learn", "Invert" }));

    const auto entries = entriesOf (menu);
    EXPECT_TRUE (entries[0].hasSubMenu);
    EXPECT_EQ (entries[1].id, 11);
    EXPECT_TRUE (entries[1].custom);
    EXPECT_FALSE (entries[1].ticked);

    const auto* learn = findSubMenu (menu, "Midi Learn");
    ASSERT_NE (learn, nullptr);
    const auto learnEntries = entriesOf (*learn);
    // The size is asserted before indexing, and only as a minimum, so the learn menu may list more
    // entries after these two.
    ASSERT_GE (learnEntries.size(), 2u);
    EXPECT_EQ (learnEntries[0].id, 221);
    EXPECT_EQ (learnEntries[0].text, "Add Midi Trigger");
    EXPECT_EQ (learnEntries[1].id, 222);
    EXPECT_EQ (learnEntries[1].text, "Clear Shortcuts");
}

TEST_F (ControlsSliderMenu, QuantisationSubMenusAreNamedByWhatIsAllowed)
{
    // With one kind of quantisation allowed, the submenu has the neutral name "Quantization".
    param->setRangeForMode (1, juce::NormalisableRange<float> (0.0f, 4.0f));
    {
        QM_Slider s (param.get());
        EXPECT_EQ (topLevelTexts (s.buildContextMenu()), juce::StringArray ({ "Midi Learn", "Quantization", "Invert" }));
    }

    // The parameter still has its range for mode 1, so beat and pitch are both on offer and the
    // submenus need names that tell them apart. The true passed here goes with the "Base Key"
    // entry; the pitch-only parameter below passes false and gets none.
    param->setRangeForMode (2, juce::NormalisableRange<float> (-24.0f, 24.0f), true);
    {
        QM_Slider s (param.get());
        EXPECT_EQ (topLevelTexts (s.buildContextMenu()),
                   juce::StringArray ({ "Midi Learn", "Beat Quantization", "Pitch Quantization", "Base Key", "Invert" }));
    }

    auto pitchOnly = std::make_unique<MidiParam> ("Pitch", juce::NormalisableRange<float> (0.0f, 1.0f));
    pitchOnly->setRangeForMode (2, juce::NormalisableRange<float> (-24.0f, 24.0f), false);
    QM_Slider s (pitchOnly.get());
    EXPECT_EQ (topLevelTexts (s.buildContextMenu()), juce::StringArray ({ "Midi Learn", "Quantization", "Invert" }));
}

TEST_F (ControlsSliderMenu, QuantiseMenusTickTheCurrentSetting)
{
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (1257, true)), juce::StringArray ({ "min blue" }));
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (669, true)), juce::StringArray ({ "maj blue" }));
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (1, true)), juce::StringArray ({ "none" }));
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (0, false)), juce::StringArray ({ "none" }));
    // A negative beat setting ticks "none" just as 0 does, so the menu is not left without a tick.
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (-1, false)), juce::StringArray ({ "none" }));
    EXPECT_EQ (tickedTexts (buildQuantizeMenu (4, false)), juce::StringArray ({ "triplets" }));

    const auto pitch = entriesOf (buildQuantizeMenu (1, true));
    ASSERT_EQ (pitch.size(), 18u);
    // A pitch id is 40000 plus the scale mask: 4095 has its twelve low bits set and gives 44095.
    EXPECT_EQ (pitch[1].id, 44095);
    EXPECT_EQ (pitch[13].text, "locrian");
    EXPECT_EQ (pitch[13].id, 42773);
    EXPECT_EQ (pitch[17].id, 42733);

    const auto beat = entriesOf (buildQuantizeMenu (0, false));
    std::vector<int> ids;
    for (const auto& e : beat)
        ids.push_back (e.id);
    // A beat id is 50000 plus the setting. The whole list is compared because it has a gap: no
    // item offers setting 1.
    EXPECT_EQ (ids, (std::vector<int> { 50000, 50002, 50003, 50004, 50005, 50006 }));
}

TEST_F (ControlsSliderMenu, BaseKeyMenuListsTwelveKeysAndTicksTheCurrentOne)
{
    param->setRangeForMode (2, juce::NormalisableRange<float> (0.0f, 48.0f), true);
    param->setBaseKey (3);
    QM_Slider s (param.get());
    const auto menu = s.buildContextMenu();
    const auto* keys = findSubMenu (menu, "Base Key");
    ASSERT_NE (keys, nullptr);
    const auto entries = entriesOf (*keys);
    ASSERT_EQ (entries.size(), 12u);
    // The text includes a trailing space, so a lookup by "C" would not find this key.
    EXPECT_EQ (entries[0].text, "C ");
    EXPECT_EQ (entries[3].text, "Eb");
    // The id is 60000 plus the key, so base key 3 gives 60003 and is the one entry ticked.
    EXPECT_EQ (entries[3].id, 60003);
    EXPECT_EQ (tickedTexts (*keys), juce::StringArray ({ "Eb" }));
}

TEST_F (ControlsSliderMenu, ChosenItemsActOnTheParameter)
{
    param->setRangeForMode (2, juce::NormalisableRange<float> (0.0f, 48.0f), true);
    param->setPitchQuantisation (2741);
    param->setPlainValue (7.0f);
    QM_Slider s (param.get());
    // The pointer can be kept for the whole test because none of the ids chosen below links the
    // parameter to another value object.
    auto* vo = param->getValueObject();

    // menuItemChosen is static and takes the result and the slider, as a menu callback does, so
    // items can be chosen without opening a menu.
    QM_Slider::menuItemChosen (60003, &s); // base key Eb: stored, value not re-quantised
    EXPECT_EQ (vo->getBaseKey(), 3);
    EXPECT_FLOAT_EQ (param->getPlainValue(), 7.0f);

    QM_Slider::menuItemChosen (11, &s);
    EXPECT_TRUE (param->isOrientationInverted());
    // The menu is built again between the two choices to see the tick while the parameter is
    // inverted. Invert is the last entry, hence back().
    const auto menu = s.buildContextMenu();
    EXPECT_TRUE (entriesOf (menu).back().ticked);
    QM_Slider::menuItemChosen (11, &s);
    EXPECT_FALSE (param->isOrientationInverted());

    QM_Slider::menuItemChosen (40001, &s);
    EXPECT_EQ (vo->getPitchScaleMask(), 1);

    QM_Slider::menuItemChosen (0, &s);      // dismissed
    QM_Slider::menuItemChosen (70000, &s);  // a listed map entry: inert
    EXPECT_FALSE (param->isLearning());

    QM_Slider::menuItemChosen (221, &s);
    EXPECT_TRUE (param->isLearning());
    QM_Slider::menuItemChosen (222, &s);
    EXPECT_FALSE (param->isLearning());
}

TEST_F (ControlsSliderMenu, BeatChoiceSwitchesQuantisation)
{
    param->setRangeForMode (1, juce::NormalisableRange<float> (0.0f, 4.0f));
    QM_Slider s (param.get());
    // 50003 - 50000 = 3 is the setting stored, and the units of the parameter change with it;
    // 50000 gives 0 and turns quantisation off.
    QM_Slider::menuItemChosen (50003, &s);
    EXPECT_EQ (param->getValueObject()->getBeatQuantisation(), 3);
    EXPECT_EQ (param->getUnits(), "meas");
    QM_Slider::menuItemChosen (50000, &s);
    EXPECT_EQ (param->getValueObject()->getBeatQuantisation(), 0);
}

TEST_F (ControlsSliderMenu, CrossfadeGetsThePlainInvertItem)
{
    QM_Slider s (param.get());
    // The display name decides the wording and makes this an ordinary item without a custom
    // component. The id is still 11, so choosing it is handled like any other inversion.
    s.setDisplayName ("crossfade");
    const auto entries = entriesOf (s.buildContextMenu());
    EXPECT_EQ (entries.back().text, "Hamster Style (inverted)");
    EXPECT_EQ (entries.back().id, 11);
    EXPECT_FALSE (entries.back().custom);
}

TEST_F (ControlsSliderMenu, ChoiceAfterTheSliderIsGoneIsDropped)
{
    auto slider = std::make_unique<QM_Slider> (param.get());
    // No modal manager is involved, so the test owns the callback. forComponent holds the slider
    // weakly: after the reset below the handler is called with a null slider, and must leave the
    // parameter alone.
    std::unique_ptr<juce::ModalComponentManager::Callback> callback (
        juce::ModalCallbackFunction::forComponent (&QM_Slider::menuItemChosen, slider.get()));
    slider.reset();
    callback->modalStateFinished (11);
    EXPECT_FALSE (param->isOrientationInverted());
}

TEST (ControlsCustomMenuItem, IdealSizeAndContent)
{
    // This test has no fixture, so it has to set up the style sheet itself.
    ensureStyleSheet();
    juce::DrawablePath icon;
    CustomMenuItem item (icon, "Invert", true);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_EQ (w, 100);
    EXPECT_EQ (h, 25);
    EXPECT_TRUE (item.isTicked());
    EXPECT_EQ (item.getIcon().getStrokeType().getStrokeThickness(), 1.0f);
}
} // namespace

#include "effects/AutoFilterProcessor.h"

namespace
{
TEST_F (ControlsSliderMenu, OwnedSliderListsAndLinksTheOwnersParameters)
{
    // The owner and both parameters are declared before the sliders that point to them and are
    // therefore destroyed after them.
    AutoFilterProcessor owner;
    auto depth = std::make_unique<MidiParam> ("Depth", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto mod = std::make_unique<MidiParam> ("ModAmount", juce::NormalisableRange<float> (0.0f, 1.0f));

    QM_Slider plain (depth.get());
    // The owner must be set before the menu is built, as it is what puts "Parameter" at the front.
    plain.owner = &owner;
    const auto menu = plain.buildContextMenu();
    ASSERT_EQ (topLevelTexts (menu)[0], "Parameter");
    const auto* list = findSubMenu (menu, "Parameter");
    ASSERT_NE (list, nullptr);
    bool sawFreq = false;
    for (const auto& e : entriesOf (*list))
        if (e.id == 30000 + 2)
            sawFreq = true;
    EXPECT_TRUE (sawFreq);

    QM_Slider::menuItemChosen (30002, &plain);
    // Choosing an id of 30000 plus an index makes the slider's parameter share the value object of
    // that owner parameter: 30002 links index 2. The slider takes over the owner parameter's name
    // as well.
    EXPECT_EQ (depth->getValueObject(), owner.getParam (2)->getValueObject());
    EXPECT_EQ (plain.getName(), owner.getParam (2)->getName (10));

    // The linked parameter is now ticked in the list.
    bool ticked = false;
    // The menu is a temporary that is gone before the loop body runs. This works because entriesOf
    // has copied the entries by then.
    for (const auto& e : entriesOf (*findSubMenu (plain.buildContextMenu(), "Parameter")))
        if (e.id == 30002)
            ticked = e.ticked;
    EXPECT_TRUE (ticked);

    QM_Slider modSlider (mod.get());
    modSlider.owner = &owner;
    QM_Slider::menuItemChosen (30003, &modSlider);
    EXPECT_EQ (mod->getValueObject(), owner.getParam (3)->getValueObject());
    // This link shares the value object too, but the parameter keeps its own name instead of
    // taking the owner's.
    EXPECT_EQ (mod->getName (10), "ModAmount");
}
} // namespace
