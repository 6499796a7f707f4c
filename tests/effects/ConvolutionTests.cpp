// The impulse-response convolution: a unit response passes the signal unchanged once loaded, a
// generated response gives its echoes at their levels; a file that cannot serve leaves the
// current response in place and says why; a missing saved path is found in the media folder by
// its file name (also another system's path) or the preset's name, else fetched from the web
// service (the local stand-in) and loaded when the download arrives.

#include "ModulatedEffectRig.h"
#include "support/AllocationCounter.h"
#include "support/FakeWebService.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"
#include "WavFiles.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "effects/ConvolutionProcessor.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace fervor::test;

// Every rig below runs at this rate, so tap positions count samples at 48 kHz: tap 1500 is an echo
// after 31.25 ms.
constexpr double rate = 48000.0;

/** Runs noise through the convolution until a block matches the expected output of the filter
    h (plain convolution), or the time-out passes. */
bool waitForResponse (ConvolutionProcessor& convolution, EffectRig& rig, const std::vector<float>& h, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    unsigned seed = 100;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // A fresh noise burst after silence: the expected output has no history to account for.
        rig.runStereo (std::vector<float> (4096, 0.0f));
        // The burst must outlast the longest expected response, 1501 taps: of its 2048 samples,
        // the last 548 carry an echo through tap 1500. A shorter burst would pass without testing
        // that tap.
        const auto in = whiteNoise (2048, ++seed, 0.5f);
        const auto out = rig.runStereo (in)[0];
        double worst = 0.0;

        for (size_t i = 0; i < in.size(); ++i)
        {
            double expected = 0.0;

            // The sum stops at k = i because only silence came before the burst. With taps 0.6 at
            // 0 and 0.8 at 1500, sample 1499 expects 0.6 x in[1499], and sample 1500 expects 0.6 x
            // in[1500] + 0.8 x in[0].
            for (size_t k = 0; k < h.size() && k <= i; ++k)
                expected += (double) h[k] * in[i - k];

            worst = std::max (worst, std::abs (expected - out[i]));
        }

        // The worst sample decides, so a burst that still hears the previous response, or a fade
        // between two, fails as a whole and the next attempt tries again.
        if (worst < 1.0e-4)
            return true;

        // Messages queued for this thread are delivered between attempts; a loop that only ran
        // audio would hold them back until the time-out.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    juce::ignoreUnused (convolution);
    return false;
}

// Gives each test its own folder for the files it writes. The media folder is common to all tests,
// so it is removed after each one.
struct Convolution : public ::testing::Test
{
    void SetUp() override
    {
        shared = getSharedData();
        folder = juce::File::createTempFile ("irs");
        // createTempFile only picks an unused name; the folder has to exist before files can be
        // written into it.
        folder.createDirectory();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        // Responses left here would be found by later tests: the web service test needs its file
        // to be missing locally. This also runs after a test that a failed ASSERT has ended early.
        ConvolutionProcessor::getMediaFolder().deleteRecursively();
    }

    std::shared_ptr<MySharedData> shared;
    juce::File folder;
};

TEST_F (Convolution, AUnitResponsePassesTheSignalOnceLoaded)
{
    ConvolutionProcessor convolution;
    // Full mix, so the output is the filter's alone; a share of the dry signal would add to tap 0
    // and spoil the comparison.
    convolution.mixParam.setNormalisedValue (1.0f, false, 0.0);
    EffectRig rig (convolution, rate);
    // waitForResponse compares input and output sample for sample, with no allowance for a delay.
    EXPECT_EQ (convolution.getLatencySamples(), 0);

    const auto file = folder.getChildFile ("unit.wav");
    writeWav (file, { impulse (64, { { 0, 1.0f } }) });
    ASSERT_TRUE (convolution.loadImpulseResponse (file));
    EXPECT_TRUE (waitForResponse (convolution, rig, { 1.0f }));
}

