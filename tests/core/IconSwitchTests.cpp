/*
 * Checks that the on/off switches of a processor and of an effect slot carry the outlines found in
 * the default style sheet, at index 0 for enabled and index 2 for live. All tests compare against
 * the path that lookAndFeelPath reads from the sheet. The last one builds the slot on a worker
 * thread, where the icons arrive later through the message loop.
 */
#include "InternalPluginTestProcessor.h"

#include "core/MySharedData.h"
#include "fxrack/PluginEffect.h"
#include "gui_kit/StyleSheet.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using fervor::test::InternalPluginTestProcessor;
using fervor::test::pumpUntil;

namespace
{
/** Reaches the processor's own switches, which are not in its parameter array. */
struct SwitchProbe : public InternalPluginTestProcessor
{
    MidiParam& enabled() { return enabledParam; }
    MidiParam& live()    { return liveParam; }
};

const juce::Path& lookAndFeelPath (int index)
{
    auto* sheet = StyleSheet::getDefault();
    jassert (sheet != nullptr);
    return static_cast<const StyleSheet*> (sheet)->getIcon (index).getPath();
}

void expectOutlineOnly (const ParameterValueObject& vo, int iconIndex)
{
    // Two empty paths would compare equal, so a missing icon is ruled out separately from the
    // comparison with the sheet.
    EXPECT_FALSE (vo.getOffIcon().path.isEmpty());
    EXPECT_GT (vo.getOffIcon().path.getLength(), 0.0f);
    EXPECT_EQ (vo.getOffIcon().path, lookAndFeelPath (iconIndex));
    EXPECT_TRUE (vo.getOnIcon().path.isEmpty());

    // Only the outline is taken: the button colours it from the parameter.
    EXPECT_EQ (vo.getOffIcon().fill.colour, juce::Colours::black);
    EXPECT_EQ (vo.getOffIcon().strokeFill.colour, juce::Colours::black);
}
} // namespace

TEST (IconSwitches, ProcessorSwitchesCarryTheDialAndTheLightningBolt)
{
    SwitchProbe p;
    expectOutlineOnly (*p.enabled().getValueObject(), 0);
    expectOutlineOnly (*p.live().getValueObject(), 2);

    // The "Enabled" alias in the parameter array shows the same icon.
    auto* alias = dynamic_cast<MidiParam*> (p.getParameters()[InternalPluginTestProcessor::enabledIndex]);
    // The cast gives null if the parameter at this index has another type, and the next check
    // dereferences it.
    ASSERT_NE (alias, nullptr);
    EXPECT_EQ (alias->getValueObject()->getOffIcon().path, lookAndFeelPath (0));
}

TEST (IconSwitches, EffectSlotSwitchesCarryTheDialAndTheLightningBolt)
{
    PluginEffect::Ptr slot = new PluginEffect (nullptr);
    expectOutlineOnly (*slot->getEnabledParam().getValueObject(), 0);
    expectOutlineOnly (*slot->getLiveParam().getValueObject(), 2);
}

TEST (IconSwitches, EffectSlotMadeOnAnotherThreadGetsItsIconsFromTheMessageThread)
{
    // Done before the worker starts, so the sheet exists by the time the slot is built.
    MySharedData::ensureStyleSheet();
    PluginEffect::Ptr slot;

    std::thread worker ([&] { slot = new PluginEffect (nullptr); });
    // The worker writes slot without a lock; the join orders that write before the reads below.
    worker.join();
    ASSERT_NE (slot, nullptr);

    // Right after the join the icons may still be empty, so messages are pumped for up to 2000 ms
    // until both have a path.
    ASSERT_TRUE (pumpUntil ([&]
    {
        return ! slot->getEnabledParam().getValueObject()->getOffIcon().path.isEmpty()
            && ! slot->getLiveParam().getValueObject()->getOffIcon().path.isEmpty();
    }, 2000));

    expectOutlineOnly (*slot->getEnabledParam().getValueObject(), 0);
    expectOutlineOnly (*slot->getLiveParam().getValueObject(), 2);
}
