/*
 * Drives a whole effects chain the way its owner does: fill slots, prepare, process blocks, then
 * save or load its state. Signal tests feed a constant 1.0 through an effect that inverts it, so
 * each output sample directly shows the wet and dry balance, and clicks show as large steps
 * between samples. Other tests cover slot growth, parameter addressing, MIDI, saved trees and
 * change messages. Effects made from a description arrive through the message queue, so those
 * tests pump messages until the slot is filled before they look at it.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "fxrack/EffectsReferencer.h"

using fervor::test::InvertingEffect;

namespace
{
constexpr double rate = 44100.0;
constexpr int rampSamples = 2205; // 50 ms at 44100 Hz

/** A chain at 44100 Hz whose first slot holds an inverting effect, settled past the slot's own
    1000-sample fade-in. */
struct ChainWithInverter
{
    // The order matters: the rate is set before the chain is prepared, and the effect is in its
    // slot by then. The final 2048 samples are 32 blocks, well past the 1000-sample fade-in, so
    // tests start from a steady -1.
    ChainWithInverter()
    {
        shared->setDeviceSetupRateAndBlockSize (rate, 64);
        auto slot = chain.getSlot (0);
        auto owned = std::make_unique<InvertingEffect>();
        // Taken before the move, as the slot owns the effect afterwards. The pointer is good only
        // while the slot keeps that effect.
        effect = owned.get();
        slot->setProcessor (std::move (owned));
        chain.prepare (rate, 64);
        fervor::test::runDc (chain, 2048);
    }

    // Declared before the chain, so it is created first and destroyed last.
    std::shared_ptr<MySharedData> shared = getSharedData();
    EffectsHost chain;
    InvertingEffect* effect = nullptr;
};

// Three events within one 64-sample block. They are added out of time order, and the MidiBuffer
// sorts them to positions 3, 10 and 40.
juce::MidiBuffer someNotes()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 40);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    return midi;
}

int countEvents (const juce::MidiBuffer& midi)
{
    int n = 0;
    for (const auto metadata : midi)
    {
        juce::ignoreUnused (metadata);
        ++n;
    }
    return n;
}
} // namespace

// Chain numbers run on across the process, so only the difference between two chains made in a row
// is checked, not the numbers themselves.
TEST (EffectsHost, NewChainsAreNumberedAndHoldOneSlotWithNamedMacros)
{
    auto first = std::make_unique<EffectsHost>();
    EffectsHost second;

    const auto number = first->getName().fromLastOccurrenceOf (" ", false, false).getIntValue();
    EXPECT_TRUE (first->getName().startsWith ("Effect Host "));
    EXPECT_EQ (second.getName(), "Effect Host " + juce::String (number + 1));
    EXPECT_EQ (second.getNumSlots(), 1);

    // Asking for a slot creates it and those before it: index 2 takes the chain from one slot to
    // three. Indexes count from 0, while the macro ids and names count from 1, hence "FX3." here.
    auto third = second.getSlot (2);
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (second.getNumSlots(), 3);

    for (int i = 0; i < 10; ++i)
    {
        auto* macro = third->getParam (i);
        ASSERT_NE (macro, nullptr);
        EXPECT_EQ (macro->getParameterID(), "FX3." + juce::String (i));
        EXPECT_EQ (macro->getName (100), "Param 3." + juce::String (i));
    }

    // Index 12 is refused, as a chain holds at most 12 slots, 0 to 11.
    EXPECT_EQ (second.getSlot (12), nullptr);
    EXPECT_EQ (second.getSlot (-1), nullptr);
    EXPECT_EQ (second.getMixParam().getName (100), "Master FX Mix");
    EXPECT_FLOAT_EQ (second.getMixParam().getPlainValue(), 100.0f);
    EXPECT_FLOAT_EQ (second.getEnableParam().getPlainValue(), 1.0f);
}

