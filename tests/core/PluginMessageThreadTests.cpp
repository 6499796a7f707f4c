// A host builds the VST3 on a thread of its own while the plug-in's message thread runs elsewhere
// (the VST3 wrapper on Linux runs one): building the instance must not touch message-thread
// objects from the host's thread. The framework only logs its "message manager not locked"
// assertion; here every assertion the plug-in logs while it is built fails the test.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
/** Collects what is written to the process's standard error (where the framework's debug log
    and its assertions go) while it lives. */
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::cerr.flush();
        std::fflush (stderr);
        saved = ::dup (2);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }

    ~StandardErrorCapture()   { restore(); file.deleteFile(); }

    juce::String finish()
    {
        restore();
        return file.loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;

        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);
        saved = -1;
    }

    juce::File file = juce::File::createTempFile ("stderr");
    int saved = -1;
};
} // namespace

TEST (PluginMessageThread, BuildingTheVst3FromTheHostsThreadTripsNoAssertion)
{
    const juce::File bundle = juce::File (FERVOR_BINARY_DIR)
                                  .getChildFile ("FervorSynth_artefacts")
                                  .findChildFiles (juce::File::findDirectories, true, "QM Fervor Synth.vst3")
                                  .getFirst();
    ASSERT_TRUE (bundle.isDirectory()) << "build the FervorSynth_VST3 target first";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);

    for (int instanceNumber = 0; instanceNumber < 2; ++instanceNumber)
    {
        StandardErrorCapture capture;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), 44100.0, 512, error);
        const auto log = capture.finish();
        ASSERT_NE (instance, nullptr) << error;

        const auto assertions = log.contains ("JUCE Assertion failure");
        EXPECT_FALSE (assertions) << "instance " << instanceNumber << " logged:\n" << log;
    }
}
