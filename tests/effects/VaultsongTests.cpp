// The convolution echo: a generated response comes out under the dry signal by the effect's own
// mix (also inside an effect slot, which does not mix it again), delayed by "PreDelay"; a state
// load that brings no response keeps the current one and says why; preset files are found by
// name inside the effect's preset folder only; the chosen response goes to the store only for a
// content editor, on a thread of its own, and only a checked answer is applied.

#include "ModulatedEffectRig.h"
#include "WavFiles.h"
#include "support/FakeWebService.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/VaultsongProcessor.h"
#include "fxrack/EffectsHost.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fervor::test;

// The expected positions in these tests follow from this rate: one millisecond is 48 samples, so a
// pre-delay of 100 ms must show up at sample 4800.
constexpr double rate = 48000.0;

// Direct-form convolution, used as the reference for the wet path. The result is as long as x, so
// whatever rings past its end is cut off; a caller that needs the tail must pad x with zeros
// first. Zero input samples are skipped, which keeps the padding cheap.
std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<float> y (x.size(), 0.0f);

    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            for (size_t k = 0; k < h.size() && i + k < y.size(); ++k)
                y[i + k] += x[i] * h[k];

    return y;
}

// Gives each test a folder of its own for response files and access to the shared settings. The
// static helpers build an echo whose output can be predicted and wait until a loaded response is
// audible, because a successful loadImpulseResponse does not yet mean that the next block plays
// it.
struct Vaultsong : public ::testing::Test
{
    void SetUp() override
    {
        shared = getSharedData();
        // createTempFile only picks an unused name; the directory exists once createDirectory has
        // run.
        folder = juce::File::createTempFile ("vaultsong");
        folder.createDirectory();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        // The upload tests point this setting at their own server, so it is cleared before the
        // next test can use it.
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, juce::String());
    }

    /** A Vaultsong with its compressor out of the way. */
    static std::unique_ptr<VaultsongProcessor> makeEcho()
    {
        // A compressor would make the gain depend on the signal, and the comparisons with a plain
        // convolution or with fixed tap levels would no longer hold.
        auto echo = std::make_unique<VaultsongProcessor>();
        echo->compressor.enabledParam.setPlainValue (0.0f);
        return echo;
    }

    /** Runs impulses through the echo until its output shows the tap at the given position
        (the response has been swapped in), or the time-out passes. */
    static bool waitForTap (EffectRig& rig, int position, int timeoutMs = 10000)
    {
        // Each attempt plays 4096 samples of silence, so that the last probe's echoes are gone,
        // then an impulse of 0.1 at sample 0, and reads the output at the tap. A tap of 0.8 at the
        // default mix of 85 % gives about 0.1 * 0.8 * 0.85 = 0.068, well over the threshold of
        // 0.01. The position must not be 0, where the dry impulse itself would pass, and the mix
        // must not be 0 %.
        return pumpUntil ([&]
        {
            auto probe = std::vector<float> ((size_t) position + 1024, 0.0f);
            probe[0] = 0.1f;
            rig.runStereo (std::vector<float> (4096, 0.0f));
            return std::abs (rig.runStereo (probe)[0][(size_t) position]) > 0.01f;
        }, timeoutMs);
    }

    std::shared_ptr<MySharedData> shared;
    juce::File folder;
};

// The default mix of 85 % matters beyond this test: waitForTap hears a new response only because a
// fresh echo already lets the wet signal through.
TEST_F (Vaultsong, ANewEchoHasItsControlsAndItsCompressorSetUp)
{
    VaultsongProcessor echo;
    EXPECT_EQ (echo.getNumParams(), (int) VaultsongProcessor::numParameters);
    EXPECT_NEAR (echo.mixParam.getPlainValue(), 85.0f, 1.0e-3f);
    EXPECT_NEAR (echo.getParam (VaultsongProcessor::outIndex)->getPlainValue(), 0.0f, 1.0e-3f);
    EXPECT_EQ (echo.getParam (VaultsongProcessor::pushIndex)->getDisplayName(), "Push");
    EXPECT_EQ (echo.getParam (VaultsongProcessor::lowIndex)->getDisplayName(), "Lo");
    EXPECT_EQ (echo.getParam (VaultsongProcessor::outIndex)->getDisplayName(), "Out");
    EXPECT_NEAR (echo.compressor.getParam (CompressorProcessor::thresholdParam)->getPlainValue(), -16.0f, 1.0e-3f);
    EXPECT_TRUE (echo.appliesItsOwnMix());
}

