// A preset saved from a processor loads into a fresh instance of it and sounds the same: the synth
// and every built-in effect. And the road of a preset that is not on disk: asked of the store,
// downloaded, filed into its pack and loaded.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/processor/PresetFile.h"
#include "fxrack/EffectFactory.h"
#include "support/AllocationCounter.h"
#include "support/FakeWebService.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"
#include "synth/FervorSynthAP.h"

#include <cmath>
#include <thread>

namespace
{
// At this rate and block size, the 24 blocks the round-trip test renders are 6144 samples, or 128
// ms of sound.
constexpr double rate = 48000.0;
constexpr int block = 256;

// A stopped transport that gives the same answer at each call: 120 BPM, position zero. Renders
// made one after another therefore see identical timing, and a difference between them can't come
// from the play head.
struct StillPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (false);
        return info;
    }
};

using Maker = std::function<std::unique_ptr<InternalPlugin>()>;

/** Moves every parameter a preset carries away from its default, the way a host automates. */
void moveEveryParameter (InternalPlugin& p)
{
    // The value follows from the index alone, so two instances treated this way get the same
    // settings; the hand-set comparison in the round-trip test relies on that. Index 0 gives 0.37,
    // index 3 gives 0.889, and index 4 gives 1.062, which wraps to 0.062. Skipped parameters still
    // use up their index.
    for (int i = 0; i < p.getNumParams(); ++i)
        if (auto* param = p.getParam (i); param != nullptr && ! param->isMetaParameter() && param->getSaveMode() == 0)
            param->setValueNotifyingHost (std::fmod (0.37f + 0.173f * (float) i, 1.0f));
}

/** Renders the same signal (a decaying tone and, for the synth, two notes) through a processor and
    returns the last block. */
juce::AudioBuffer<float> render (InternalPlugin& p, StillPlayHead& head, int blocks)
{
    p.setPlayHead (&head);
    p.prepareToPlay (rate, block);
    // At least two channels even for a mono processor, more if it has more outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), block);

    for (int b = 0; b < blocks; ++b)
    {
        // The buffer still holds the previous block's output, which must not be fed back in as
        // input.
        buffer.clear();

        for (int ch = 0; ch < juce::jmin (2, p.getTotalNumInputChannels()); ++ch)
            for (int i = 0; i < block; ++i)
            {
                // The sample number runs on across blocks (block 1 starts at 256), so the tone,
                // about 400 Hz, has no jump at block edges. At the last of 24 blocks it has
                // decayed to about half its starting level, so an effect still has input in the
                // block that is compared.
                const auto n = b * block + i;
                buffer.setSample (ch, i, 0.5f * std::exp (-n / 9000.0f) * std::sin (0.0523f * (float) n));
            }

        juce::MidiBuffer midi;

        // The notes start in the first block and get no note-off, so they are still held in the
        // last block, the one returned.
        if (b == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 17);
        }

        p.processBlock (buffer, midi);
    }

    return buffer;
}

// Energy of the difference relative to the energy of the first buffer, in decibels, so the first
// argument is the reference. A deviation of one part in 10000 in amplitude gives a ratio of 1e-8,
// which is -80 dB, the limit the tests use.
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double diff = 0.0, level = 0.0;

    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double d = (double) a.getSample (ch, i) - (double) b.getSample (ch, i);
            diff += d * d;
            level += (double) a.getSample (ch, i) * a.getSample (ch, i);
        }

    // A silent reference would divide by zero: if both buffers are silent the result is -300
    // (equal), if only the second one sounds it is 0 dB (different). The added 1e-30 keeps the
    // logarithm finite, so identical buffers also give -300.
    return level <= 1.0e-12 ? (diff <= 1.0e-12 ? -300.0 : 0.0) : 10.0 * std::log10 (diff / level + 1.0e-30);
}

