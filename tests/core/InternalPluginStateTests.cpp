/*
 * Checks that a processor's state survives being saved and given to another one, and that input
 * that is no state leaves the values as they were. A chunk goes through setStateFromData(), which
 * reads it at once and tells whether it could; applying it is handed over through the message loop
 * to the state thread. Tests therefore pump messages and wait for the thread before they look at
 * values. The fixture's source processor supplies most chunks, and the hold flags of the test
 * processor keep a job waiting so that overlapping work happens in a fixed order.
 */
#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "support/TestHelpers.h"
#include "core/InternalPluginChunkReader.h"
#include "core/SharedConstants.h"

using fervor::test::InternalPluginTestProcessor;
using Index = InternalPluginTestProcessor::ParamIndex;

namespace
{
// Plain values are in the parameter's own unit, not 0 to 1: a Mix set to 0.25 normalised reads as
// 25 plain.
void setPlain (InternalPluginTestProcessor& p, int index, float value)
{
    p.param (index).getValueObject()->setValue (value);
}

float plain (InternalPluginTestProcessor& p, int index)
{
    return p.param (index).getPlainValue();
}

/** Gives a processor a chunk and waits until its state thread has applied it. */
void giveChunk (InternalPluginTestProcessor& p, const juce::MemoryBlock& chunk, bool withSession = true)
{
    // The earlier job count is kept because a processor may be given several chunks in one test. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    const auto before = p.appliedJobs.load();
    ASSERT_TRUE (p.setStateFromData (chunk.getData(), (int) chunk.getSize(), withSession));
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.appliedJobs.load() > before && ! p.isBusy(); }));
}

juce::MemoryBlock binaryChunk (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

/** The older XML-in-binary chunk: "VC2!", the text length, the text and a terminating zero. */
juce::MemoryBlock xmlChunk (const juce::String& text, int declaredLength = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    const auto bytes = text.toStdString();
    // The length is counted in bytes of UTF-8, not characters, and includes the terminating zero:
    // "<S/>" declares 5 and makes a chunk of 13 bytes with the tag and the length field.
    out.writeInt (declaredLength >= 0 ? declaredLength : (int) bytes.size() + 1);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return block;
}

struct InternalPluginStateTest : ::testing::Test
{
    InternalPluginTestProcessor source;

    void SetUp() override
    {
        // A settings file from an earlier test would be loaded by a top-level processor of this
        // name and change its starting values.
        midiMapsFolder.getChildFile ("Test Processor").deleteRecursively();

        // The values cover the different ways a parameter is saved: with presets (gain), with the
        // session only and in the settings file only, along with the mix, the audio node and the
        // extra state.
        setPlain (source, Index::gainIndex, 6.5f);
        setPlain (source, Index::sessionIndex, 7.0f);
        setPlain (source, Index::settingsIndex, 3.0f);
        source.mixParam.setNormalisedValue (0.25f, false, 0.0);
        source.audioNode.getVolumeParam().getValueObject()->setValue (-6.0f);
        source.extra = 11;
        source.metaTree.setProperty ("name", "My Sound", nullptr);
    }
};
} // namespace

TEST_F (InternalPluginStateTest, SessionRoundTripRestoresParametersNodeAndExtraStateAndClearsDirty)
{
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    InternalPluginTestProcessor target;
    EXPECT_TRUE (target.isDirty()) << "a fresh processor is dirty";
    giveChunk (target, chunk);

    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), 6.5f);
    EXPECT_FLOAT_EQ (plain (target, Index::sessionIndex), 7.0f);
    // Settings is 3 in the source, so 0 here shows that the chunk did not bring it along.
    EXPECT_FLOAT_EQ (plain (target, Index::settingsIndex), 0.0f) << "save mode 2 lives in the settings file only";
    EXPECT_FLOAT_EQ (target.mixParam.getPlainValue(), 25.0f);
    EXPECT_FLOAT_EQ (target.audioNode.getVolumeParam().getPlainValue(), -6.0f);
    EXPECT_EQ (target.extra.load(), 11);
    EXPECT_EQ (target.getCurrentPresetName(), "My Sound");
    EXPECT_FALSE (target.isDirty());
    EXPECT_TRUE (target.stateGiven.load());
}