TEST_F (Convolution, AGeneratedResponseGivesItsEchoesAtUnitEnergy)
{
    ConvolutionProcessor convolution;
    convolution.mixParam.setNormalisedValue (1.0f, false, 0.0);
    EffectRig rig (convolution, rate, 256);

    // Energy 0.3^2 + 0.4^2 = 0.25: scaled by 2 to unit energy, the taps become 0.6 and 0.8.
    const auto file = folder.getChildFile ("echo.wav");
    // The 499 samples after tap 1500 are zero, so the 1501 taps expected below describe the whole
    // response.
    writeWav (file, { impulse (2000, { { 0, 0.3f }, { 1500, 0.4f } }), impulse (2000, { { 0, 0.3f }, { 1500, 0.4f } }) });
    ASSERT_TRUE (convolution.loadImpulseResponse (file));
    EXPECT_TRUE (waitForResponse (convolution, rig, impulse (1501, { { 0, 0.6f }, { 1500, 0.8f } })));

    // Once loaded, the audio thread allocates nothing.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    const auto noise = whiteNoise (256, 9, 0.4f);
    // Starts at a value no count can have, so a result that was never written cannot pass for
    // zero.
    int allocations = -1;
    std::thread audio ([&]
    {
        allocations = allocationsAfterWarmUp ([&] (int)
        {
            // processBlock works in place, so the input is copied in again before each call.
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, noise.data(), 256);
            convolution.processBlock (block, midi);
        });
    });
    audio.join();
    EXPECT_EQ (allocations, 0);

    // After a reset the tails are gone but the response (and its file) stays.
    convolution.reset();
    EXPECT_EQ (convolution.getImpulseResponseFile(), file);
    // Nothing is loaded after the reset, so the taps heard here must be the ones that were kept.
    EXPECT_TRUE (waitForResponse (convolution, rig, impulse (1501, { { 0, 0.6f }, { 1500, 0.8f } }), 2000));
}

TEST_F (Convolution, ANewResponseFadesInWithoutAJumpAndThenServesAlone)
{
    ConvolutionProcessor convolution;
    convolution.mixParam.setNormalisedValue (1.0f, false, 0.0);
    EffectRig rig (convolution, rate, 64);

    const auto unit = folder.getChildFile ("unit.wav");
    writeWav (unit, { impulse (4, { { 0, 1.0f } }) });
    ASSERT_TRUE (convolution.loadImpulseResponse (unit));
    ASSERT_TRUE (waitForResponse (convolution, rig, { 1.0f }));

    // Taps 0.6 and 0.8 after unit-energy scaling: a hard switch would jump by up to 0.7 at once.
    const auto echo = folder.getChildFile ("echo.wav");
    writeWav (echo, { impulse (1501, { { 0, 0.3f }, { 1500, 0.4f } }) });
    // Half a second holds exactly 220 cycles, so the second run of the tone continues the first
    // without a break in phase. A break would come back through the echo 1500 samples later and
    // count as a step.
    const auto tone = sineWave (440.0, rate, (int) rate / 2);
    rig.runStereo (tone);
    ASSERT_TRUE (convolution.loadImpulseResponse (echo));
    const auto out = rig.runStereo (tone)[0];

    double largestStep = 0.0;

    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (out[i] - out[i - 1]));

    // Even at full scale a 440 Hz tone moves at most 2 x pi x 440 / 48000 = 0.058 per sample, and
    // taps of 0.6 and 0.8 raise that to 0.081 at most. The limit leaves room for the tone but not
    // for a hard switch.
    EXPECT_LT (largestStep, 0.1);
    // Any remainder of the unit response would add to tap 0, so a match shows that the new
    // response serves alone.
    EXPECT_TRUE (waitForResponse (convolution, rig, impulse (1501, { { 0, 0.6f }, { 1500, 0.8f } }), 2000));
}

TEST_F (Convolution, AFileThatCannotServeLeavesTheCurrentResponseAndSaysWhy)
{
    ConvolutionProcessor convolution;
    convolution.mixParam.setNormalisedValue (1.0f, false, 0.0);
    EffectRig rig (convolution, rate);

    const auto good = folder.getChildFile ("half.wav");
    writeWav (good, { impulse (8, { { 0, 0.5f }, { 3, 0.5f } }) });
    ASSERT_TRUE (convolution.loadImpulseResponse (good));
    // Energy 0.5^2 + 0.5^2 = 0.5, so unit energy scales by 1 / sqrt (0.5) = 1.414 and each tap
    // becomes 0.707.
    const auto expected = impulse (4, { { 0, std::sqrt (0.5f) }, { 3, std::sqrt (0.5f) } });
    ASSERT_TRUE (waitForResponse (convolution, rig, expected));

    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto empty = folder.getChildFile ("empty.wav");
    writeWav (empty, { std::vector<float>() });
    const auto silent = folder.getChildFile ("silent.wav");
    // Readable audio, but with zero energy no factor can scale it to unit energy.
    writeWav (silent, { std::vector<float> (100, 0.0f) });

    // A 52-byte file whose header claims a huge rate and 4 GB of audio: refused from its
    // header, before any buffer is sized.
    const auto huge = folder.getChildFile ("huge.wav");
    const auto hugeBytes = fixtureBytes ("outside_input/ir_huge_claims.wav");
    // Checks the fixture first: if it were absent or cut short, the load would be refused for
    // another reason than its header.
    ASSERT_EQ (hugeBytes.getSize(), 52u);
    huge.replaceWithData (hugeBytes.getData(), hugeBytes.getSize());

    for (const auto& bad : { folder.getChildFile ("missing.wav"), folder, text, empty, silent, huge })
    {
        SCOPED_TRACE (bad.getFileName());
        EXPECT_FALSE (convolution.loadImpulseResponse (bad));
        EXPECT_TRUE (convolution.getLastLoadError().isNotEmpty());
        EXPECT_EQ (convolution.getImpulseResponseFile(), good);
    }

    // The file name alone would not show that the sound survived, so the good response is measured
    // again after all the refusals.
    EXPECT_TRUE (waitForResponse (convolution, rig, expected, 500));

    juce::MemoryBlock chunk;
    convolution.getStateInformation (chunk);
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    // The saved state must name the response in use, not the last file that was tried.
    EXPECT_EQ (tree.getProperty ("file").toString(), good.getFullPathName());
}