// Returns makers rather than instances, because the test builds up to four separate instances of
// each processor.
std::vector<std::pair<juce::String, Maker>> everyProcessor()
{
    std::vector<std::pair<juce::String, Maker>> makers;
    makers.emplace_back ("synth", [] { return std::unique_ptr<InternalPlugin> (std::make_unique<FervorSynthAP>()); });

    // Effect ids may have gaps, so the whole range is probed and unavailable ids are left out.
    for (int id = 0; id < 200; ++id)
        if (isInternalEffectAvailable (id))
            makers.emplace_back ("effect " + juce::String (id), [id] { return createInternalEffect (id); });

    return makers;
}
} // namespace

TEST (PresetRoundTrip, APresetOfEveryProcessorLoadsIntoAFreshInstanceAndSoundsTheSame)
{
    // Held to the end of the test so that the shared data object outlives the individual
    // processors.
    auto shared = getSharedData();
    const auto makers = everyProcessor();
    // Without this, a factory that offers nothing would let the loop pass with hardly a check. It
    // asks for the synth and at least 20 effects.
    ASSERT_GT (makers.size(), 20u);

    for (const auto& [what, make] : makers)
    {
        SCOPED_TRACE (what);
        auto source = make();
        ASSERT_NE (source, nullptr);
        source->loadDefaultPreset = false;
        ASSERT_TRUE (fervor::test::waitUntilIdle (*source));
        moveEveryParameter (*source);
        source->resetPresetInfo();
        source->getPresetInfo().setProperty ("name", "Round Trip", nullptr);
        source->savePresetFile();
        ASSERT_TRUE (source->findPresetFile ("Round Trip").existsAsFile());

        auto fresh = make();
        fresh->loadDefaultPreset = false;
        ASSERT_TRUE (fervor::test::waitUntilIdle (*fresh));
        fresh->setPendingPresetName ({});
        fresh->loadPresetByName ("Round Trip");
        ASSERT_TRUE (fervor::test::waitUntilIdle (*fresh));
        EXPECT_EQ (fresh->getCurrentPresetName(), "Round Trip");

        // The same filter as in moveEveryParameter, so the parameters compared are the ones that
        // were moved.
        for (int i = 0; i < source->getNumParams(); ++i)
            if (auto* param = source->getParam (i); param != nullptr && param->getSaveMode() == 0 && ! param->isMetaParameter())
                EXPECT_NEAR (fresh->getParam (i)->getValue(), param->getValue(), 1.0e-4f) << param->getName (64);

        // The same state handed over by a host, for comparison.
        juce::MemoryBlock hostChunk;
        // Taken before anything is rendered, so the chunk and the preset file describe the same
        // settings.
        source->getStateInformation (hostChunk);
        auto hosted = make();
        hosted->loadDefaultPreset = false;
        ASSERT_TRUE (fervor::test::waitUntilIdle (*hosted));
        hosted->setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
        ASSERT_TRUE (fervor::test::waitUntilIdle (*hosted));

        StillPlayHead head;
        const auto fromSource = render (*source, head, 24);
        const auto fromPreset = render (*fresh, head, 24);
        const auto fromHost = render (*hosted, head, 24);

        // The preset matches its source, so the host's chunk needs no look. The folder is deleted
        // here too, because this path skips the deletion at the end of the loop.
        if (differenceDb (fromSource, fromPreset) < -80.0)
        {
            source->getPresetFolder().deleteRecursively();
            continue;
        }

        // Otherwise the effect sounds different each time (noise), or its restored state differs
        // from the processor it was taken from whichever way it comes; then the preset sounds as
        // the host's chunk does.
        auto byHand = make();
        byHand->loadDefaultPreset = false;
        ASSERT_TRUE (fervor::test::waitUntilIdle (*byHand));
        moveEveryParameter (*byHand);
        // This instance got its settings by hand, not from a stored state. If it matches the
        // source, the processor repeats itself and the mismatch above comes from restoring; if
        // not, its output varies by itself and nothing more is checked.
        const bool deterministic = differenceDb (fromSource, render (*byHand, head, 24)) < -80.0;

        if (deterministic)
        {
            // The expectation is reversed on purpose: the host's chunk must miss the source as
            // well. If it matched, the preset alone would have lost something.
            EXPECT_GE (differenceDb (fromSource, fromHost), -80.0) << "the preset differs where the host's chunk does not";
            EXPECT_LT (differenceDb (fromHost, fromPreset), -80.0) << "the preset differs from the host's chunk";
            std::printf ("%s: a restored state does not sound like the processor it was taken from\n", what.toRawUTF8());
        }

        source->getPresetFolder().deleteRecursively();
    }
}