// Predicts the whole output from the two taps and compares it sample by sample at four mixes,
// among them both ends, where only the dry or only the wet signal may be heard. One echo serves
// all four, so the response is loaded once.
TEST_F (Vaultsong, AGeneratedResponseComesOutUnderTheDrySignalByTheMix)
{
    auto echo = makeEcho();
    EffectRig rig (*echo, rate);

    // Energy 0.3^2 + 0.4^2 = 0.25: scaled to unit energy the taps are 0.6 and 0.8.
    const auto file = folder.getChildFile ("echo.wav");
    writeWav (file, { impulse (2000, { { 0, 0.3f }, { 1500, 0.4f } }) });
    ASSERT_TRUE (echo->loadImpulseResponse (file));
    ASSERT_TRUE (waitForTap (rig, 1500));
    // The scale is 1 / sqrt (0.25) = 2, which turns 0.3 and 0.4 into 0.6 and 0.8. The 499 silent
    // samples that follow the last tap in the file add nothing to the sum and are left out.
    const auto h = impulse (1501, { { 0, 0.6f }, { 1500, 0.8f } });

    for (const float mix : { 85.0f, 30.0f, 0.0f, 100.0f })
    {
        SCOPED_TRACE (mix);
        hostSetPlain (*echo, VaultsongProcessor::mixIndex, mix);
        rig.runStereo (std::vector<float> (48000, 0.0f));   // the mix settles, the tails die away

        // The wet path is the convolution through an equaliser like the echo's own (flat).
        MultiBandEQProcessor reference;
        // A new reference for every mix starts without filter memory from the previous round, and
        // gets the same second of silence as the echo before the noise.
        EffectRig referenceRig (reference, rate);
        referenceRig.runStereo (std::vector<float> (48000, 0.0f));

        auto x = whiteNoise (4096, 21, 0.2f);
        // The zeros make room for the tail: the last noise sample, 4095, comes back through the
        // late tap at 4095 + 1500 = 5595, still inside the 8192 samples compared.
        x.resize (8192, 0.0f);
        const auto wet = referenceRig.runStereo (convolve (x, h))[0];
        const auto out = rig.runStereo (x)[0];

        const float l = mix / 100.0f;
        double worst = 0.0;

        for (size_t i = 0; i < x.size(); ++i)
        {
            // At 30 % this is 0.7 of the dry sample plus 0.3 of the wet one. The soft clip is
            // applied to the finished sum, not to the two parts, because it is not linear.
            float expected = (1.0f - l) * x[i] + l * wet[i];
            softClip (&expected, 1);
            worst = std::max (worst, (double) std::abs (out[i] - expected));
        }

        EXPECT_LT (worst, 2.0e-3);
    }
}

// No file is loaded, so the echo plays the response it starts with. At a mix of 100 % the dry
// impulse is gone and the loudest sample belongs to the wet path.
TEST_F (Vaultsong, PreDelayMovesTheEchoBackInTime)
{
    auto echo = makeEcho();
    echo->getParam (VaultsongProcessor::mixIndex)->setPlainValue (100.0f);
    echo->getParam (VaultsongProcessor::preDelayIndex)->setPlainValue (100.0f);
    EffectRig rig (*echo, rate);
    // Lets the two parameter changes settle in silence, so that the impulse meets the final delay.
    rig.runStereo (std::vector<float> (4096, 0.0f));

    std::vector<float> in (9600, 0.0f);
    in[0] = 0.1f;
    const auto out = rig.runStereo (in)[0];

    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const auto at = (int) std::distance (out.begin(), peak);
    // 100 ms are 4800 samples. The echo may peak up to 30 samples later but not earlier, and the
    // step check below requires the output to stay flat until then.
    EXPECT_GE (at, 4800);
    EXPECT_LE (at, 4830);
    EXPECT_LT (largestStep (out, 0, 4800), 1.0e-6);
}