// An address is 2000 + 50 * slot + parameter index, so slot 1, parameter 3 is 2053.
TEST (EffectsHost, SlotParametersAreAddressedBySlotAndIndex)
{
    ChainWithInverter fx;
    fx.chain.getSlot (1);

    EXPECT_EQ (fx.chain.getParam (2000 + 0), fx.chain.getSlot (0)->getEffect().getParam (0));
    EXPECT_EQ (fx.chain.getParamName (2000 + 0), "Depth");
    // Slot 1 exists but is empty, and a name lookup there returns this placeholder text. Slot 7,
    // on the next line, was never created and yields null.
    EXPECT_EQ (fx.chain.getParamName (2000 + 50 * 1 + 3), "hmmm");
    EXPECT_EQ (fx.chain.getParam (2000 + 50 * 7), nullptr);
    EXPECT_EQ (fx.chain.getEffectProcessor (0), fx.effect);
    EXPECT_EQ (fx.chain.getEffectProcessor (1), nullptr);
    EXPECT_EQ (fx.chain.getEffectProcessor (9), nullptr);
}

TEST (EffectsHost, MixSettlesAtTheRequestedBlendOfWetAndDry)
{
    ChainWithInverter fx;

    // Fully wet: the inverted signal.
    EXPECT_NEAR (fervor::test::runDc (fx.chain, 64).back(), -1.0f, 1.0e-5f);

    // 50 %: half the inverted signal plus half the dry copy cancel out.
    fx.chain.getMixParam().setPlainValue (50.0f);
    const auto settled = fervor::test::runDc (fx.chain, 4096);
    EXPECT_NEAR (settled.back(), 0.0f, 1.0e-5f);
    // A glide from -1 to 0 over the 2205-sample ramp moves 1/2205 per sample; the limit is twice
    // that, and a jump would far exceed it.
    EXPECT_LT (fervor::test::largestStep (settled), 2.0f / (float) rampSamples);
}

TEST (EffectsHost, SwitchingOffFadesToDryOverFiftyMillisecondsThenStopsTheSlots)
{
    ChainWithInverter fx;

    fx.chain.getEnableParam().setPlainValue (0.0f);
    const auto out = fervor::test::runDc (fx.chain, 4096);

    // (1 - 2g) for a wet gain g ramping 1 -> 0: from -1 up to +1 without a click.
    EXPECT_LT (fervor::test::largestStep (out), 1.1f * 2.0f / (float) rampSamples);

    // Index of the first sample that is practically dry. If the fade never gets there the index is
    // 4096, which fails the check below; the tolerance is one block.
    const auto reached = std::find_if (out.begin(), out.end(), [] (float v) { return v > 0.9999f; }) - out.begin();
    EXPECT_NEAR ((double) reached, (double) rampSamples, 64.0);
    EXPECT_NEAR (out.back(), 1.0f, 1.0e-6f);

    // Read once the fade is over, so a further block must leave the count unchanged. The MIDI of
    // that block must still come out, although no slot runs.
    const auto blocksBefore = fx.effect->blocks.load();
    auto midi = someNotes();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    fx.chain.process (buffer, midi);
    EXPECT_EQ (fx.effect->blocks.load(), blocksBefore);
    EXPECT_EQ (countEvents (midi), 3);

    // Back on: the effect runs again and the wet signal ramps back in, just as smoothly.
    fx.chain.getEnableParam().setPlainValue (1.0f);
    const auto back = fervor::test::runDc (fx.chain, 4096);
    EXPECT_GT (fx.effect->blocks.load(), blocksBefore);
    EXPECT_LT (fervor::test::largestStep (back), 1.1f * 2.0f / (float) rampSamples);
    EXPECT_NEAR (back.back(), -1.0f, 1.0e-5f);
}

TEST (EffectsHost, MidiLeavesTheChainOnceWhateverTheSlotsHold)
{
    auto shared = getSharedData();
    shared->setDeviceSetupRateAndBlockSize (rate, 64);

    struct Case
    {
        const char* name;
        int effects;
    };

    for (const auto& c : { Case { "every slot empty", 0 }, Case { "one effect", 1 }, Case { "two pass-through effects", 2 } })
    {
        SCOPED_TRACE (c.name);
        EffectsHost chain;
        chain.getSlot (3);

        // Uses slots 0 and 2, which leaves empty slots between and after the effects for the MIDI
        // to cross.
        for (int i = 0; i < c.effects; ++i)
            chain.getSlot (i * 2)->setProcessor (std::make_unique<InvertingEffect>());

        chain.prepare (rate, 64);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        auto midi = someNotes();
        chain.process (buffer, midi);

        // Fewer than three events means some were lost on the way, more means a slot's copy was
        // added to the original. The loop below also checks that the note-on kept its sample
        // position.
        ASSERT_EQ (countEvents (midi), 3);
        int noteOns = 0;
        for (const auto metadata : midi)
            noteOns += metadata.getMessage().isNoteOn() && metadata.samplePosition == 3 ? 1 : 0;
        EXPECT_EQ (noteOns, 1);
    }
}