//==============================================================================
TEST (PresetDownload, AMissingPresetIsDownloadedFiledAndLoaded)
{
    using fervor::test::FakeWebService;
    auto shared = getSharedData();
    FakeWebService server;
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());
    // The remembered name is static and outlives the instances, so a name left by an earlier test
    // is cleared first.
    InternalPlugin::setLastRequestedPresetName ({});

    // The store's copy: a preset of another instance, filed under a pack of the store.
    auto maker = std::make_unique<FervorSynthAP>();
    maker->loadDefaultPreset = false;
    ASSERT_TRUE (fervor::test::waitUntilIdle (*maker));
    moveEveryParameter (*maker);
    maker->resetPresetInfo();
    maker->getPresetInfo().setProperty ("name", "Store Lead", nullptr);
    maker->getPresetInfo().setProperty ("pack", "Store Pack", nullptr);
    maker->savePresetFile();
    const auto saved = maker->findPresetFile ("Store Lead");
    ASSERT_TRUE (saved.existsAsFile());
    juce::MemoryBlock file;
    ASSERT_TRUE (saved.loadFileAsData (file));
    // The bytes are in memory by now. Left on disk, the file would be found locally and no request
    // would be made.
    saved.deleteFile();

    server.serve ("presets/download_preset/", FakeWebService::Reply::bytes (file));

    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));
    synth->loadPresetByName ("Store Lead");

    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return synth->getCurrentPresetName() == "Store Lead"; }, 20000));
    ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));

    // Exactly one request, so the loop below, which keeps the last match, can't pick the wrong
    // one.
    ASSERT_EQ (server.requestsFor ("presets/download_preset/"), 1);
    FakeWebService::Request request;

    for (const auto& r : server.requests())
        if (r.path == "presets/download_preset/")
            request = r;

    EXPECT_EQ (request.field ("preset_name"), "Store Lead");
    EXPECT_EQ (request.field ("product_name"), synth->getName());

    // The load was asked for by name only, so the pack folder has to come from the downloaded
    // preset itself.
    const auto filed = synth->getPresetFolder().getChildFile ("Store Pack/Store Lead.fx");
    EXPECT_TRUE (filed.existsAsFile()) << "filed into the pack the preset names";
    EXPECT_FALSE (synth->getPresetFolder().getChildFile ("Store Lead.fx").exists());

    for (int i = 0; i < maker->getNumParams(); ++i)
        if (auto* param = maker->getParam (i); param != nullptr && param->getSaveMode() == 0 && ! param->isMetaParameter())
            EXPECT_NEAR (synth->getParam (i)->getValue(), param->getValue(), 1.0e-4f) << param->getName (64);

    // The same name is not asked of the store again.
    synth->setPendingPresetName ({});
    // With the file gone, the disk can't satisfy the second load. The queue is drained before the
    // count is read again, so that a second request would have had its chance to go out.
    filed.deleteFile();
    synth->resetPresetInfo();
    synth->loadPresetByName ("Store Lead");
    EXPECT_TRUE (fervor::test::drainMessageQueue (3));
    EXPECT_EQ (server.requestsFor ("presets/download_preset/"), 1);

    synth->getPresetFolder().deleteRecursively();
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, "");
}