TEST_F (InternalPluginStateTest, PresetStateLeavesSessionParametersAlone)
{
    auto presetState = source.getState (false);
    EXPECT_FALSE (presetState.getChildWithName ("session").isValid());
    EXPECT_FALSE (presetState.getChildWithName ("SessionOnly").isValid());

    // Even a tree that holds the session parameter does not move it without session.
    auto withEverything = source.getState (true);

    InternalPluginTestProcessor target;
    setPlain (target, Index::sessionIndex, 1.0f);
    giveChunk (target, binaryChunk (presetState), false);
    EXPECT_FLOAT_EQ (plain (target, Index::sessionIndex), 1.0f);
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), 6.5f);

    // This chunk does contain the session value of 7; the false alone has to keep it out.
    giveChunk (target, binaryChunk (withEverything), false);
    EXPECT_FLOAT_EQ (plain (target, Index::sessionIndex), 1.0f);
    EXPECT_FALSE (target.getStateTree().getChildWithName ("session").isValid()) << "the session child is removed";
}

TEST_F (InternalPluginStateTest, OlderXmlChunksAreStillRead)
{
    const auto xml = source.getState (true).toXmlString();

    InternalPluginTestProcessor target;
    giveChunk (target, xmlChunk (xml));
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), 6.5f);
    EXPECT_EQ (target.extra.load(), 11);

    // The declared length limits the text: trailing bytes after it are not XML.
    InternalPluginTestProcessor limited;
    auto chunk = xmlChunk (xml);
    // The length was fixed before these bytes were added, so it still ends at the zero after the
    // XML.
    chunk.append ("garbage that is not xml", 23);
    giveChunk (limited, chunk);
    EXPECT_FLOAT_EQ (plain (limited, Index::gainIndex), 6.5f);
}

TEST_F (InternalPluginStateTest, XmlChunkIsParsedFromTheBytesThatAreThere)
{
    // "VC2!", a declared length of 100 and only 60 bytes of XML text behind it.
    const auto text = juce::String ("<S name=\"Short\"><Gain value=\"2.0\"/></S>").paddedRight (' ', 60);
    ASSERT_EQ (text.length(), 60);
    // No terminating zero is added, so the reader can rely neither on the declared 100 bytes nor
    // on an end mark and has to stop at the chunk's real end. The document takes 39 characters,
    // and 21 spaces fill it up to 60.
    juce::MemoryBlock chunk;
    chunk.append ("VC2!", 4);
    const juce::uint8 length[] = { 100, 0, 0, 0 };
    chunk.append (length, 4);
    chunk.append (text.toRawUTF8(), 60);

    InternalPluginTestProcessor target;
    giveChunk (target, chunk);
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), 2.0f);
    EXPECT_EQ (target.getCurrentPresetName(), "Short");
}

TEST_F (InternalPluginStateTest, EightByteVc2ChunkIsReadAsBinaryTree)
{
    // The declared text length is zero, so there is no XML in it; read as a binary tree, the tag
    // becomes the type name.
    const juce::uint8 chunk[] = { 'V', 'C', '2', '!', 0, 0, 0, 0 };
    InternalPluginTestProcessor target;
    EXPECT_TRUE (target.setStateFromData (chunk, 8, true)) << "a tree of type VC2! without children";
    ASSERT_TRUE (fervor::test::drainMessageQueue());   // the hand-over to the state thread ran
    EXPECT_TRUE (target.waitForStateThread());
    EXPECT_EQ (target.appliedJobs.load(), 0) << "a tree without children is not applied";
    EXPECT_TRUE (target.isDirty());
}