TEST_F (Vaultsong, AnEffectSlotDoesNotMixItAgain)
{
    // A slot holding the echo at 50 % gives what the echo gives on its own; a slot that mixed it
    // again by the same "Mix" would give the mean of that and the dry input.
    shared->setDeviceSetupRateAndBlockSize (rate, 64);
    // A constant input makes one late sample enough for the comparison: after 200 blocks of 64
    // both paths have settled, so only the mix can tell them apart.
    const std::vector<float> steady (12800, 0.2f);

    auto solo = makeEcho();
    solo->getParam (VaultsongProcessor::mixIndex)->setPlainValue (50.0f);
    EffectRig rig (*solo, rate, 64);
    const auto alone = rig.runStereo (steady)[0].back();

    EffectsHost chain;
    auto echo = makeEcho();
    echo->getParam (VaultsongProcessor::mixIndex)->setPlainValue (50.0f);
    // The slot takes ownership and leaves the local pointer empty, so the mix has to be set before
    // the move.
    chain.getSlot (0)->setProcessor (std::move (echo));
    chain.prepare (rate, 64);

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;

    for (size_t done = 0; done < steady.size(); done += 64)   // well past the slot's fade-in
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, steady.data() + done, 64);

        midi.clear();
        chain.process (block, midi);
    }

    // Keeps the comparison meaningful. If the echo alone differs from the input by more than 0.02,
    // a second mix at 50 % would shift the result by more than 0.01, a hundred times the tolerance
    // below.
    ASSERT_GT (std::abs (alone - 0.2f), 0.02f);
    // The buffer still holds the last block, so sample 63 is the same point of the stream as the
    // value taken from the echo on its own.
    EXPECT_NEAR (block.getSample (0, 63), alone, 1.0e-4f);
    EXPECT_NEAR (block.getSample (1, 63), alone, 1.0e-4f);
}

TEST_F (Vaultsong, AStateWithoutAResponseKeepsTheCurrentOne)
{
    auto echo = makeEcho();
    EffectRig rig (*echo, rate);
    const auto file = folder.getChildFile ("kept.wav");
    // The tap at 1000 marks this response, so waitForTap can show by sound, not just by file name,
    // which one is in use.
    writeWav (file, { impulse (1200, { { 0, 0.6f }, { 1000, 0.8f } }) });
    ASSERT_TRUE (echo->loadImpulseResponse (file));
    ASSERT_TRUE (waitForTap (rig, 1000));

    juce::MemoryBlock chunk;
    echo->getStateInformation (chunk);
    const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_EQ (saved.getProperty ("convFile").toString(), file.getFullPathName());

    // The state names the file, but the preset has no asset: the response stays.
    echo->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The state load may finish after the call returns; checking earlier could pass before a wrong
    // replacement had taken place.
    ASSERT_TRUE (waitUntilIdle (*echo));
    EXPECT_EQ (echo->getImpulseResponseFile(), file);
    EXPECT_TRUE (waitForTap (rig, 1000, 2000));

    // A response that cannot serve leaves it in place and says why.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    EXPECT_FALSE (echo->loadImpulseResponse (text));
    EXPECT_TRUE (echo->getLastLoadError().isNotEmpty());
    EXPECT_EQ (echo->getImpulseResponseFile(), file);

    // After a load the mix moves in whole percents.
    echo->getParam (VaultsongProcessor::mixIndex)->setPlainValue (12.6f);
    // 12.6 becomes 12 and not 13: the fraction is dropped, not rounded to the nearest percent.
    EXPECT_EQ (echo->mixParam.getPlainValue(), 12.0f);
}