// Slot 0 holds the effect, slots 1 and 2 are empty. Child names count from 0, so "effect1" is the
// first empty slot.
TEST (EffectsHost, SavedTreeHoldsOneChildPerSlotAndTheChainSwitches)
{
    ChainWithInverter fx;
    fx.chain.getSlot (2);
    fx.chain.getMixParam().setPlainValue (30.0f);
    fx.chain.getEnableParam().setPlainValue (0.0f);

    juce::ValueTree state ("state");
    fx.chain.saveState (state);
    fx.chain.saveState (state); // a second save replaces the first

    ASSERT_EQ (state.getNumChildren(), 1);
    const auto chainTree = state.getChildWithName ("effectsChain");
    EXPECT_EQ ((int) chainTree.getProperty ("numOfEffects"), 3);
    EXPECT_EQ (chainTree.getNumChildren(), 3);

    const auto empty = chainTree.getChildWithName ("effect1");
    ASSERT_TRUE (empty.isValid());
    EXPECT_EQ (empty.getNumChildren(), 1);
    EXPECT_TRUE (empty.getChildWithName ("linkages").isValid());
    EXPECT_FALSE (empty.hasProperty ("pluginName"));

    const auto held = chainTree.getChildWithName ("effect0");
    // The effect's state is stored as lowercase hex byte pairs separated by spaces, with at least
    // three bytes.
    EXPECT_TRUE (held.getProperty ("state").toString().matchesWildcard ("?? ?? ??*", false));
    EXPECT_TRUE (held.getProperty ("state").toString().containsOnly ("0123456789abcdef "));

    // A new chain starts with one slot, mix 100 and enable 1, so 3, 30 and 0 can only have come
    // from the tree.
    EffectsHost restored;
    restored.loadState (state);
    EXPECT_EQ (restored.getNumSlots(), 3);
    EXPECT_FLOAT_EQ (restored.getMixParam().getPlainValue(), 30.0f);
    EXPECT_FLOAT_EQ (restored.getEnableParam().getPlainValue(), 0.0f);
}

// The result is the larger of the present and the saved count, with the saved one capped at 12: 6
// into 4 gives 6, 6 into 8 stays 8, and 20 into 1 gives 12.
TEST (EffectsHost, LoadingGrowsButNeverShrinksTheChain)
{
    struct Case
    {
        juce::var saved;
        int slotsBefore;
        int slotsAfter;
    };

    for (const auto& c : { Case { 6, 4, 6 }, Case { 6, 8, 8 }, Case { 0, 3, 3 }, Case { juce::var(), 2, 2 }, Case { 20, 1, 12 } })
    {
        SCOPED_TRACE (c.saved.toString() + " into " + juce::String (c.slotsBefore));
        EffectsHost chain;
        chain.getSlot (c.slotsBefore - 1);

        juce::ValueTree state ("state");
        auto chainTree = state.getOrCreateChildWithName ("effectsChain", nullptr);
        // A void value stands for a chain tree without the property, which must leave the slot
        // count alone.
        if (! c.saved.isVoid())
            chainTree.setProperty ("numOfEffects", c.saved, nullptr);

        chain.loadState (state);
        EXPECT_EQ (chain.getNumSlots(), c.slotsAfter);
    }

    // A tree without a chain gets an empty one, with one empty child per slot.
    EffectsHost chain;
    chain.getSlot (3);
    juce::ValueTree bare ("state");
    // Loading writes into the caller's tree, since a ValueTree passed along refers to the same
    // data.
    chain.loadState (bare);
    ASSERT_TRUE (bare.getChildWithName ("effectsChain").isValid());
    EXPECT_EQ (bare.getChildWithName ("effectsChain").getNumChildren(), 4);
}