TEST_F (InternalPluginStateTest, CorruptChunksAreRefusedAndTheStateIsKept)
{
    juce::MemoryBlock good;
    source.getStateInformation (good);

    InternalPluginTestProcessor target;
    // The refusals below check only the return value. Whether the state was kept is seen from this
    // value at the very end, once the message loop and the state thread have had the chance to
    // apply anything by mistake.
    setPlain (target, Index::gainIndex, -3.0f);

    const auto refuse = [&] (const void* data, size_t size, const char* what)
    {
        EXPECT_FALSE (target.setStateFromData (data, (int) size, true)) << what;
    };

    refuse (good.getData(), good.getSize() / 2, "truncated");
    refuse (good.getData(), 3, "three bytes");
    refuse ("", 0, "empty");

    // A property count that claims far more entries than there are bytes.
    const juce::uint8 hugeCount[] = { 'A', 0, 4, 0xff, 0xff, 0xff, 0x7f, 0 };
    refuse (hugeCount, sizeof (hugeCount), "huge property count");

    // A binary property value claiming two gigabytes.
    const juce::uint8 hugeBlob[] = { 'A', 0, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 1, 2 };
    refuse (hugeBlob, sizeof (hugeBlob), "huge binary value");

    // Trees nested far deeper than any state.
    juce::MemoryBlock deep;

    for (int i = 0; i < 5000; ++i)
    {
        const juce::uint8 level[] = { 'A', 0, 0, 1, 1 };
        // Every level announces one child, which is the next level, so a reader that calls itself
        // per level would go 5000 calls deep.
        deep.append (level, sizeof (level));
    }

    refuse (deep.getData(), deep.getSize(), "deep nesting");

    // XML nested far deeper than any state.
    juce::String deepXml;

    for (int i = 0; i < 5000; ++i)
        deepXml << "<a>";

    const auto deepXmlChunk = xmlChunk (deepXml);
    refuse (deepXmlChunk.getData(), deepXmlChunk.getSize(), "deep xml");

    // XML that sent the framework's parser into an endless loop, and XML ending inside a character
    // reference that it read past. Their XML is refused; what the bytes hold as a binary tree (a
    // stray tree with no parameters) changes nothing.
    for (const auto* name : { "outside_input/chunk_pi_then_text.bin", "outside_input/chunk_entity_at_end.bin" })
    {
        const auto chunk = fervor::test::fixtureBytes (name);
        ASSERT_GT (chunk.getSize(), 0u) << name;
        EXPECT_EQ (StateChunkReader::readXmlChunk (chunk.getData(), chunk.getSize()), nullptr) << name;
        // The return value is ignored, as the bytes may pass as a binary tree; only the unchanged
        // gain at the end matters.
        target.setStateFromData (chunk.getData(), (int) chunk.getSize(), true);
    }

    ASSERT_TRUE (fervor::test::drainMessageQueue());   // a hand-over to the state thread would have run
    EXPECT_TRUE (target.waitForStateThread());
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), -3.0f);
}

TEST_F (InternalPluginStateTest, HostilePresetFileIsRefusedAndTheStateIsKept)
{
    InternalPluginTestProcessor target;
    setPlain (target, Index::gainIndex, -3.0f);

    const auto folder = target.getPresetFolder();
    folder.createDirectory();
    const auto bytes = fervor::test::fixtureBytes ("outside_input/preset_pi_then_text.fx");
    ASSERT_GT (bytes.getSize(), 0u);
    ASSERT_TRUE (folder.getChildFile ("Hostile.fx").replaceWithData (bytes.getData(), bytes.getSize()));

    target.loadPresetByName ("Hostile");
    // The deletion happens within the call, so it can be checked without waiting, whereas a state
    // might still be on its way to the thread.
    EXPECT_FALSE (folder.getChildFile ("Hostile.fx").exists()) << "a file that is no preset is deleted";
    EXPECT_TRUE (target.waitForStateThread());
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), -3.0f);
    folder.deleteRecursively();
}