TEST_F (Vaultsong, AFreshEchoGivenASavedStateSoundsLikeTheOneThatSavedIt)
{
    // The chosen response: a tap 2000 samples late, loud under the dry signal.
    const auto file = folder.getChildFile ("chosen room.wav");
    writeWav (file, { impulse (2400, { { 0, 0.2f }, { 2000, 0.9f } }) });

    juce::MemoryBlock chunk;
    std::vector<float> heardBefore;
    std::vector<float> probe (4096, 0.0f);
    probe[0] = 0.1f;

    {
        // The scope destroys the saving echo before the fresh one is made, so only the state chunk
        // and the file on disk connect the two.
        auto echo = makeEcho();
        // A setting away from flat makes the comparison cover the equaliser as well as the
        // response.
        echo->getParam (VaultsongProcessor::hiIndex)->setPlainValue (-6.0f);
        EffectRig rig (*echo, rate);
        ASSERT_TRUE (echo->loadImpulseResponse (file));
        ASSERT_TRUE (waitForTap (rig, 2000));
        // One second of silence clears what waitForTap's impulses left ringing; the same is done
        // before the second recording, so both start from rest.
        rig.runStereo (std::vector<float> (48000, 0.0f));
        heardBefore = rig.runStereo (probe)[0];
        echo->getStateInformation (chunk);
    }

    auto fresh = makeEcho();
    EffectRig rig (*fresh, rate);
    // Has to come before the state is loaded: it shows that a tap found later comes from the saved
    // response and not from the one a new echo starts with.
    ASSERT_FALSE (waitForTap (rig, 2000, 200)) << "a new echo has no such tap";

    fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (*fresh));
    EXPECT_EQ (fresh->getImpulseResponseFile(), file);
    EXPECT_TRUE (fresh->getLastLoadError().isEmpty()) << fresh->getLastLoadError();
    ASSERT_TRUE (waitForTap (rig, 2000));

    // Measured: the same impulse gives the same output, sample for sample.
    rig.runStereo (std::vector<float> (48000, 0.0f));
    const auto heardAfter = rig.runStereo (probe)[0];
    double worst = 0.0, peak = 0.0;

    for (size_t i = 0; i < heardAfter.size(); ++i)
    {
        worst = std::max (worst, (double) std::abs (heardAfter[i] - heardBefore[i]));
        peak = std::max (peak, (double) std::abs (heardBefore[i]));
    }

    // The taps are scaled by 1 / sqrt (0.04 + 0.81), about 1.085, so the late one is near 0.98.
    // With the 0.1 impulse and a mix of 85 % that is about 0.083 before the equaliser, which
    // leaves room for the treble cut.
    EXPECT_GT (std::abs (heardAfter[2000]), 0.03f) << "the saved response's tap";
    EXPECT_LT (worst, 1.0e-4 * peak);
}

// Loads a state whose file has been deleted into an echo that already uses another response. The
// missing file must be named in the error, the other response must keep sounding, and the
// parameters must still arrive.
TEST_F (Vaultsong, ASavedResponseThatIsMissingIsReportedAndTheRestOfTheStateLoads)
{
    const auto file = folder.getChildFile ("gone.wav");
    writeWav (file, { impulse (1200, { { 0, 0.6f }, { 1000, 0.8f } }) });

    juce::MemoryBlock chunk;

    {
        auto echo = makeEcho();
        EffectRig rig (*echo, rate);
        ASSERT_TRUE (echo->loadImpulseResponse (file));
        ASSERT_TRUE (waitForTap (rig, 1000));
        echo->getParam (VaultsongProcessor::pushIndex)->setPlainValue (6.0f);
        echo->getParam (VaultsongProcessor::hiIndex)->setPlainValue (-6.0f);
        echo->getStateInformation (chunk);
    }

    file.deleteFile();

    auto fresh = makeEcho();
    const auto kept = folder.getChildFile ("kept.wav");
    // Its tap is at 800 instead of 1000, so the response that stays can be told from the missing
    // one by ear.
    writeWav (kept, { impulse (900, { { 0, 0.6f }, { 800, 0.8f } }) });
    EffectRig rig (*fresh, rate);
    ASSERT_TRUE (fresh->loadImpulseResponse (kept));
    ASSERT_TRUE (waitForTap (rig, 800));

    fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (waitUntilIdle (*fresh));

    EXPECT_TRUE (fresh->getLastLoadError().contains ("gone.wav")) << fresh->getLastLoadError();
    EXPECT_EQ (fresh->getImpulseResponseFile(), kept) << "the response in use stays";
    EXPECT_TRUE (waitForTap (rig, 800, 2000));
    EXPECT_NEAR (fresh->getParam (VaultsongProcessor::pushIndex)->getPlainValue(), 6.0f, 1.0e-3f);
    // Read from the inner equaliser, not from the echo's own parameter, so it also proves that the
    // restored value reaches the filter.
    EXPECT_NEAR (fresh->eq.getParam (MultiBandEQProcessor::hiGainIndex)->getPlainValue(), -6.0f, 1.0e-3f);
}

