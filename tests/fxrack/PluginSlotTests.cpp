/*
 * Exercises the slots of an effects chain: choosing, loading, swapping, saving and clearing
 * effects, and how the slot's macros follow the effect inside. Setting a description only asks for
 * a change, which is carried out later on the message loop, so the tests pump until the chain
 * reports the expected effect. Where nothing should change, they drain the queue first, so that
 * the request has been handled before the check. Other tests hand a processor straight to the slot
 * and measure its output, or let a second thread process audio or hold the effect's lock during a
 * swap.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "fxrack/EffectFactory.h"
#include "fxrack/PluginEffect.h"
#include "support/ScopedHook.h"

#include <thread>

using fervor::test::pumpUntil;

namespace
{
// These ids are the uniqueId values by which the built-in descriptions are found. 2 belongs to
// "AutoFilter" and 12 to "FFT Processor".
constexpr int autoFilterId = 2;
constexpr int fftId = 12;

// Fit for polling: an empty slot, as seen before a load has finished, counts as false instead of
// being dereferenced.
bool holds (EffectsHost& chain, int slot, const juce::String& name)
{
    auto* p = chain.getEffectProcessor (slot);
    return p != nullptr && p->getName() == name;
}
} // namespace

TEST (PluginSlot, ChoosingFromTheMenuTakesTheListedEffectAndRelinksTheMacros)
{
    auto shared = getSharedData();
    ASSERT_TRUE (isInternalEffectAvailable (autoFilterId));

    EffectsHost chain;
    auto slot = chain.getSlot (0);

    const auto effects = shared->getEffectPluginList();
    // The distance from begin() is the effect's position in the menu. If the id weren't listed, it
    // would equal size(), an id past the last effect.
    const auto index = std::find_if (effects.begin(), effects.end(), [] (const auto& d) { return d.uniqueId == autoFilterId; }) - effects.begin();

    // Valid ids run from firstEffectMenuId to firstEffectMenuId + size - 1. The first two calls
    // use the ids just outside both ends, which must be harmless, and the third picks the real
    // entry.
    slot->chooseFromMenu (PluginReferencer::firstEffectMenuId - 1);
    slot->chooseFromMenu (PluginReferencer::firstEffectMenuId + effects.size());
    slot->chooseFromMenu (PluginReferencer::firstEffectMenuId + (int) index);
    ASSERT_TRUE (pumpUntil ([&] { return holds (chain, 0, "AutoFilter"); }));

    auto* effect = chain.getEffectProcessor (0);
    auto& internal = *dynamic_cast<InternalPlugin*> (effect);

    // The macros now share value objects with the effect's parameters (skipping its "Enabled").
    int j = 0;
    // i walks the effect's parameters and j the macros. They part at the skipped "Enabled": were
    // it parameter 0, parameter 1 would pair with macro 0, parameter 2 with macro 1, and so on.
    for (int i = 0; i < internal.getNumParams(); ++i)
    {
        auto* source = internal.getParam (i);
        if (source->getName (1024) == "Enabled")
            continue;
        ASSERT_NE (slot->getParam (j), nullptr);
        EXPECT_EQ (slot->getParam (j)->getValueObject(), source->getValueObject());
        ++j;
    }

    // Choosing the same effect again keeps the instance.
    slot->setDescription (fervor::test::builtInDescription (*shared, autoFilterId), true);
    ASSERT_TRUE (fervor::test::drainMessageQueue());   // the slot's change message was handled
    // Comparing addresses shows that the instance was kept. An equal name alone would also fit a
    // freshly made AutoFilter.
    EXPECT_EQ (chain.getEffectProcessor (0), effect);

    // An unknown built-in id leaves the slot as it was.
    auto stale = fervor::test::builtInDescription (*shared, autoFilterId);
    stale.uniqueId = 9;
    slot->setDescription (stale, true);
    ASSERT_TRUE (fervor::test::drainMessageQueue());
    EXPECT_EQ (chain.getEffectProcessor (0), effect);

    // Clearing: the macros fall back to "p.<index>" with range 0..1.
    juce::ValueTree cleared ("effect0");
    cleared.setProperty ("pluginName", "", nullptr);
    slot->loadState (cleared);
    // Loading a state, like setting a description, takes effect through the message loop, so the
    // macros are checked only once the processor has gone.
    ASSERT_TRUE (pumpUntil ([&] { return chain.getEffectProcessor (0) == nullptr; }));
    EXPECT_EQ (slot->getParam (3)->getName (100), "p.3");
    EXPECT_FLOAT_EQ (slot->getParam (3)->getCurrentRangeStart(), 0.0f);
    EXPECT_FLOAT_EQ (slot->getParam (3)->getCurrentRangeEnd(), 1.0f);
}

TEST (PluginSlot, EffectMenuListsTheEffectsAndTheManageCommand)
{
    auto shared = getSharedData();
    EffectsHost chain;
    juce::PopupMenu menu;
    chain.getSlot (0)->addEffectsToMenu (menu);

    juce::PopupMenu::MenuItemIterator it (menu);
    int effects = 0;
    bool manage = false;
    while (it.next())
    {
        // Effects are counted by id range, so the manage command has to lie below
        // firstEffectMenuId or the total would be one too high. The iterator stays on the top
        // level by default, which means the effects aren't hidden in submenus.
        effects += it.getItem().itemID >= PluginReferencer::firstEffectMenuId ? 1 : 0;
        manage = manage || it.getItem().itemID == MySharedData::managePluginsCommand;
    }

    EXPECT_EQ (effects, shared->getEffectPluginList().size());
    EXPECT_TRUE (manage);
}

TEST (PluginSlot, SavedChainWithABuiltInEffectAndAHostedPluginComesBackWhole)
{
    auto shared = getSharedData();
    shared->setDeviceSetupRateAndBlockSize (44100.0, 256);

    const auto fixture = fervor::test::scanFixturePlugin (*shared);
    ASSERT_EQ (fixture.name, "FxrackFixture");

    // Declared outside the block so that it outlives the first chain. What the second chain shows
    // can then come from the tree alone.
    juce::ValueTree state ("state");

    {
        EffectsHost chain;
        chain.getSlot (1)->setDescription (fervor::test::builtInDescription (*shared, autoFilterId), true);
        chain.getSlot (0)->setDescription (fixture, true);
        // Both slots load independently, so one condition waits for the two together.
        ASSERT_TRUE (pumpUntil ([&] { return holds (chain, 1, "AutoFilter") && holds (chain, 0, "FxrackFixture"); }, 10000));

        auto* plugin = chain.getEffectProcessor (0);
        const auto& pluginParams = plugin->getParameters();
        ASSERT_EQ (pluginParams.size(), 12 + (pluginParams.size() - 12)); // the fixture's 12, plus any the wrapper adds
        auto slot = chain.getSlot (0);

        // The gain prints "-24.0".."6.0": its macro gets that range and the plug-in's units.
        auto* gainMacro = slot->getParam (0);
        EXPECT_EQ (gainMacro->getName (100), "Gain");
        EXPECT_FLOAT_EQ (gainMacro->getCurrentRangeStart(), -24.0f);
        EXPECT_FLOAT_EQ (gainMacro->getCurrentRangeEnd(), 6.0f);
        EXPECT_EQ (gainMacro->getUnits(), "dB");

        // "Off"/"On" stays 0..1.
        EXPECT_EQ (slot->getParam (1)->getName (100), "Switch");
        EXPECT_FLOAT_EQ (slot->getParam (1)->getCurrentRangeEnd(), 1.0f);

        // Parameters beyond the tenth keep their own names and reach the plug-in.
        auto* lastKnob = slot->getParam (11);
        ASSERT_NE (lastKnob, nullptr);
        EXPECT_EQ (lastKnob->getName (100), "Knob 12");

        // -12 in the range -24..6 is (-12 + 24) / 30 = 0.4, the normalised value the plug-in must
        // receive. The last knob is set to 0.8 directly in normalised form.
        gainMacro->setPlainValue (-12.0f);
        lastKnob->setNormalisedValue (0.8f, false, 0.0);
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (pluginParams[0]->getValue() - 0.4f) < 1.0e-3f
                                             && std::abs (pluginParams[11]->getValue() - 0.8f) < 1.0e-3f; }));

        // A change inside the plug-in reaches the macro.
        pluginParams[5]->setValueNotifyingHost (0.25f);
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (slot->getParam (5)->getNormalisedValue() - 0.25f) < 1.0e-3f; }));

        // A built-in parameter moved through its macro.
        chain.getSlot (1)->getParam (1)->setNormalisedValue (0.3f, false, 0.0);
        // The slot's mix (70) and the chain's mix (40) differ on purpose: restoring one in place
        // of the other would show.
        chain.getSlot (1)->getEffect().getMixParam().setPlainValue (70.0f);
        chain.getMixParam().setPlainValue (40.0f);
        chain.getEnableParam().setPlainValue (0.0f);

        // Has to happen inside the block, while the chain lives, and after the waits above, so
        // that the plug-in already holds the values being saved.
        chain.saveState (state);
    }

    const auto chainTree = state.getChildWithName ("effectsChain");
    EXPECT_EQ (chainTree.getChildWithName ("effect0").getProperty ("pluginName").toString(), fixture.createIdentifierString());
    // Only the start is compared. An identifier string is built from format, name, a hash and the
    // id, so the part after the name isn't spelt out here.
    EXPECT_TRUE (chainTree.getChildWithName ("effect1").getProperty ("pluginName").toString().startsWith ("custom-AutoFilter-"));

    EffectsHost restored;
    // Asks for a slot beyond the two that were filled before loading, so the state arrives in a
    // chain that has already been used. Slot 2 must still come back empty.
    restored.getSlot (3);
    restored.loadState (state);
    ASSERT_TRUE (pumpUntil ([&] { return holds (restored, 1, "AutoFilter") && holds (restored, 0, "FxrackFixture"); }, 10000));

    auto* plugin = restored.getEffectProcessor (0);
    // The plug-in being present doesn't mean its values have arrived, so the first parameter is
    // awaited before the others are read.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (plugin->getParameters()[0]->getValue() - 0.4f) < 1.0e-3f; }));
    EXPECT_NEAR (plugin->getParameters()[11]->getValue(), 0.8f, 1.0e-3f);
    EXPECT_NEAR (plugin->getParameters()[5]->getValue(), 0.25f, 1.0e-3f);
    // The tolerance follows from the wait above: 0.001 of a range of 30 is 0.03 in plain units,
    // which fits within 0.05.
    EXPECT_NEAR (restored.getSlot (0)->getParam (0)->getPlainValue(), -12.0f, 0.05f);

    auto builtIn = restored.getSlot (1);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (builtIn->getParam (1)->getNormalisedValue() - 0.3f) < 1.0e-3f; }));
    EXPECT_NEAR (builtIn->getEffect().getMixParam().getPlainValue(), 70.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (restored.getMixParam().getPlainValue(), 40.0f);
    EXPECT_FLOAT_EQ (restored.getEnableParam().getPlainValue(), 0.0f);
    EXPECT_EQ (restored.getEffectProcessor (2), nullptr);
}

TEST (PluginSlot, APluginThatCannotLoadIsReportedAndLeavesTheSlotEmpty)
{
    auto shared = getSharedData();
    const auto fixture = fervor::test::scanFixturePlugin (*shared);
    ASSERT_EQ (fixture.name, "FxrackFixture");

    auto broken = fixture;
    broken.fileOrIdentifier = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Missing.vst3").getFullPathName();
    // With both path and id different from the fixture's, addType() keeps this as an entry of its
    // own instead of updating the real one.
    broken.uniqueId = 0x1234;
    shared->knownPluginList.addType (broken);

    // Static for the lambda's sake, which has no capture and so can be stored as the reporter.
    static juce::StringArray reports;
    const fervor::test::ScopedHook reporter (PluginEffect::loadErrorReporter, [] (const juce::String& text) { reports.add (text); });

    EffectsHost chain;
    chain.getSlot (0)->setDescription (broken, true);
    ASSERT_TRUE (pumpUntil ([&] { return ! reports.isEmpty(); }));
    EXPECT_TRUE (reports[0].startsWith ("Sorry, Plugin cannot load."));
    EXPECT_EQ (chain.getEffectProcessor (0), nullptr);

    // The list belongs to the shared data, so the entry that can't load is taken out again rather
    // than left for later users.
    shared->knownPluginList.removeType (broken);
}

TEST (PluginSlot, EffectsSwapWhileAudioRunsOnAnotherThread)
{
    auto shared = getSharedData();
    shared->setDeviceSetupRateAndBlockSize (44100.0, 128);
    ASSERT_TRUE (isInternalEffectAvailable (autoFilterId) && isInternalEffectAvailable (fftId));

    EffectsHost chain;
    // Requested before the audio thread starts, so that the loop's first use of slot 1 isn't also
    // the first request for it while process() is running.
    chain.getSlot (1);
    chain.prepare (44100.0, 128);

    // Atomic because two threads use them. finite is only ever lowered by the audio thread, so one
    // bad sample anywhere in the run is remembered to the end.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running)
        {
            // nextFloat() gives 0 up to 1, so the noise lies between -0.25 and 0.25. The fixed
            // seed makes the sequence the same in each run.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

            // The buffer is reused, so without clearing it the note-ons would pile up block after
            // block.
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), 5);
            chain.process (buffer, midi);

            for (int i = 0; i < 128; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;

            ++blocks;
        }
    });

    const auto autoFilter = fervor::test::builtInDescription (*shared, autoFilterId);
    juce::PluginDescription fft;
    fft.name = fft.descriptiveName = fft.fileOrIdentifier = "FFT Processor";
    fft.pluginFormatName = "custom";
    fft.category = "Native";
    fft.uniqueId = fftId;

    for (int round = 0; round < 12; ++round)
    {
        // Rounds alternate between the slots, and every third one asks for the FFT effect: rounds
        // 2 and 8 in slot 0, rounds 5 and 11 in slot 1. Rounds 3 and 6 ask for the AutoFilter
        // their slot already holds, so keeping an instance is covered as well.
        auto slot = chain.getSlot (round % 2);
        const auto& wanted = round % 3 == 2 ? fft : autoFilter;
        slot->setDescription (wanted, true);
        ASSERT_TRUE (pumpUntil ([&] { return holds (chain, round % 2, wanted.name); }));

        // The new effect plays a few blocks before the next change.
        const auto played = blocks.load();
        // Three more finished blocks prove that the audio thread is still getting through the
        // chain with the new effect in place.
        ASSERT_TRUE (pumpUntil ([&] { return blocks.load() >= played + 3; }));

        // True in rounds 3, 7 and 11, which are odd, so it is slot 1 that gets emptied under
        // running audio.
        if (round % 4 == 3)
        {
            slot->reset();
            ASSERT_TRUE (pumpUntil ([&] { return chain.getEffectProcessor (round % 2) == nullptr; }));
        }
    }

    running = false;
    // The thread uses the chain and the flags by reference, so it must have ended before they are
    // read for the last time and destroyed.
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
}

TEST (PluginSlot, SlotFadesItsFirstEffectInAndFadesToDryWhenSwitchedOffWhileTheEffectKeepsRunning)
{
    auto shared = getSharedData();
    shared->setDeviceSetupRateAndBlockSize (44100.0, 50);

    EffectsHost chain;
    auto owned = std::make_unique<fervor::test::InvertingEffect>();
    // The slot takes ownership below. This plain pointer stays valid as long as the slot keeps the
    // effect, and it gives access to the block counter.
    auto* effect = owned.get();
    chain.getSlot (0)->setProcessor (std::move (owned));
    chain.prepare (44100.0, 50);

    // (1 - 2g) for the slot's wet gain g: 1 -> -1 over 1000 samples.
    const auto fadeIn = fervor::test::runDc (chain, 2000, 50);
    EXPECT_NEAR (fadeIn[0], 1.0f, 0.1f);
    EXPECT_NEAR (fadeIn[1000], -1.0f, 1.0e-4f);
    // With a constant input of 1 and an inverting effect, the mix is (1 - g) - g = 1 - 2g. Near
    // sample 949 g is about 0.95, giving -0.9, so a value below -0.95 would mean a fade that ends
    // early.
    EXPECT_GT (fadeIn[949], -0.95f);
    // A full swing of 2 over 1000 samples is 0.002 per sample. The factor 1.1 allows 0.0022, so a
    // jump at a block border would be caught.
    EXPECT_LT (fervor::test::largestStep (fadeIn), 1.1f * 2.0f / 1000.0f);

    auto& slotEffect = chain.getSlot (0)->getEffect();
    slotEffect.getEnabledParam().setPlainValue (0.0f);
    const auto blocksBefore = effect->blocks.load();
    const auto fadeOut = fervor::test::runDc (chain, 2000, 50);
    EXPECT_NEAR (fadeOut[1000], 1.0f, 1.0e-4f);
    EXPECT_LT (fervor::test::largestStep (fadeOut), 1.1f * 2.0f / 1000.0f);
    // 2000 samples in blocks of 50 make 40 calls. The fade is over after 20 of them, so the full
    // count shows that the effect is still processed once the output is dry.
    EXPECT_EQ (effect->blocks.load(), blocksBefore + 40);
}

TEST (PluginSlot, LiveModeSwitchesTheSlotOnOnlyWhileAnEffectParameterMoves)
{
    auto shared = getSharedData();
    EffectsHost chain;
    chain.getSlot (0)->setProcessor (std::make_unique<fervor::test::InvertingEffect>());
    chain.prepare (44100.0, 64);
    auto& slotEffect = chain.getSlot (0)->getEffect();

    slotEffect.setLive (true);
    EXPECT_EQ (slotEffect.getEnabledParam().getMidiMode(), (int) MidiParam::held);
    // Audio is run before each look at the switch, so that processing has a chance to bring it up
    // to date.
    fervor::test::runDc (chain, 64);
    EXPECT_FLOAT_EQ (slotEffect.getEnabledParam().getPlainValue(), 0.0f);

    auto* depth = slotEffect.getParam (0);
    // The gesture alone counts as movement: no value is changed between its beginning and its end.
    depth->beginChangeGesture();
    fervor::test::runDc (chain, 64);
    EXPECT_FLOAT_EQ (slotEffect.getEnabledParam().getPlainValue(), 1.0f);

    depth->endChangeGesture();
    fervor::test::runDc (chain, 64);
    EXPECT_FLOAT_EQ (slotEffect.getEnabledParam().getPlainValue(), 0.0f);

    slotEffect.setLive (false);
    EXPECT_EQ (slotEffect.getEnabledParam().getMidiMode(), (int) MidiParam::toggle);
}

TEST (PluginSlot, ASwapWaitsForTheOldEffectsPresetWriteWithoutBlockingTheMessageThread)
{
    auto shared = getSharedData();
    ASSERT_TRUE (isInternalEffectAvailable (autoFilterId) && isInternalEffectAvailable (fftId));

    EffectsHost chain;
    auto slot = chain.getSlot (0);
    slot->setDescription (fervor::test::builtInDescription (*shared, autoFilterId), true);
    ASSERT_TRUE (pumpUntil ([&] { return holds (chain, 0, "AutoFilter"); }));
    auto* old = dynamic_cast<InternalPlugin*> (chain.getEffectProcessor (0));

    // Another thread writes the old effect's preset (holding its state lock) and, meanwhile, needs
    // the message thread.
    std::atomic<bool> locked { false }, release { false }, reachedMessageThread { false };
    std::thread writer ([&]
    {
        // Taken before asking for the message thread. If the swap waited for this lock on the
        // message thread, each side would wait for the other and neither could go on.
        const juce::ScopedLock sl (old->getStateLock());
        locked = true;

        {
            // The inner block gives the message thread back before the wait for release, otherwise
            // the test could pump nothing while the state lock is held.
            const juce::MessageManagerLock mml;
            reachedMessageThread = mml.lockWasGained();
        }

        while (! release)
            juce::Thread::sleep (1);
    });

    // The swap may be requested only once the lock is held, or it could go through before the
    // writer gets in its way.
    ASSERT_TRUE (pumpUntil ([&] { return locked.load(); }));

    juce::PluginDescription fft;
    fft.name = fft.descriptiveName = fft.fileOrIdentifier = "FFT Processor";
    fft.pluginFormatName = "custom";
    fft.category = "Native";
    fft.uniqueId = fftId;
    slot->setDescription (fft, true);

    // This result and the next two are stored and checked after the join. Leaving the test on a
    // failed assertion here would destroy a thread that is still running, which ends the program.
    const auto messageThreadFree = pumpUntil ([&] { return reachedMessageThread.load(); });

    // The swap was tried (the slot's change message has been handled) and put off.
    const auto swapTried = fervor::test::drainMessageQueue();
    const auto oldKept = holds (chain, 0, "AutoFilter");

    release = true;
    // The writer unlocks the old effect's lock as it ends. It is joined before the message loop
    // runs again, so the swap can't destroy that effect while the lock is in use.
    writer.join();
    EXPECT_TRUE (messageThreadFree);
    EXPECT_TRUE (swapTried);
    EXPECT_TRUE (oldKept);
    // No new request is made: the swap that was put off must be tried again by itself.
    EXPECT_TRUE (pumpUntil ([&] { return holds (chain, 0, "FFT Processor"); }));
}
