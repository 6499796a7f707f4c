/*
 * Loads the built VST3 bundle from the build folder the way a host does, which checks its
 * packaging, its description and its start-up together. Both tests find the bundle by name, scan
 * it for its single description and create an instance from that; one then renders a block and the
 * other opens the editor. The VST3 target has to be built beforehand.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 bundle built next to the tests loads in JUCE's own VST3 host and processes a block.
TEST (PluginDeliverable, Vst3BundleLoadsAndProcessesABlock)
{
    // A VST3 bundle is a folder, so the search asks for directories, and it is recursive so that
    // the bundle may lie at any depth.
    const juce::File bundle = juce::File (FERVOR_BINARY_DIR)
                                  .getChildFile ("FervorSynth_artefacts")
                                  .findChildFiles (juce::File::findDirectories, true, "QM Fervor Synth.vst3")
                                  .getFirst();
    ASSERT_TRUE (bundle.isDirectory()) << "build the FervorSynth_VST3 target first";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // Stops the test here, because the next line dereferences the first entry, which is null for
    // an empty array.
    ASSERT_EQ (found.size(), 1);
    const auto& description = *found.getFirst();
    EXPECT_EQ (description.name, "QM Fervor Synth");
    EXPECT_EQ (description.manufacturerName, "Quillmoor Software");
    EXPECT_EQ (description.version, "8.2.7");
    EXPECT_TRUE (description.isInstrument);

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    // Comes before prepareToPlay() and before the buffer is sized, since enabling buses can change
    // the number of output channels.
    instance->enableAllBuses();
    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 512);
    // AudioBuffer does not clear the memory it allocates, and leftover values could fail the
    // finite check below.
    buffer.clear();
    juce::MidiBuffer midi;
    // A note at sample 0 gives the synth something to render for the whole block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    instance->processBlock (buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    instance->releaseResources();
}

// The host asks the VST3 for its editor: the synth's editor inside the editor frame (its 1078 x 715
// design, a 4-pixel border and the 26-pixel top bar). Needs a display (xvfb-run).
TEST (PluginDeliverable, Vst3ShowsItsControlsInTheEditorFrame)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display";

    const juce::File bundle = juce::File (FERVOR_BINARY_DIR)
                                  .getChildFile ("FervorSynth_artefacts")
                                  .findChildFiles (juce::File::findDirectories, true, "QM Fervor Synth.vst3")
                                  .getFirst();
    ASSERT_TRUE (bundle.isDirectory()) << "build the FervorSynth_VST3 target first";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    // The caller owns the returned editor, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The border counts on both sides: 1078 + 2 * 4 = 1086 wide, and 715 + 2 * 4 + 26 = 749 high.
    EXPECT_EQ (editor->getWidth(), 1078 + 8);
    EXPECT_EQ (editor->getHeight(), 715 + 34);

    // The processor remembers its active editor and must be told to forget it before the editor is
    // destroyed.
    instance->editorBeingDeleted (editor.get());
    editor.reset();
}
