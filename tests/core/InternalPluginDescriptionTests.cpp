/*
 * Checks what the processor tells a host about itself: its description fields, programs, bus
 * layouts, parameters, preset entry and editor size. No fixture is shared; each test builds its
 * own processor on the stack, so the order in which the tests run should not matter. Most of them
 * read values straight after construction. The slot name test needs more: it sets up the top level
 * first, reaches the effects chain from the processor, and links a parameter to a slot before the
 * name changes.
 */
#include <gtest/gtest.h>

#include "InternalPluginTestProcessor.h"
#include "support/TestHelpers.h"
#include "fxrack/EffectsHost.h"

using fervor::test::InternalPluginTestProcessor;

TEST (InternalPluginDescription, EffectReportsItsFieldsAndIsNoInstrument)
{
    InternalPluginTestProcessor p;
    juce::PluginDescription d;
    p.fillInPluginDescription (d);

    EXPECT_EQ (d.name, "Test Processor");
    EXPECT_EQ (d.descriptiveName, "Test Processor");
    EXPECT_EQ (d.fileOrIdentifier, "Test Processor");
    EXPECT_EQ (d.pluginFormatName, "custom");
    EXPECT_EQ (d.category, "Native");
    EXPECT_EQ (d.manufacturerName, "Quillmoor Software");
    EXPECT_EQ (d.version, "8.2.7");
    EXPECT_EQ (d.uniqueId, 42);
    EXPECT_EQ (d.lastFileModTime, juce::Time (0));
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (d.isInstrument);
}

TEST (InternalPluginDescription, InstrumentRule)
{
    {
        // This processor differs from the standalone one below in its bus layout, not in its
        // wrapper type, so the instrument flag has to come from the absence of inputs.
        InternalPluginTestProcessor noInputs (InternalPluginTestProcessor::instrument());
        juce::PluginDescription d;
        noInputs.fillInPluginDescription (d);
        EXPECT_TRUE (d.isInstrument) << "a processor without inputs is an instrument";
    }

    // JUCE's AudioProcessor constructor picks up the wrapper type set here, so the call must come
    // before the processor is built. The type is put back right after construction, or processors
    // built later on this thread would also count as standalone. The description is filled in
    // after that reset, which shows that the processor keeps the type it was built with.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    InternalPluginTestProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    juce::PluginDescription d;
    standalone.fillInPluginDescription (d);
    EXPECT_TRUE (d.isInstrument) << "every processor is an instrument in the standalone program";
}

TEST (InternalPluginDescription, ProgramsAndChannelNames)
{
    InternalPluginTestProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // Index 3 lies outside the single program, so the request leaves the current program at 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getInputChannelName (0), "1");
    // Channel names count from one while indices count from zero: index 1 is named "2".
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 1.0);
}

TEST (InternalPluginDescription, BusLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        Set in, out;
        bool accepted;
    };

    // Accepted layouts have the same mono or stereo set on both sides. Matching sets are not
    // enough: three channels in and out are refused, and so are two disabled buses.
    const Case cases[] = {
        { "mono in, mono out", Set::mono(), Set::mono(), true },
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "three channels", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "disabled buses", Set::disabled(), Set::disabled(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
    };

    InternalPluginTestProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (InternalPluginDescription, BaseParametersAndRegistration)
{
    InternalPluginTestProcessor p;

    EXPECT_EQ (p.enabledParam.getName (10), "Enabled");
    EXPECT_EQ (p.enabledParam.getPlainValue(), 1.0f);
    EXPECT_EQ (p.mixParam.getPlainValue(), 100.0f);
    EXPECT_EQ (p.mixParam.getUnits(), "%");
    EXPECT_EQ (p.liveParam.getName (10), "Live");
    EXPECT_EQ (p.liveParam.getPlainValue(), 0.0f);

    // Array index and host index coincide; the base parameters themselves are not registered.
    ASSERT_EQ (p.getParameters().size(), InternalPluginTestProcessor::numParams);

    // These are pointer comparisons: each index must give the very same parameter object through
    // both lists, not just an equal value.
    for (int i = 0; i < p.getNumParams(); ++i)
        EXPECT_EQ (p.getParameters()[i], p.getParam (i));

    EXPECT_FALSE (p.getParameters().contains (&p.enabledParam));

    // The alias moves with the base parameter.
    p.param (InternalPluginTestProcessor::enabledIndex).setNormalisedValue (0.0f, false, 0.0);
    EXPECT_EQ (p.enabledParam.getPlainValue(), 0.0f);

    // Registering again adds nothing.
    p.registerParameters();
    EXPECT_EQ (p.getParameters().size(), InternalPluginTestProcessor::numParams);
}

TEST (InternalPluginDescription, ParameterNamesCarryTheSlotEffectName)
{
    InternalPluginTestProcessor p;
    p.setUpTopLevel();
    auto* chain = EffectsHost::of (p);
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getName(), "FXHost");
    EXPECT_EQ (chain->getDisplayName(), "Effects Host");
    EXPECT_GE (chain->getNumSlots(), 4);

    auto& gain = p.param (InternalPluginTestProcessor::gainIndex);
    gain.setDisplayName ("Filter Cutoff");
    EXPECT_EQ (p.getParameterName (InternalPluginTestProcessor::gainIndex), "Filter Cutoff");

    auto slot = chain->getSlot (1);
    slot->setProcessor (std::make_unique<InternalPluginTestProcessor> (InternalPluginTestProcessor::stereoEffect(), "Reverb"));
    // The link is what adds the prefix. Gain is tied to the slot holding "Reverb" and becomes
    // "(Reverb) Filter Cutoff", while the session parameter, which is not linked, keeps its plain
    // name.
    slot->addLinkedParameter (&gain);

    EXPECT_EQ (p.getParameterName (InternalPluginTestProcessor::gainIndex), "(Reverb) Filter Cutoff");
    EXPECT_EQ (p.getParameterName (InternalPluginTestProcessor::sessionIndex), "Session Only");

    // Let the state thread finish before p goes out of scope.
    p.releaseJobs();
    p.waitForStateThread();
}

TEST (InternalPluginDescription, PresetEntryMatchesTheCurrentNameIgnoringCase)
{
    InternalPluginTestProcessor p;
    p.metaTree.setProperty ("name", "Default", nullptr);

    // The lookup ignores case but gives back the stored spelling. The name was set on the meta
    // tree alone, yet afterwards the index holds exactly one entry, not one per spelling.
    auto entry = p.getPresetEntry ("DEFAULT");
    EXPECT_EQ (entry.getProperty ("name").toString(), "Default");
    EXPECT_EQ (p.presetsTree.getNumChildren(), 1);
    // ValueTree equality compares the shared node, not its contents, so this proves that the
    // second lookup returned the same entry and not a copy.
    EXPECT_EQ (p.getPresetEntry ("Default"), entry);
    EXPECT_EQ (p.presetsTree.getNumChildren(), 1);
}

TEST (InternalPluginDescription, EditorWrapsTheProcessorsOwnComponent)
{
    InternalPluginTestProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    // The 320 x 200 component inside the frame: a 4-pixel border and the 26-pixel top bar.
    EXPECT_EQ (editor->getWidth(), 328);
    // 200 for the component, 26 for the bar and 4 at both top and bottom make 234; the width gains
    // just the two borders, 320 + 8 = 328.
    EXPECT_EQ (editor->getHeight(), 234);
}