TEST_F (Vaultsong, PresetFilesAreFoundByNameInsideTheEffectsFolderOnly)
{
    VaultsongProcessor echo;
    const auto presets = echo.getPresetFolder();
    ASSERT_TRUE (presets.getChildFile ("Caves").createDirectory());
    presets.getChildFile ("Hall.fx").replaceWithText ("<x/>");
    presets.getChildFile ("Caves/Deep Cave.fx").replaceWithText ("<x/>");
    // A real file outside the effect's folder, for the case that tries to climb out to it.
    presetsFolder.getChildFile ("Outside.fx").replaceWithText ("<x/>");

    struct Case { const char* name; juce::File expected; };
    // A bare name matches with or without its extension, in subfolders too, and may hold a
    // wildcard. A name with a path separator finds nothing, even "Caves/Deep Cave", which would
    // lead to an existing file. An empty File stands for no match.
    const Case cases[] = {
        { "Hall", presets.getChildFile ("Hall.fx") },
        { "Hall.fx", presets.getChildFile ("Hall.fx") },
        { "Deep Cave", presets.getChildFile ("Caves/Deep Cave.fx") },
        { "Deep*", presets.getChildFile ("Caves/Deep Cave.fx") },
        { "Missing", {} },
        { "", {} },
        { "../Outside", {} },
        { "..", {} },
        { "Caves/Deep Cave", {} },
        { "Caves\\Deep Cave", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (VaultsongProcessor::findEffectPresetFile (echo, c.name), c.expected);
    }

    // These files lie outside the test's temporary folder, so TearDown does not remove them.
    presets.deleteRecursively();
    presetsFolder.getChildFile ("Outside.fx").deleteFile();
}

//==============================================================================
struct VaultsongUpload : public Vaultsong
{
    void SetUp() override
    {
        // The base must go first: it creates the folder and fetches the shared data that the lines
        // below use.
        Vaultsong::SetUp();
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());
        API_Adaptor::setAccountTree (shared->getUserTree());
        API_Adaptor::userData.setProperty ("id", 42, nullptr);
        response = folder.getChildFile ("My Room.wav");
        writeWav (response, { impulse (64, { { 0, 1.0f } }) });
    }

    void TearDown() override
    {
        // Replies still held back are let go before anything is taken down; the base comes last
        // because it deletes the folder with the response file.
        server.releaseStalls();
        API_Adaptor::userData.removeProperty ("id", nullptr);
        Vaultsong::TearDown();
    }

    static constexpr const char* path = "audioclip/upload_audio/";
    // The test framework builds a new fixture for each test, so the request counts start from zero
    // every time.
    FakeWebService server;
    juce::File response;
};

