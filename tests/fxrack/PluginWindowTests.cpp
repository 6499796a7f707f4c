/*
 * Covers the floating editor windows and their link to the processors they show. Windows sit in
 * one static list and are looked up by owner, so asking twice for a processor gives the same
 * window. The tests open windows, then close, swap or destroy the owner and see which entries
 * remain. A window must go before its processor does, whether that processor stands alone, sits in
 * a slot or is a hosted plug-in. Most checks follow the call directly; those that set a
 * description or reset a slot pump the message loop first.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "fxrack/views/PluginWindow.h"

using fervor::test::InvertingEffect;
using fervor::test::pumpUntil;

namespace
{
/** A processor without an editor of its own. */
class NoEditorEffect : public InvertingEffect
{
public:
    const juce::String getName() const override { return "Plain"; }
    // Makes the window fall back on JUCE's generic editor, while the name above still turns up as
    // the window's title.
    bool hasEditor() const override { return false; }
};

class PluginWindowTest : public ::testing::Test
{
protected:
    void SetUp() override    { shared = getSharedData(); }
    // The list of windows is static, so one left open would be counted by the next test.
    void TearDown() override { PluginWindow::closeAllWindows(); }

    // Compares addresses, so two processors of the same class and name are still told apart.
    static int windowsOf (juce::AudioProcessor& p)
    {
        const auto& all = PluginWindow::getActiveWindows();
        return (int) std::count_if (all.begin(), all.end(), [&] (auto* w) { return w->getOwner() == &p; });
    }

    std::shared_ptr<MySharedData> shared;
};
} // namespace

TEST_F (PluginWindowTest, OneWindowPerProcessorAndANewEditorAfterTheCloseButton)
{
    InvertingEffect effect;

    auto& first = PluginWindow::getWindowFor (effect);
    auto& again = PluginWindow::getWindowFor (effect);
    // Equal addresses, together with a list of one, show that the second request made nothing new.
    EXPECT_EQ (&first, &again);
    EXPECT_EQ (PluginWindow::getActiveWindows().size(), 1);
    EXPECT_TRUE (first.isOnDesktop());
    EXPECT_TRUE (first.isAlwaysOnTop());
    EXPECT_EQ (first.getTitleBarHeight(), PluginWindow::titleBarHeight);
    EXPECT_EQ (first.getName(), "Inverter");

    auto* editor = effect.getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (first.getContentComponent(), editor);

    // The close button deletes the window, its editor and the processor's record of it.
    juce::Component::SafePointer<juce::Component> editorAlive (editor);
    // first and again name the same window, and both references are dead after this call. The
    // checks below go through the list and the processor instead.
    first.closeButtonPressed();
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());
    EXPECT_EQ (editorAlive.getComponent(), nullptr);
    EXPECT_EQ (effect.getActiveEditor(), nullptr);

    auto& next = PluginWindow::getWindowFor (effect);
    EXPECT_NE (effect.getActiveEditor(), nullptr);
    EXPECT_EQ (next.getContentComponent(), effect.getActiveEditor());
}

TEST_F (PluginWindowTest, ClosingForOneProcessorLeavesTheOthersAndAProcessorWithoutEditorGetsTheGenericOne)
{
    // Two processors of one class: closing by owner must pick the window of b and leave that of a,
    // though both have the same title.
    InvertingEffect a, b;
    NoEditorEffect plain;

    PluginWindow::closeWindowsFor (&a);   // nothing open: nothing happens
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());

    PluginWindow::getWindowFor (a);
    PluginWindow::getWindowFor (b);
    auto& generic = PluginWindow::getWindowFor (plain);

    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.getContentComponent()), nullptr);
    EXPECT_EQ (generic.getName(), "Plain");
    EXPECT_EQ (generic.getContentComponent()->getName(), "Plain");

    PluginWindow::closeWindowsFor (&b);
    // The count per owner shows which window went. The size of the list alone would not.
    EXPECT_EQ (windowsOf (a), 1);
    EXPECT_EQ (windowsOf (b), 0);
    EXPECT_EQ (windowsOf (plain), 1);
    EXPECT_EQ (b.getActiveEditor(), nullptr);

    PluginWindow::closeAllWindows();
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());
    EXPECT_EQ (a.getActiveEditor(), nullptr);
}