TEST_F (InternalPluginStateTest, TopLevelKeepsItsEnabledButAnEffectFollowsTheChunk)
{
    source.enabledParam.getValueObject()->setValue (0.0f);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    InternalPluginTestProcessor effect;
    giveChunk (effect, chunk);
    EXPECT_EQ (effect.enabledParam.getPlainValue(), 0.0f);

    InternalPluginTestProcessor top;
    top.setUpTopLevel();
    ASSERT_TRUE (top.waitForStateThread());
    giveChunk (top, chunk);
    EXPECT_EQ (top.enabledParam.getPlainValue(), 1.0f);
    // Gain shows that the chunk was applied, so the 1 above is a kept value and not the sign of a
    // chunk that never arrived.
    EXPECT_FLOAT_EQ (plain (top, Index::gainIndex), 6.5f);
}

TEST_F (InternalPluginStateTest, ProductVersionDecidesTheStoreRefreshOfTheTopLevelProcessor)
{
    InternalPluginTestProcessor top;
    top.setUpTopLevel();
    ASSERT_TRUE (top.waitForStateThread());

    auto state = source.getState (true);
    // A state that names a product version leads to no question to the store; the same state
    // without one leads to a single request, and in a nested processor to none.
    state.setProperty ("product_version", 8.27, nullptr);
    giveChunk (top, binaryChunk (state));
    EXPECT_EQ (top.presetRefreshRequests.load(), 0);

    state.removeProperty ("product_version", nullptr);
    giveChunk (top, binaryChunk (state));
    EXPECT_EQ (top.presetRefreshRequests.load(), 1);

    InternalPluginTestProcessor nested;
    giveChunk (nested, binaryChunk (state));
    EXPECT_EQ (nested.presetRefreshRequests.load(), 0);
}

TEST_F (InternalPluginStateTest, NewestStateWinsWhenAnotherArrivesDuringAnApplyJob)
{
    InternalPluginTestProcessor target;

    setPlain (source, Index::gainIndex, 1.0f);
    source.extra = 1;
    juce::MemoryBlock first;
    source.getStateInformation (first);

    setPlain (source, Index::gainIndex, 2.0f);
    source.extra = 2;
    juce::MemoryBlock second;
    source.getStateInformation (second);

    // The hold is set before the state is given, or the first job could finish before the second
    // state arrives. With it the order is fixed: the first job starts and waits, the second state
    // arrives, the hold is lifted.
    target.holdApplyJobs = true;
    ASSERT_TRUE (target.setStateFromData (first.getData(), (int) first.getSize(), true));
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return target.jobHeld.load(); }));

    // The second state stops the out-of-date job and is applied instead.
    ASSERT_TRUE (target.setStateFromData (second.getData(), (int) second.getSize(), true));
    target.holdApplyJobs = false;
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return target.extra == 2 && ! target.isBusy(); }));
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), 2.0f);
    EXPECT_FALSE (target.isDirty());
}

TEST_F (InternalPluginStateTest, StateArrivingDuringTheSettingsLoadIsAppliedWhenItEnds)
{
    InternalPluginTestProcessor top;
    top.holdSettingsJob = true;
    top.setUpTopLevel();
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return top.jobHeld.load(); }));

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    ASSERT_TRUE (top.setStateFromData (chunk.getData(), (int) chunk.getSize(), true));
    ASSERT_TRUE (fervor::test::drainMessageQueue());   // the apply request reached the busy thread

    // The state has been accepted but has to wait: an apply job that pushed the load aside would
    // leave the settings unread, which is why the load is counted below.
    EXPECT_EQ (top.appliedJobs.load(), 0);
    top.holdSettingsJob = false;
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return top.appliedJobs.load() == 1 && ! top.isBusy(); }));
    EXPECT_EQ (top.settingsLoads.load(), 1) << "the settings load was not cut short";
    EXPECT_FLOAT_EQ (plain (top, Index::gainIndex), 6.5f);
    EXPECT_EQ (top.extra.load(), 11);
}