TEST_F (VaultsongUpload, OnlyAContentEditorsResponseIsSent)
{
    VaultsongProcessor echo;
    ASSERT_TRUE (echo.loadImpulseResponse (response));
    server.serve (path, FakeWebService::Reply::json (R"({"id": 77})"));

    echo.uploadCustomAssets (false);
    // Checked straight after the call, with no waiting: a refused upload must not even begin.
    EXPECT_FALSE (echo.isUploading());

    // Without a file nothing is sent either.
    VaultsongProcessor empty;
    empty.uploadCustomAssets (true);
    EXPECT_FALSE (empty.isUploading());

    // The next request the service sees is the content editor's.
    echo.uploadCustomAssets (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! echo.isUploading(); }, 20000));
    // Exactly one request on this path also proves that the two refused calls above sent nothing.
    ASSERT_EQ (server.requestsFor (path), 1);

    FakeWebService::Request request;
    for (const auto& r : server.requests())
        if (r.path == path)
            request = r;

    EXPECT_EQ (request.path, path);
    EXPECT_EQ (request.field ("user_id"), "42");
    EXPECT_EQ (request.field ("title"), "My Room");
    EXPECT_EQ (request.field ("pack"), "Vaultsong");
    ASSERT_EQ (request.files.size(), 1u);
    EXPECT_EQ (request.files[0].field, "audio_file");
    EXPECT_EQ (request.files[0].mimeType, "audio/wav");
    // The default of -1 makes a missing id fail the comparison. The value 77 comes from the
    // service's answer and is stored in the asset tree.
    EXPECT_EQ ((int) echo.getAssetTree().getProperty ("id", -1), 77);
}

TEST_F (VaultsongUpload, TheMessageThreadNeverWaitsForTheStore)
{
    VaultsongProcessor echo;
    ASSERT_TRUE (echo.loadImpulseResponse (response));
    server.serve (path, FakeWebService::Reply::json (R"({"id": 78, "download_link": "https://example.invalid/My_Room.wav"})", 60000));

    // The call returns while the service still holds its answer back.
    echo.uploadCustomAssets (true);
    EXPECT_TRUE (echo.isUploading());
    // Waits for the request to arrive, so the checks that follow look at an upload really in
    // progress and not at one still about to start.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestsFor (path) == 1; }, 20000));
    EXPECT_TRUE (echo.isUploading());
    EXPECT_FALSE (echo.getAssetTree().hasProperty ("id"));

    server.releaseStalls();
    ASSERT_TRUE (pumpUntil ([&] { return ! echo.isUploading(); }, 20000));
    EXPECT_EQ ((int) echo.getAssetTree().getProperty ("id", -1), 78);
    EXPECT_EQ (echo.getAssetTree().getProperty ("download_link").toString(), "https://example.invalid/My_Room.wav");
}

TEST_F (VaultsongUpload, AnAnswerThatNamesNoClipChangesNothing)
{
    // An error message, a negative id, an answer without an id, text that is not JSON and a closed
    // connection: each must end the upload and leave the asset tree without an id.
    const FakeWebService::Reply replies[] = {
        FakeWebService::Reply::json (R"({"errorMessage": "not allowed"})"),
        FakeWebService::Reply::json (R"({"id": -1})"),
        FakeWebService::Reply::json (R"({"title": "no id"})"),
        FakeWebService::Reply::json ("this is not json"),
        FakeWebService::Reply::closed(),
    };

    for (const auto& reply : replies)
    {
        // A new echo for each reply, so an id stored in one round could not hide or cause a
        // failure in the next.
        VaultsongProcessor echo;
        ASSERT_TRUE (echo.loadImpulseResponse (response));
        server.serve (path, reply);
        echo.uploadCustomAssets (true);
        ASSERT_TRUE (pumpUntil ([&] { return ! echo.isUploading(); }, 20000));
        EXPECT_FALSE (echo.getAssetTree().hasProperty ("id"));
    }
}

TEST_F (VaultsongUpload, AnEchoGoesWhileItsUploadWaits)
{
    auto echo = std::make_unique<VaultsongProcessor>();
    ASSERT_TRUE (echo->loadImpulseResponse (response));
    server.serve (path, FakeWebService::Reply::silent());
    echo->uploadCustomAssets (true);
    // Without this wait the echo could be destroyed before its request reached the service, and no
    // pending answer would be cancelled.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestsFor (path) == 1; }, 20000));

    // Destruction cancels the request instead of waiting out its time-out.
    const auto start = juce::Time::getMillisecondCounter();
    echo.reset();
    // The subtraction is unsigned, so the elapsed time stays right even if the millisecond counter
    // wraps around in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) API_Adaptor::uploadTimeoutMs);
}
} // namespace