TEST_F (Convolution, AMissingSavedPathIsFoundInTheMediaFolder)
{
    const auto media = ConvolutionProcessor::getMediaFolder();
    writeWav (media.getChildFile ("Hall.wav"), { impulse (4, { { 0, 1.0f } }) });
    writeWav (media.getChildFile ("Big_Cave.wav"), { impulse (4, { { 0, 1.0f } }) });

    struct Case
    {
        const char* name;
        juce::String savedPath, presetName;
        juce::File expected;
    };

    // The backslash path has to be split by hand where the system's separator is a slash. In the
    // last case Gone.wav is not in the media folder, so the preset's name decides, its space
    // matching the underscore in Big_Cave.wav.
    const Case cases[] = {
        { "another system's path, by its file name", "C:\\Users\\someone\\IRs\\Hall.wav", {}, media.getChildFile ("Hall.wav") },
        { "a path missing here, by its file name", "/nowhere/Hall.wav", {}, media.getChildFile ("Hall.wav") },
        { "by the preset's name", "/nowhere/Gone.wav", "Big Cave", media.getChildFile ("Big_Cave.wav") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConvolutionProcessor source;
        juce::MemoryBlock chunk;
        source.getStateInformation (chunk);
        auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        // Only the path and the preset's name are replaced in a state the processor wrote itself,
        // so the rest restores as usual.
        tree.setProperty ("file", c.savedPath, nullptr);
        tree.setProperty ("preset_name", c.presetName, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);

        ConvolutionProcessor restored;
        restored.setStateInformation (out.getData(), (int) out.getDataSize());
        // The restore may still be at work when setStateInformation returns, so the file is read
        // only once the processor is idle.
        ASSERT_TRUE (waitUntilIdle (restored));
        EXPECT_EQ (restored.getImpulseResponseFile(), c.expected);
    }
}

TEST_F (Convolution, AResponseMissingEverywhereIsFetchedFromTheWebService)
{
    FakeWebService server;
    API_Adaptor::setAccountTree (shared->getUserTree());
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());

    juce::MemoryBlock wavData;
    {
        const auto file = folder.getChildFile ("cave.wav");
        writeWav (file, { impulse (4, { { 0, 1.0f } }) });
        // The server sends these bytes from memory. The file itself stays in the test's folder,
        // outside the media folder, so the local search cannot find it.
        file.loadFileAsData (wavData);
    }

    const auto link = server.baseAddress() + "audio-market/Media/1/Vaultsong/Far_Cave.wav";
    // The fetch takes two requests: this reply only names the link, and the audio comes from the
    // link's own path.
    server.serve ("audioclip/get_audio_info/", FakeWebService::Reply::json ("{\"download_link\": \"" + link + "\"}"));
    server.serve ("audio-market/Media/1/Vaultsong/Far_Cave.wav", FakeWebService::Reply::bytes (wavData));

    ConvolutionProcessor source;
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    // Neither this path nor the media folder holds the file, which leaves the web service as the
    // only source.
    tree.setProperty ("file", "D:\\Impulses\\Far Cave.wav", nullptr);
    tree.setProperty ("preset_name", "Far Cave", nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    ConvolutionProcessor restored;
    restored.setStateInformation (out.getData(), (int) out.getDataSize());
    ASSERT_TRUE (waitUntilIdle (restored));
    // Being idle does not mean the download has arrived, so messages are pumped until the
    // response's file exists, for ten seconds at most.
    EXPECT_TRUE (pumpUntil ([&] { return restored.getImpulseResponseFile().existsAsFile(); }, 10000));

    const auto sent = server.requests();
    // Fatal on failure, because the checks below index into the list.
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent[0].path, "audioclip/get_audio_info/");
    EXPECT_EQ (sent[0].field ("file"), "Far Cave");
    EXPECT_EQ (sent[0].field ("pack"), "Vaultsong");
    // The name comes from the link, with an underscore, not from the saved path, which has a
    // space.
    EXPECT_EQ (restored.getImpulseResponseFile().getFileName(), "Far_Cave.wav");
    EXPECT_TRUE (restored.getLastLoadError().isEmpty());

    // The setting lives in the shared data, while the server it points to ends with this test.
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, juce::String());
}
} // namespace
