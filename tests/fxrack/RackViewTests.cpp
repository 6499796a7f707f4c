/*
 * Tests the effects rack's user interface on a live chain: how panels lay themselves out, follow
 * the effect their slot holds, take drags and menu choices, and open windows for it. The slot is
 * the meeting point: a test changes it or acts on a panel, lets messages run until the change
 * shows, then reads back components, parameters or rendered pixels. The menu's sort order, the
 * open plug-in windows, the message and preset browser hooks and the mouse modifiers outlive a
 * single test, so they are put back by the fixture or at the end of the test that changes them.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "core/SharedConstants.h"
#include "editor/FramePanels.h"
#include "fxrack/views/EffectsRack.h"
#include "fxrack/views/PluginWindow.h"
#include "support/GuiKitTestSupport.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "support/Snapshots.h"

using fervor::test::InvertingEffect;
using fervor::test::pumpUntil;

namespace
{
constexpr int compressorId = 37;

// The identifier travels as the drag's description. The source component is null and the position
// is the origin, so the handlers called with this have to decide from the description alone.
juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& identifier)
{
    return { identifier, nullptr, {} };
}

class RackViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = getSharedData();
        fervor::test::defaultStyleSheet();
    }

    // Runs after the test body's locals are gone, and also when an ASSERT left the body early. The
    // sort method is static: left at sortByCategory by the menu test, it would break the
    // expectation that a fresh menu ticks "Manufacturer".
    void TearDown() override
    {
        EffectSelector::sortMethod = juce::KnownPluginList::sortByManufacturer;
        PluginWindow::closeAllWindows();
    }

    // Holding the pointer here keeps the shared data alive through the whole test and its
    // TearDown.
    std::shared_ptr<MySharedData> shared;
};

// Brightness is the HSB value from 0 to 1, set by the strongest colour channel. Scaling a colour
// to half therefore halves it, which lets the tests compare dimming as plain ratios.
float brightnessAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getBrightness();
}
} // namespace

TEST_F (RackViewTest, TheRackGrowsItsChainToFourSlotsAndSharesItsWidth)
{
    EffectsHost chain;
    // Guards the check after the rack is built: if a new chain already had four slots, that check
    // would pass without the rack growing anything.
    ASSERT_LT (chain.getNumSlots(), 4);

    EffectsRack rack (chain);
    EXPECT_EQ (chain.getNumSlots(), 4);
    EXPECT_EQ (rack.getComponentID(), "Control5");
    EXPECT_EQ (rack.getTooltip(), "Effects Rack\nQuick control of an effects chain");
    EXPECT_EQ (rack.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));

    rack.setSize (301, 120);
    for (int i = 0; i < EffectsRack::numPanels; ++i)
    {
        EXPECT_EQ (rack.getPanel (i).getSlot(), chain.getSlot (i).get());
        // A width of 301 gives each panel a share of 75.25. Left edges are truncated from the
        // exact product, not summed from whole widths, so they fall at 0, 75, 150 and 225; each
        // width is cut to 75, and the last panel ends at 300, one pixel short of the rack.
        EXPECT_EQ (rack.getPanel (i).getBounds(), juce::Rectangle<int> ((int) (i * 75.25), 0, 75, 120));
    }
}

TEST_F (RackViewTest, PanelsArrangeThemselvesBySize)
{
    EffectsHost chain;
    EffectPanel panel (chain.getSlot (0));

    struct Case { int w, h; EffectPanel::Arrangement arrangement; };
    // Neither dimension decides alone: at height 100 both the very wide 300 and the narrow 50 give
    // the list, while 150 x 150 gives the pad and a low 100 x 80 the compact form.
    const Case cases[] = { { 100, 250, EffectPanel::Arrangement::list },
                           { 150, 150, EffectPanel::Arrangement::pad },
                           { 100, 80, EffectPanel::Arrangement::compact },
                           { 300, 100, EffectPanel::Arrangement::list },
                           { 50, 100, EffectPanel::Arrangement::list } };

    for (const auto& c : cases)
        EXPECT_EQ (EffectPanel::arrangementFor (c.w, c.h), c.arrangement) << c.w << " x " << c.h;

    // List: the button row under the selector, then as many sliders as fit.
    panel.setSize (75, 200);
    EXPECT_EQ (panel.getSelector().getBounds(), juce::Rectangle<int> (2, 4, 71, 15));
    EXPECT_EQ (panel.getEnableButton().getBounds(), juce::Rectangle<int> (4, 21, 22, 17));
    EXPECT_EQ (panel.getPresetsButton().getBounds(), juce::Rectangle<int> (26, 21, 22, 17));
    EXPECT_EQ (panel.getViewButton().getBounds(), juce::Rectangle<int> (48, 21, 22, 17));
    ASSERT_EQ (panel.getNumSliders(), 3);
    // The tops fit three equal shares of the 158 pixels below y 42: 158 / 3 is 52.67, giving 42,
    // 94.67 and 147.33, truncated. At height 250 the same space is 208 pixels, which holds four
    // shares of 52, hence the four sliders expected below.
    const int sliderTops[] = { 42, 94, 147 };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (panel.getSlider (k)->getBounds(), juce::Rectangle<int> (8, sliderTops[k], 59, 48));
        EXPECT_TRUE (panel.getSlider (k)->isVisible());
        EXPECT_EQ (panel.getSlider (k)->getParam(), chain.getSlot (0)->getParam (k));
    }
    EXPECT_FALSE (panel.getPad().isVisible());

    panel.setSize (100, 250);
    EXPECT_EQ (panel.getNumSliders(), 4);

    // Compact: the selector and the first knob.
    panel.setSize (100, 80);
    EXPECT_EQ (panel.getSelector().getBounds(), juce::Rectangle<int> (2, 0, 96, 15));
    EXPECT_FALSE (panel.getEnableButton().isVisible());
    EXPECT_FALSE (panel.getViewButton().isVisible());
    EXPECT_FALSE (panel.getPresetsButton().isVisible());
    // The knob is a square as wide as the panel, so its bounds run to y 115 although the panel
    // ends at 80. The expectation covers the bounds, not the visible part.
    EXPECT_EQ (panel.getSlider (0)->getBounds(), juce::Rectangle<int> (0, 15, 100, 100));
    EXPECT_FALSE (panel.getSlider (1)->isVisible());

    // Pad: switches across the top, the pad with a slider under it and one left of it.
    panel.setSize (150, 150);
    EXPECT_EQ (panel.getEnableButton().getBounds(), juce::Rectangle<int> (0, 0, 17, 17));
    EXPECT_EQ (panel.getSelector().getBounds(), juce::Rectangle<int> (21, 0, 75, 17));
    EXPECT_EQ (panel.getViewButton().getBounds(), juce::Rectangle<int> (133, 0, 17, 17));
    EXPECT_EQ (panel.getPresetsButton().getBounds(), juce::Rectangle<int> (116, 0, 17, 17));
    EXPECT_TRUE (panel.getPad().isVisible());
    // The pad and its two sliders share edges with gaps of 4: the left slider ends at 15 and the
    // pad starts at 19; the pad ends at 131 and the lower slider starts at 135. The lower slider
    // has the pad's width and slot parameter 0, the pad's x; the left one has its height and
    // parameter 1, its y.
    EXPECT_EQ (panel.getPad().getBounds(), juce::Rectangle<int> (19, 22, 127, 109));
    EXPECT_EQ (panel.getSlider (0)->getBounds(), juce::Rectangle<int> (19, 135, 127, 15));
    EXPECT_EQ (panel.getSlider (1)->getBounds(), juce::Rectangle<int> (0, 22, 15, 109));
    EXPECT_FALSE (panel.getSlider (2)->isVisible());
}

TEST_F (RackViewTest, APanelFollowsWhatItsSlotHoldsAndDimsItsBackground)
{
    EffectsHost chain;
    auto slot = chain.getSlot (0);
    EffectPanel panel (slot);
    panel.setSize (100, 250);

    EXPECT_EQ (panel.getSelector().getDisplayedName(), "Effect");
    EXPECT_FALSE (panel.getEnableButton().isEnabled());
    EXPECT_FALSE (panel.getViewButton().isEnabled());
    EXPECT_FALSE (panel.getPresetsButton().isEnabled());
    EXPECT_EQ (panel.getSlider (0)->getName(), "-");
    // Rendered before anything is loaded, as the empty-slot picture for the brightness ratios
    // further down.
    const auto empty = fervor::test::render (panel);

    slot->setProcessor (std::make_unique<InvertingEffect>());
    // The view button turning on serves as the sign that the panel has caught up with its slot;
    // the name, the other buttons and the slider labels are read after that.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getViewButton().isEnabled(); }));
    EXPECT_EQ (panel.getSelector().getDisplayedName(), "Inverter");
    EXPECT_TRUE (panel.getEnableButton().isEnabled());
    EXPECT_TRUE (panel.getPresetsButton().isEnabled());
    EXPECT_EQ (panel.getSlider (0)->getName(), "Depth");
    const auto on = fervor::test::render (panel);

    // No messages are run between switching the effect off and rendering, so the dimming has to
    // show in the very next paint.
    slot->getEffect().getEnabledParam().getValueObject()->setValue (0.0f);
    const auto off = fervor::test::render (panel);

    // A point of the panel's own background, left of the sliders.
    const auto lit = brightnessAt (on, 4, 200);
    // Stops the test before the divisions below if the sampled point is almost black, where the
    // ratios would mean nothing. With a lit value of 0.40, the switched-off panel must come out
    // between 0.28 and 0.32.
    ASSERT_GT (lit, 0.05f);
    EXPECT_NEAR (brightnessAt (off, 4, 200) / lit, 0.75f, 0.05f);
    EXPECT_NEAR (brightnessAt (empty, 4, 200) / lit, 0.5f, 0.05f);

    // The view button opens the effect's window, once.
    panel.getViewButton().triggerClick();
    // In JUCE triggerClick posts a message instead of running the click at once, so the window can
    // appear no earlier than the next run of the message loop.
    ASSERT_TRUE (pumpUntil ([&] { return PluginWindow::getActiveWindows().size() == 1; }));
    EXPECT_EQ (PluginWindow::getActiveWindows()[0]->getOwner(), slot->getProcessor());

    // Clearing the slot closes the window and returns the panel to "Effect".
    slot->clearEffect();
    ASSERT_TRUE (pumpUntil ([&] { return ! panel.getViewButton().isEnabled(); }));
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());
    EXPECT_EQ (panel.getSelector().getDisplayedName(), "Effect");
    EXPECT_EQ (panel.getSlider (1)->getName(), "-");
}

TEST_F (RackViewTest, ADragIsAcceptedOnlyForAKnownPluginAndItsDropFillsTheSlot)
{
    EffectsHost chain;
    auto slot = chain.getSlot (0);
    EffectPanel panel (slot);
    panel.setSize (100, 250);

    const auto compressor = fervor::test::builtInDescription (*shared, compressorId);
    // Confirms that the lookup found the compressor; otherwise the drag below would carry some
    // other identifier and the refusals would prove little.
    ASSERT_EQ (compressor.uniqueId, compressorId);
    const auto known = dragOf (compressor.createIdentifierString());

    EXPECT_TRUE (panel.isInterestedInDragSource (known));
    EXPECT_FALSE (panel.isInterestedInDragSource (dragOf ("VST3-Nowhere-1a2b-0")));
    EXPECT_FALSE (panel.isInterestedInDragSource (dragOf ({})));
    EXPECT_FALSE (panel.isDragActive());

    // While an accepted drag hovers, the panel is outlined in the accent colour.
    const auto idle = fervor::test::render (panel);
    panel.itemDragEnter (known);
    EXPECT_TRUE (panel.isDragActive());
    const auto hovered = fervor::test::render (panel);
    // The sampled point lies on the left edge at half the panel's height, where the outline
    // passes.
    EXPECT_NE (hovered.getPixelAt (1, 125), idle.getPixelAt (1, 125));
    panel.itemDragExit (known);
    EXPECT_FALSE (panel.isDragActive());

    // A drop of something that left the list does nothing but end the hover.
    panel.itemDragEnter (known);
    // The drop carries a different identifier from the drag that entered, so acceptance on entry
    // is not enough: the description has to be looked up again at the drop.
    panel.itemDropped (dragOf ("VST3-Nowhere-1a2b-0"));
    EXPECT_FALSE (panel.isDragActive());
    // Lets any load the drop might have started finish its messages first; checking the processor
    // straight away could pass merely because the load was still pending.
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    EXPECT_EQ (slot->getProcessor(), nullptr);

    // Dropped without a preceding itemDragEnter, so filling the slot does not depend on the hover
    // state.
    panel.itemDropped (known);
    ASSERT_TRUE (pumpUntil ([&] { return slot->getProcessor() != nullptr; }));
    EXPECT_EQ (slot->getProcessor()->getName(), "Compressor");
    EXPECT_EQ (slot->getChosenDescription().uniqueId, compressorId);
}

TEST_F (RackViewTest, ARebindMovesEverythingOnThePanelToTheNewSlot)
{
    EffectsHost chain;
    auto first = chain.getSlot (0);
    auto second = chain.getSlot (1);
    EffectPanel panel (first);
    panel.setSize (100, 250);
    second->setProcessor (std::make_unique<InvertingEffect>());

    // The slot was filled while the panel was still bound to the first one, and no messages run
    // before the checks below. The rebind must therefore read the new slot's present contents
    // itself and not wait for a change notice.
    panel.setSlot (second);
    EXPECT_EQ (panel.getSlot(), second.get());
    EXPECT_EQ (panel.getSelector().getSlot(), second.get());
    // Compares addresses: the button must control the new slot's own parameter object, not one
    // that happens to hold the same value.
    EXPECT_EQ (panel.getEnableButton().getOrCreateParam(), &second->getEffect().getEnabledParam());
    EXPECT_EQ (panel.getPad().getXParam(), second->getParam (0));
    EXPECT_EQ (panel.getPad().getYParam(), second->getParam (1));
    for (int k = 0; k < panel.getNumSliders(); ++k)
        EXPECT_EQ (panel.getSlider (k)->getParam(), second->getParam (k));
    EXPECT_TRUE (panel.getViewButton().isEnabled());
    EXPECT_EQ (panel.getSelector().getDisplayedName(), "Inverter");

    // The pad now plays the new slot's macros.
    panel.setSize (150, 150);
    auto& pad = panel.getPad();
    // The pad's top right corner is the maximum of both axes, because y grows upwards in value but
    // downwards in pixels. One press there should take both macros to 1.
    pad.mouseDown (fervor::test::mouseEventAt (pad, { (float) pad.getWidth(), 0.0f }));
    pad.mouseUp (fervor::test::mouseEventAt (pad, { (float) pad.getWidth(), 0.0f }));
    EXPECT_FLOAT_EQ (second->getParam (0)->getNormalisedValue(), 1.0f);
    EXPECT_FLOAT_EQ (second->getParam (1)->getNormalisedValue(), 1.0f);
}

TEST_F (RackViewTest, TheEffectMenuSortsForEverySelectorAndChoosesFromTheList)
{
    EffectsHost chain;
    auto slot = chain.getSlot (0);
    EffectSelector selector (slot);

    // Collects one level of a menu; nested entries are reached through an item's subMenu. The
    // items are copies, submenus included, so they stay valid after the temporary menu they came
    // from is destroyed.
    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem());
        return items;
    };

    // By manufacturer: one submenu per maker; the manage command and "Sort By" follow.
    auto items = itemsOf (selector.buildEffectMenu());
    ASSERT_GE (items.size(), 3u);
    const auto& sortBy = items.back();
    EXPECT_EQ (sortBy.text, "Sort By");
    ASSERT_NE (sortBy.subMenu, nullptr);
    juce::StringArray ticked;
    for (const auto& item : itemsOf (*sortBy.subMenu))
        if (item.isTicked)
            ticked.add (item.text);
    EXPECT_EQ (ticked, juce::StringArray ("Manufacturer"));
    EXPECT_TRUE (std::any_of (items.begin(), items.end(), [] (const auto& i) { return i.itemID == MySharedData::managePluginsCommand; }));

    // The handler is static and gets just the slot and the chosen id. Id 1002 changes the sort
    // order, while 0, which JUCE returns for a dismissed menu, and the manage command must leave
    // the slot empty.
    EffectSelector::handleMenuResult (*slot, 1002);
    EXPECT_EQ (EffectSelector::sortMethod, (int) juce::KnownPluginList::sortByCategory);
    EffectSelector::handleMenuResult (*slot, 0);
    EffectSelector::handleMenuResult (*slot, MySharedData::managePluginsCommand);
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    EXPECT_EQ (slot->getProcessor(), nullptr);

    // A second selector, on another slot, builds its menu by category although the choice was made
    // through the first slot: the sort order belongs to the class, not to one selector.
    EffectSelector other (chain.getSlot (1));
    const auto categoryItems = itemsOf (other.buildEffectMenu());
    EXPECT_TRUE (std::any_of (categoryItems.begin(), categoryItems.end(), [] (const auto& i) { return i.text == "Native" && i.subMenu != nullptr; }));

    // A plug-in entry's id is the list index past the framework's base.
    const auto effects = shared->getEffectPluginList();
    // The index counts in the shared list's own order, not in the order the menu shows, which is
    // sorted by category at this point. An effect at list index 3 has the id firstPluginMenuId +
    // 3. If the compressor were absent, the index would equal the list's size and the wait below
    // would fail.
    const auto index = (int) (std::find_if (effects.begin(), effects.end(), [] (const auto& d) { return d.uniqueId == compressorId; }) - effects.begin());
    EffectSelector::handleMenuResult (*slot, EffectSelector::firstPluginMenuId + index);
    ASSERT_TRUE (pumpUntil ([&] { return selector.getDisplayedName() == "Compressor"; }));
}

namespace
{
// The hook is given a plain function, which cannot capture anything, so the recorded texts live at
// namespace scope. They persist between tests, which is why the test clears them before use.
juce::StringArray shownMessages;
void recordMessage (const juce::String& text) { shownMessages.add (text); }
} // namespace

TEST_F (RackViewTest, AFullChainRefusesAnotherInsertWithAMessage)
{
    // Kept so that the last line can put it back. The checks in between are EXPECTs, which do not
    // leave the function, so a failed one still reaches the restore.
    auto* originalMaker = messageWindowMaker.get();
    messageWindowMaker.install (recordMessage);
    shownMessages.clear();

    EffectsHost chain;
    // Asking for a slot beyond those a new chain has creates it, so this loop both grows the chain
    // to its limit and fills it.
    for (int i = 0; i < EffectsHost::maxSlots; ++i)
        chain.getSlot (i)->setProcessor (std::make_unique<InvertingEffect>());

    const auto gain = fervor::test::builtInDescription (*shared, 40);
    EXPECT_FALSE (chain.insertEffect (std::make_unique<juce::PluginDescription> (gain)));
    EXPECT_EQ (shownMessages, juce::StringArray (EffectsHost::chainFullMessage));

    // A freed slot takes the next insert without a word.
    chain.getSlot (5)->clearEffect();
    EXPECT_TRUE (chain.insertEffect (std::make_unique<juce::PluginDescription> (gain)));
    // The count is still 1, from the refused insert: the successful one added no message.
    EXPECT_EQ (shownMessages.size(), 1);

    messageWindowMaker.install (originalMaker);
}

TEST_F (RackViewTest, ScreenshotOfARackWithFourEffects)
{
    EffectsHost chain;
    EffectsRack rack (chain);
    rack.setSize (400, 250);   // panels of 100 x 250: the list arrangement
    rack.addToDesktop (0);
    rack.setVisible (true);
    // Taken before any effect is loaded; the brightness and name checks below measure change
    // against this picture.
    const auto emptyShot = rack.createComponentSnapshot (rack.getLocalBounds());

    const int ids[] = { 37, 4, 10, 40 };
    const char* names[] = { "Compressor", "Delay", "Reverb", "Gain" };
    for (int i = 0; i < 4; ++i)
        chain.getSlot (i)->setDescription (fervor::test::builtInDescription (*shared, ids[i]), true);

    // A panel counts as ready when it shows the expected name and its view button is enabled. All
    // four have to be ready in the same poll, and the limit is raised because four effects load
    // here.
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (int i = 0; i < 4; ++i)
            if (rack.getPanel (i).getSelector().getDisplayedName() != names[i] || ! rack.getPanel (i).getViewButton().isEnabled())
                return false;
        return true;
    }, 20000));

    const auto shot = rack.createComponentSnapshot (rack.getLocalBounds());
    fervor::test::savePng (shot, "rack-four-effects");

    for (int i = 0; i < 4; ++i)
    {
        auto& panel = rack.getPanel (i);
        const auto x = panel.getX() + 4;

        // Each panel's background is brighter now: an empty slot's is drawn at half brightness, a
        // held effect's at full (or three quarters while it is off, as a new reverb is)...
        EXPECT_GT (brightnessAt (shot, x, 200), 1.3f * brightnessAt (emptyShot, x, 200)) << names[i];

        // ...and its selector shows a different name than the empty one did.
        const auto area = panel.getSelector().getBounds().translated (panel.getX(), 0);
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int px = area.getX(); px < area.getRight(); ++px)
                changed += shot.getPixelAt (px, y) != emptyShot.getPixelAt (px, y) ? 1 : 0;
        // Requiring more than 20 changed pixels keeps a few stray ones from passing as a new name.
        EXPECT_GT (changed, 20) << names[i];
    }

    // The four panels differ from one another (each shows its own effect).
    for (int i = 1; i < 4; ++i)
    {
        const auto a = shot.getClippedImage (rack.getPanel (0).getSelector().getBounds().translated (rack.getPanel (0).getX(), 0));
        const auto b = shot.getClippedImage (rack.getPanel (i).getSelector().getBounds().translated (rack.getPanel (i).getX(), 0));
        EXPECT_FALSE (fervor::test::sameImages (a, b)) << names[i];
    }
}

TEST_F (RackViewTest, ThePadPlaysTwoParametersClampedToItsAreaAndDrawsThePuckWhereTheyAre)
{
    // Declared before the pad, which is given their addresses, so they are destroyed after it.
    MidiParam x ("x", juce::NormalisableRange<float> (0.0f, 1.0f));
    MidiParam y ("y", juce::NormalisableRange<float> (0.0f, 1.0f));
    XY_EffectPad pad (&x, &y);
    pad.setSize (100, 100);

    struct Move { juce::Point<float> at; float x, y; };
    // The expected values are x / 100 and 1 - y / 100, clamped to 0..1. The point (30, 70) gives
    // 0.3 and 0.3; (150, -20) lies beyond the top right and gives 1 and 1; (-10, 130) lies beyond
    // the bottom left and gives 0 and 0.
    const Move moves[] = { { { 30.0f, 70.0f }, 0.3f, 0.3f },
                           { { 150.0f, -20.0f }, 1.0f, 1.0f },
                           { { -10.0f, 130.0f }, 0.0f, 0.0f } };

    for (const auto& m : moves)
    {
        pad.mouseDown (fervor::test::mouseEventAt (pad, m.at));
        // A press opens a gesture on both parameters and the release closes both, with the drag to
        // the centre falling inside it.
        EXPECT_TRUE (x.isInGesture() && y.isInGesture());
        EXPECT_NEAR (x.getNormalisedValue(), m.x, 1e-6f);
        EXPECT_NEAR (y.getNormalisedValue(), m.y, 1e-6f);
        pad.mouseDrag (fervor::test::mouseEventAt (pad, { 50.0f, 50.0f }));
        EXPECT_NEAR (x.getNormalisedValue(), 0.5f, 1e-6f);
        pad.mouseUp (fervor::test::mouseEventAt (pad, { 50.0f, 50.0f }));
        EXPECT_FALSE (x.isInGesture() || y.isInGesture());
    }

    // The glow is centred on the puck.
    auto renderAt = [&] (float vx, float vy)
    {
        x.setNormalisedValue (vx, false, 0.0);
        y.setNormalisedValue (vy, false, 0.0);
        return fervor::test::render (pad);
    };

    const auto lowLeft = renderAt (0.3f, 0.3f);     // puck at (30, 70)
    const auto highRight = renderAt (0.7f, 0.7f);   // puck at (70, 30)
    // Both pictures are sampled at the same two points with the expectation reversed. An evenly
    // lit pad fails both checks, and a glow that stays in one place fails at least one.
    EXPECT_GT (brightnessAt (lowLeft, 30, 70), brightnessAt (lowLeft, 70, 30));
    EXPECT_GT (brightnessAt (highRight, 70, 30), brightnessAt (highRight, 30, 70));
}

namespace
{
// Replaces the real preset browser through the hook. Its component name is what the test later
// finds inside the opened panel, proving that the hook supplied the content.
juce::Component* makeBrowserStandIn (InternalPlugin&)
{
    auto* c = new juce::Component ("browser stand-in");
    c->setSize (200, 100);
    return c;
}

// Searches the desktop's top-level components for a Screen whose content is a SettingsWindow and
// returns the first, or null if there is none. The pointer does not own the panel and is dead once
// the panel closes, so callers search again when they wait for it to go.
SettingsWindow* findPresetPanel()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* screen = dynamic_cast<Screen*> (desktop.getComponent (i)))
            if (auto* panel = dynamic_cast<SettingsWindow*> (screen->getContent()))
                return panel;

    return nullptr;
}
} // namespace

TEST_F (RackViewTest, ThePresetsButtonOpensTheEffectsPresetBrowser)
{
    auto* originalMaker = FramePanels::presetBrowser.get();
    FramePanels::presetBrowser.install (makeBrowserStandIn);

    EffectsHost chain;
    auto slot = chain.getSlot (0);
    EffectPanel panel (slot);
    panel.setSize (100, 250);
    slot->setProcessor (std::make_unique<InvertingEffect>());
    ASSERT_TRUE (pumpUntil ([&] { return panel.getPresetsButton().isEnabled(); }));

    panel.getPresetsButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return findPresetPanel() != nullptr; }));
    auto* presets = findPresetPanel();
    EXPECT_EQ (presets->getTitle(), "Inverter Presets");
    EXPECT_EQ (presets->getOwner(), slot->getProcessor());
    EXPECT_EQ (presets->getContent()->getName(), "browser stand-in");

    // The panel goes with the effect.
    slot->clearEffect();
    // Searches afresh on each poll; the presets pointer from above must not be used once the
    // effect is cleared.
    EXPECT_TRUE (pumpUntil ([&] { return findPresetPanel() == nullptr; }));

    FramePanels::presetBrowser.install (originalMaker);
}

namespace
{
/** A window holding a drag source that carries a plug-in identifier and a rack panel. */
struct DragScene : juce::Component, juce::DragAndDropContainer
{
    struct Source : juce::Component
    {
        void mouseDrag (const juce::MouseEvent&) override
        {
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
                if (! container->isDragAndDropActive())
                    container->startDragging (identifier, this);
        }