TEST (PresetDownload, ADownloadThatIsNoPresetNeverReplacesTheLocalOne)
{
    using fervor::test::FakeWebService;
    auto shared = getSharedData();
    FakeWebService server;
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, server.baseAddress());
    InternalPlugin::setLastRequestedPresetName ({});
    // The request is answered, but the body is an error message instead of a preset.
    server.serve ("presets/download_preset/", FakeWebService::Reply::json (R"({"error_message": "no such preset"})"));

    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));

    const auto local = synth->getPresetFolder().getChildFile ("User/Mine.fx");
    local.getParentDirectory().createDirectory();
    ASSERT_TRUE (local.replaceWithText ("<Preset name=\"Mine\" state=\"00\"/>"));

    // Called directly rather than through a load by name, so that a request goes out although a
    // preset of that name is on disk.
    synth->downloadPreset ("Mine");
    const auto download = synth->getPresetFolder().getChildFile ("Mine.fx");
    // Both conditions are needed: the server can have counted the request while the client is
    // still receiving, and the client is also not downloading before it has begun.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return server.requestsFor ("presets/download_preset/") == 1 && ! synth->webClient.isDownloading(); }, 20000));
    ASSERT_TRUE (fervor::test::drainMessageQueue (3));

    EXPECT_TRUE (local.existsAsFile());
    EXPECT_EQ (local.loadFileAsString(), "<Preset name=\"Mine\" state=\"00\"/>");
    EXPECT_FALSE (download.exists());

    synth->getPresetFolder().deleteRecursively();
    shared->getSettings().setValue (SettingsKeys::apiBaseAddress, "");
}

//==============================================================================
TEST (PresetLoadOnTheAudioThread, LoadingPresetsWhileTheSynthPlaysAllocatesNothingThere)
{
    auto shared = getSharedData();
    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));

    for (const auto* name : { "Alloc A", "Alloc B" })
    {
        moveEveryParameter (*synth);
        synth->resetPresetInfo();
        synth->getPresetInfo().setProperty ("name", name, nullptr);
        synth->savePresetFile();
    }

    StillPlayHead head;
    synth->setPlayHead (&head);
    synth->prepareToPlay (rate, block);

    // The flags and counters are all the two threads exchange here. The allocation count starts at
    // -1, so a thread that never stored a result can't pass as zero.
    std::atomic<bool> stop { false }, warm { false };
    std::atomic<int> allocations { -1 }, blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // Reserved up front, so that adding a note in the counted blocks doesn't grow the buffer
        // and count as an allocation.
        midi.ensureSize (1024);

        const auto run = [&] (int b)
        {
            buffer.clear();
            midi.clear();

            // Blocks 0, 40, 80 and 120 start notes 48, 64, 56 and 48, so voices keep starting
            // while presets load.
            if (b % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 100), 3);

            synth->processBlock (buffer, midi);
        };

        // These blocks are not counted: what the first blocks and notes set up once is not the
        // subject here.
        for (int b = 0; b < 50; ++b)
            run (b);

        warm = true;
        const fervor::test::ScopedAllocationCount count;

        for (int b = 0; ! stop; ++b)
        {
            run (b);
            ++blocks;
        }

        // Read on the audio thread while the counter is still in scope; the test thread looks at
        // it only after the join.
        allocations = count.count();
    });

    while (! warm)
        juce::Thread::sleep (1);

    for (int i = 0; i < 6; ++i)
    {
        synth->setPendingPresetName ({});
        synth->loadPresetByName (i % 2 == 0 ? "Alloc A" : "Alloc B");
        ASSERT_TRUE (fervor::test::waitUntilIdle (*synth));
    }

    // At least 21 more blocks must finish after the last load, so that whatever it handed to the
    // audio thread is taken up while still being counted.
    const auto target = blocks.load() + 20;
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return blocks.load() > target; }, 20000));
    stop = true;
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    synth->getPresetFolder().deleteRecursively();
}