TEST_F (PluginWindowTest, ASlotClosesItsEffectsWindowBeforeSwappingOrReleasingIt)
{
    EffectsHost chain;
    auto slot = chain.getSlot (0);

    slot->setProcessor (std::make_unique<InvertingEffect>());
    // Good only until the swap below, which disposes of this effect. That is why the check after
    // the swap looks at the whole list and not at windowsOf (*held).
    auto* held = slot->getProcessor();
    ASSERT_NE (held, nullptr);
    PluginWindow::getWindowFor (*held);
    ASSERT_EQ (windowsOf (*held), 1);

    // A swap: the old effect's window goes with it.
    slot->setProcessor (std::make_unique<InvertingEffect>());
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());

    // Clearing the slot.
    PluginWindow::getWindowFor (*slot->getProcessor());
    // Works at once, with no pumping before the checks, unlike reset() in the last test, which is
    // awaited.
    slot->clearEffect();
    EXPECT_EQ (slot->getProcessor(), nullptr);
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());

    // The chain (and its slots) going.
    slot->setProcessor (std::make_unique<InvertingEffect>());
    PluginWindow::getWindowFor (*slot->getProcessor());
    // Gives up the test's own handle to the slot. The chain still holds the slot and its effect,
    // so the window stays open and is one of the two counted below.
    slot = nullptr;
    {
        auto gone = std::make_unique<EffectsHost>();
        gone->getSlot (0)->setProcessor (std::make_unique<InvertingEffect>());
        PluginWindow::getWindowFor (*gone->getEffectProcessor (0));
        EXPECT_EQ (PluginWindow::getActiveWindows().size(), 2);
    }
    // The one left belongs to the first chain: destroying a chain closes its own effects' windows
    // and no others.
    EXPECT_EQ (PluginWindow::getActiveWindows().size(), 1);
}

TEST_F (PluginWindowTest, TheTopLevelProcessorClosesEveryWindowAndAnyProcessorItsOwn)
{
    InvertingEffect other;
    PluginWindow::getWindowFor (other);

    {
        // A processor deleted while its window is open takes the window with it.
        InvertingEffect shortLived;
        PluginWindow::getWindowFor (shortLived);
        EXPECT_EQ (PluginWindow::getActiveWindows().size(), 2);
    }
    // An ordinary processor takes just its own window along, so the one for other is still open.
    EXPECT_EQ (PluginWindow::getActiveWindows().size(), 1);

    {
        InvertingEffect top;
        // This is what gives the processor an effects chain, which EffectsHost::of() then finds.
        // It also marks the difference from shortLived above, whose end left other windows alone.
        top.setUpTopLevel();
        ASSERT_NE (EffectsHost::of (top), nullptr);
        auto slot = EffectsHost::of (top)->getSlot (0);
        slot->setProcessor (std::make_unique<InvertingEffect>());
        PluginWindow::getWindowFor (*slot->getProcessor());
        EXPECT_EQ (PluginWindow::getActiveWindows().size(), 2);
    }

    // The window of other has closed too, although its processor is still alive and has nothing to
    // do with top. The end of a top-level processor clears the whole list.
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());
    EXPECT_EQ (other.getActiveEditor(), nullptr);
}

TEST_F (PluginWindowTest, AHostedPluginShowsTheGenericEditorAndItsWindowClosesBeforeTheSlotLetsItGo)
{
    const auto fixture = fervor::test::scanFixturePlugin (*shared);
    ASSERT_EQ (fixture.name, "FxrackFixture");

    EffectsHost chain;
    auto slot = chain.getSlot (0);
    // Reads the slot afresh on each poll, because the processor changes during the test and is
    // null while nothing is loaded.
    auto holds = [&] (const juce::String& name)
    {
        auto* p = slot->getProcessor();
        return p != nullptr && p->getName() == name;
    };

    slot->setDescription (fixture, true);
    ASSERT_TRUE (pumpUntil ([&] { return holds ("FxrackFixture"); }, 10000));

    // The fixture has no editor of its own.
    auto& window = PluginWindow::getWindowFor (*slot->getProcessor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window.getContentComponent()), nullptr);
    EXPECT_EQ (window.getName(), "FxrackFixture");

    // Swapped for a built-in effect: the plug-in's window goes first.
    slot->setDescription (fervor::test::builtInDescription (*shared, 40), true);
    ASSERT_TRUE (pumpUntil ([&] { return holds ("Gain"); }, 10000));
    // Checked as soon as the new effect is seen, with no more pumping, so the window must have
    // closed by the time the swap is done.
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());

    // Back to the plug-in, then cleared.
    slot->setDescription (fixture, true);
    ASSERT_TRUE (pumpUntil ([&] { return holds ("FxrackFixture"); }, 10000));
    PluginWindow::getWindowFor (*slot->getProcessor());
    // Carried out through the message loop, so the slot is polled until it is empty. The window
    // has to be gone by then as well.
    slot->reset();
    ASSERT_TRUE (pumpUntil ([&] { return slot->getProcessor() == nullptr; }));
    EXPECT_TRUE (PluginWindow::getActiveWindows().isEmpty());
}