        juce::String identifier;
    };

    explicit DragScene (PluginReferencer::Ptr slot) : panel (std::move (slot))
    {
        addAndMakeVisible (source);
        addAndMakeVisible (panel);
        source.setBounds (0, 0, 50, 50);
        // The gap between the source, which ends at x 50, and the panel, which starts at 100,
        // means the pointer has to leave one before it reaches the other. Scene point (150, 125)
        // is the panel's centre.
        panel.setBounds (100, 0, 100, 250);
        setSize (200, 250);
    }

    /** One mouse event as the windowing system reports it, with or without the left button. */
    void send (juce::Point<float> at, bool buttonDown)
    {
        // This is a reference to JUCE's global modifier state, so the button stays up or down
        // after the call, for later events and for code that asks for the current modifiers.
        auto& mods = juce::ModifierKeys::currentModifiers;
        mods = buttonDown ? mods.withFlags (juce::ModifierKeys::leftButtonModifier) : mods.withoutMouseButtons();
        // Needs a peer, so the scene must be on the desktop first. Each event is stamped 40 ms
        // after the one before, which keeps the times increasing however fast the test runs.
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     eventTime += 40);
    }

    Source source;
    EffectPanel panel;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (RackViewTest, APluginDraggedOntoAPanelThroughTheWindowingSystemFillsItsSlot)
{
    EffectsHost chain;
    auto slot = chain.getSlot (0);
    DragScene scene (slot);
    scene.source.identifier = fervor::test::builtInDescription (*shared, compressorId).createIdentifierString();

    scene.setTopLeftPosition (200, 200);
    scene.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    scene.setVisible (true);
    if (scene.getPeer() == nullptr)
        GTEST_SKIP() << "no display";

    scene.send ({ 25.0f, 25.0f }, true);
    // With the button still down, this move of 10 pixels right and 5 down reaches the source as a
    // mouse drag, which starts the drag and drop.
    scene.send ({ 35.0f, 30.0f }, true);
    ASSERT_TRUE (scene.isDragAndDropActive());

    scene.send ({ 150.0f, 125.0f }, true);
    // Each poll sends another move over the panel as well as letting messages run, so the hover is
    // not left to depend on a single event.
    ASSERT_TRUE (pumpUntil ([&] { scene.send ({ 151.0f, 125.0f }, true); return scene.panel.isDragActive(); }));

    // Letting go at the same point is the drop; the panel was hovered there, so it receives the
    // identifier and loads the effect.
    scene.send ({ 151.0f, 125.0f }, false);
    ASSERT_TRUE (pumpUntil ([&] { return slot->getProcessor() != nullptr; }));
    EXPECT_EQ (slot->getProcessor()->getName(), "Compressor");
    EXPECT_FALSE (scene.panel.isDragActive());

    // The modifier state is shared by the whole process; a button left marked as down would be
    // seen by the tests that follow.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}