// Slot 1 is taken from the start, so the first insert goes to slot 0. With 0 and 1 then full, the
// second has to add slot 2.
TEST (EffectsHost, InsertedEffectsTakeTheFirstFreeSlotOrANewOne)
{
    auto shared = getSharedData();
    EffectsHost chain;
    chain.getSlot (1)->setProcessor (std::make_unique<InvertingEffect>());

    auto autoFilter = std::make_unique<juce::PluginDescription> (fervor::test::builtInDescription (*shared, 2));
    // A failed search would give id 0, and the inserts below would then have nothing to load.
    ASSERT_EQ (autoFilter->uniqueId, 2);
    chain.insertEffect (std::make_unique<juce::PluginDescription> (*autoFilter));
    // The effect is made asynchronously; waiting here ensures that the second insert meets a
    // filled slot 0.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return chain.getEffectProcessor (0) != nullptr; }));
    EXPECT_EQ (chain.getEffectProcessor (0)->getName(), "AutoFilter");

    chain.insertEffect (std::move (autoFilter));
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return chain.getEffectProcessor (2) != nullptr; }));
    EXPECT_EQ (chain.getNumSlots(), 3);
}

TEST (EffectsHost, ReferencerRelaysTheFollowedChainsChanges)
{
    auto chain = std::make_unique<EffectsHost>();
    EffectsReferencer referencer;

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    referencer.addChangeListener (&counter);
    referencer.setHost (chain.get());
    EXPECT_EQ (referencer.getHost(), chain.get());
    // Change messages arrive through the message queue, and a relayed one takes a second pass
    // after the first. Draining both before the count is cleared keeps them from passing for the
    // slot change below.
    ASSERT_TRUE (fervor::test::drainMessageQueue (2));   // what setting the host announced, relayed included, has arrived
    counter.count = 0;

    chain->getSlot (2);
    // Asks for more than zero rather than an exact count, because a ChangeBroadcaster merges
    // changes that are still pending.
    EXPECT_TRUE (fervor::test::pumpUntil ([&] { return counter.count > 0; }));

    // Destroying the chain must also clear the referencer's pointer to it.
    chain.reset();
    EXPECT_EQ (referencer.getHost(), nullptr);
    referencer.removeChangeListener (&counter);
}

TEST (EffectsHost, LoadsOnABackgroundThreadAndAddsNothingForAThreadAskedToExit)
{
    auto shared = getSharedData();
    juce::ValueTree state ("state");

    {
        EffectsHost saved;
        saved.getSlot (5);
        saved.getSlot (4)->setDescription (fervor::test::builtInDescription (*shared, 2), true);
        // The effect must have arrived before the save, or the tree could lack it.
        ASSERT_TRUE (fervor::test::pumpUntil ([&] { return saved.getEffectProcessor (4) != nullptr; }));
        saved.saveState (state);
    }

    struct Loader : juce::Thread
    {
        Loader (EffectsHost& c, juce::ValueTree s, bool exitFirst) : juce::Thread ("chain loader"), chain (c), tree (s), exit (exitFirst) {}

        void run() override
        {
            // Raised from within the thread itself, so the exit request is certain to stand before
            // loading begins.
            if (exit)
                signalThreadShouldExit();

            chain.loadState (tree);
            // Set after loadState returns, also when it gave up early, so the waiting test learns
            // that the call ended, not that it loaded something.
            done = true;
        }

        EffectsHost& chain;
        juce::ValueTree tree;
        bool exit;
        std::atomic<bool> done { false };
    };

    // Both loaders use this chain in turn: it must still have its single slot after the first, so
    // the growth to 6 is the second one's work. It is declared before them because they hold it by
    // reference.
    EffectsHost chain;
    // Each thread gets its own copy, as ValueTree data is shared between handles and is not
    // thread-safe.
    Loader exiting (chain, state.createCopy(), true);
    exiting.startThread();
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return exiting.done.load(); }));
    exiting.stopThread (1000);
    EXPECT_EQ (chain.getNumSlots(), 1);

    Loader loader (chain, state.createCopy(), false);
    loader.startThread();
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return loader.done.load(); }));
    loader.stopThread (1000);
    EXPECT_EQ (chain.getNumSlots(), 6);
    // Slots are there when loadState returns, but the effect may follow later through the message
    // queue, so the test keeps pumping.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return chain.getEffectProcessor (4) != nullptr; }));
    EXPECT_EQ (chain.getEffectProcessor (4)->getName(), "AutoFilter");
}