TEST_F (InternalPluginStateTest, TwoStatesBeforeTheMessageLoopRunsApplyOnlyTheNewest)
{
    InternalPluginTestProcessor target;
    juce::MemoryBlock first, second;
    source.getStateInformation (first);
    setPlain (source, Index::gainIndex, -7.0f);
    source.getStateInformation (second);

    // No messages are handled between the two calls, so both states are there before the first
    // hand-over. At the end the gain must be the -7 of the second and not the 6.5 of the first.
    target.setStateFromData (first.getData(), (int) first.getSize(), true);
    target.setStateFromData (second.getData(), (int) second.getSize(), true);
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return target.appliedJobs.load() >= 1 && ! target.isBusy(); }));
    ASSERT_TRUE (fervor::test::drainMessageQueue());   // nothing else was handed over after the job
    ASSERT_TRUE (target.waitForStateThread());
    EXPECT_FLOAT_EQ (plain (target, Index::gainIndex), -7.0f);
}

TEST_F (InternalPluginStateTest, DirtyTracking)
{
    InternalPluginTestProcessor p;
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    giveChunk (p, chunk);
    ASSERT_FALSE (p.isDirty());

    // A meta parameter never marks the state dirty.
    p.parameterValueChanged (Index::metaIndex, 0.3f);
    EXPECT_FALSE (p.isDirty());

    // An index of -1 belongs to no parameter, so there is nothing to mark.
    p.parameterValueChanged (-1, 0.3f);
    EXPECT_FALSE (p.isDirty());

    p.parameterValueChanged (Index::gainIndex, 0.3f);
    EXPECT_TRUE (p.isDirty());
    EXPECT_TRUE ((bool) p.getStateTree().getProperty ("dirty"));

    // A parameter change while the state thread applies a state does not mark it dirty.
    giveChunk (p, chunk);
    // The chunk has cleared the mark again; without that, the check during the held job would find
    // the one from the change above.
    ASSERT_FALSE (p.isDirty());
    p.holdApplyJobs = true;
    p.setStateFromData (chunk.getData(), (int) chunk.getSize(), true);
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return p.jobHeld.load(); }));
    // Applying a state moves parameters itself, and if those changes counted, a state would be
    // dirty as soon as it was loaded.
    p.parameterValueChanged (Index::gainIndex, 0.9f);
    EXPECT_FALSE (p.isDirty());
    p.releaseJobs();
    ASSERT_TRUE (p.waitForStateThread());

    // Marking a tree "dirty" marks the processor.
    p.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("Dirty", true, nullptr);
    // The mark sits on a child of the meta tree and is written "Dirty" with a capital, and it
    // still counts.
    EXPECT_TRUE (p.isDirty());
}

TEST_F (InternalPluginStateTest, InnerProcessorStateNestsInItsOwner)
{
    InternalPluginTestProcessor inner (InternalPluginTestProcessor::stereoEffect(), "Inner FX");
    setPlain (inner, Index::gainIndex, 4.0f);
    inner.extra = 5;

    juce::ValueTree outer ("Outer");
    inner.copyStateUnderLock (outer);
    // The inner state goes into a child named after the processor without its space: "Inner FX"
    // becomes "InnerFX".
    ASSERT_EQ (outer.getNumChildren(), 1);
    EXPECT_EQ (outer.getChild (0).getType().toString(), "InnerFX");

    InternalPluginTestProcessor other (InternalPluginTestProcessor::stereoEffect(), "Inner FX");
    // This processor has the same name as the inner one, which lets it find its child in the outer
    // tree.
    other.applyStateTree (outer);
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return other.appliedJobs.load() == 1 && ! other.isBusy(); }));
    EXPECT_FLOAT_EQ (plain (other, Index::gainIndex), 4.0f);
    EXPECT_EQ (other.extra.load(), 5);
}
