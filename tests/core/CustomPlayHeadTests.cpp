/*
 * Checks a transport that keeps the last known position and can be moved in three ways: by its own
 * clock (advance), from a host (copyFrom) or directly (setPosition). Readers take a copy through
 * getPositionInfo. The single-threaded cases pin down which optional fields are empty, kept or
 * replaced after each kind of update. The last case runs writers and readers at once on one
 * transport and looks for copies that mix two writes.
 */
#include <gtest/gtest.h>
#include "core/CustomPlayHead.h"
#include <thread>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

/** A host play head that reports whatever position the test gives it. */
struct FakeHost : juce::AudioPlayHead
{
    // Empty until a test assigns it, and then getPosition reports no position at all.
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};
} // namespace

TEST (CustomPlayHead, FreshTransport)
{
    CustomPlayHead transport;
    const auto p = transport.getPositionInfo();

    EXPECT_EQ (transport.getBpm(), 120.0);
    EXPECT_EQ (transport.getNumerator(), 4);
    ASSERT_TRUE (p.getTimeSignature().hasValue());
    EXPECT_EQ (p.getTimeSignature()->denominator, 4);
    EXPECT_EQ (transport.getPpqPosition(), 0.0);
    EXPECT_EQ (transport.getBeatInBar(), 1);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_FALSE (p.getIsRecording());
    ASSERT_TRUE (p.getFrameRate().hasValue());
    EXPECT_EQ (p.getFrameRate()->getBaseRate(), 30);
    // Samples and seconds start empty, not zero. The torn-read test relies on this to recognise a
    // position that nobody has written yet.
    EXPECT_FALSE (p.getTimeInSamples().hasValue());
    EXPECT_FALSE (p.getTimeInSeconds().hasValue());
    EXPECT_TRUE (transport.getPosition().hasValue());
}

TEST (CustomPlayHead, OwnClockAdvancesByTheBlock)
{
    CustomPlayHead transport;
    transport.advance (512, 44100.0f);

    auto p = transport.getPositionInfo();
    EXPECT_EQ (*p.getTimeInSamples(), 512);
    // 120 bpm is 2 quarter notes a second, so 512 samples at 44100 Hz are 512 * 2 / 44100, about
    // 0.0232 quarter notes.
    EXPECT_NEAR (*p.getPpqPosition(), 512.0 * 2.0 / 44100.0, 1.0e-6);
    EXPECT_NEAR (*p.getTimeInSeconds(), 512.0 / 44100.0, 1.0e-7);

    // An odd block size is still counted exactly after hours of blocks.
    for (int i = 0; i < 400000; ++i)
        transport.advance (441, 44100.0f);

    p = transport.getPositionInfo();
    // The total is 176,400,512 samples. A float holds every integer only up to 2^24, about 16.8
    // million, so a float counter could not follow every step of 441.
    EXPECT_EQ (*p.getTimeInSamples(), 512 + 441 * 400000LL);
    // After 4000 seconds, or 8000 quarter notes, the musical position may drift by half a quarter
    // note, while the sample count above must be exact.
    EXPECT_NEAR (*p.getPpqPosition(), (512.0 + 441.0 * 400000.0) * 2.0 / 44100.0, 0.5);
    EXPECT_EQ (*p.getPpqPositionOfLastBarStart(), 0.0);   // the own clock leaves it alone
}

TEST (CustomPlayHead, HostCopyTakesWhatTheHostHas)
{
    CustomPlayHead transport;
    FakeHost host;

    PositionInfo start;
    start.setPpqPosition (2.0);
    start.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));
    start.setTimeInSamples (100);
    start.setTimeInSeconds (1.0);
    host.position = start;
    transport.copyFrom (&host);

    // Only tempo and the playing flag are set, which shows what survives from the first host
    // position: ppq is kept, but frame rate, seconds and samples are emptied so that no stale time
    // is reported.
    PositionInfo tempoOnly;
    tempoOnly.setBpm (90.0);
    tempoOnly.setIsPlaying (true);
    host.position = tempoOnly;
    transport.copyFrom (&host);

    auto p = transport.getPositionInfo();
    EXPECT_EQ (transport.getBpm(), 90.0);
    EXPECT_NEAR (*p.getPpqPosition(), 2.0, 1.0e-4);   // previous position kept
    // Neither host position had a bar start, yet the field is filled with 0, so it can be
    // dereferenced.
    EXPECT_EQ (*p.getPpqPositionOfLastBarStart(), 0.0);
    EXPECT_FALSE (p.getFrameRate().hasValue());
    EXPECT_FALSE (p.getTimeInSeconds().hasValue());
    EXPECT_FALSE (p.getTimeInSamples().hasValue());
    EXPECT_EQ (transport.getNumerator(), 4);   // no signature from the host: the stored one stays

    PositionInfo full;
    full.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    full.setPpqPosition (5.5);
    full.setPpqPositionOfLastBarStart (3.0);
    full.setTimeInSamples (1234);
    full.setTimeInSeconds (0.5);
    full.setIsPlaying (false);
    full.setIsRecording (true);
    host.position = full;
    transport.copyFrom (&host);

    p = transport.getPositionInfo();
    EXPECT_EQ (transport.getBpm(), 90.0);          // no tempo from the host: the stored one
    EXPECT_EQ (transport.getNumerator(), 3);
    EXPECT_EQ (*p.getPpqPosition(), 5.5);
    EXPECT_EQ (*p.getPpqPositionOfLastBarStart(), 3.0);
    EXPECT_EQ (*p.getTimeInSamples(), 1234);
    EXPECT_FALSE (p.getIsPlaying());
    EXPECT_TRUE (p.getIsRecording());

    // Null host, or a host with no position: nothing changes.
    host.position = juce::nullopt;
    transport.copyFrom (&host);
    transport.copyFrom (nullptr);
    EXPECT_EQ (*transport.getPositionInfo().getPpqPosition(), 5.5);
}

TEST (CustomPlayHead, BeatInBar)
{
    // The beat counts from 1: ppq cut to a whole number, modulo the numerator, plus one. 5.5 in 4
    // gives 5 % 4 + 1 = 2, -1.5 gives -1 + 1 = 0, and a numerator of 0 gives 1 instead of dividing
    // by zero.
    struct Case { double ppq; int numerator; int beat; };
    const Case cases[] = {
        { 0.0, 4, 1 }, { 5.5, 4, 2 }, { 3.99, 4, 4 }, { 7.0, 3, 2 },
        { -1.5, 4, 0 },   // truncation towards zero keeps the remainder's sign
        { 9.0, 0, 1 },
    };

    CustomPlayHead transport;
    for (const auto& c : cases)
    {
        PositionInfo p;
        p.setPpqPosition (c.ppq);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, 4 });
        transport.setPosition (p);
        EXPECT_EQ (transport.getBeatInBar(), c.beat) << "ppq " << c.ppq << " numerator " << c.numerator;
    }
}

TEST (CustomPlayHead, ReadersNeverSeeATornPosition)
{
    // Two writers (as two plug-in instances would) keep every field of the position equal to one
    // counter; readers check that all fields of every copy they take agree.
    CustomPlayHead transport;
    // Ends the writers' loops. It is set only once both readers are joined, so the transport is
    // being written for as long as it is read.
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    auto writer = [&] (int offset)
    {
        FakeHost host;
        for (int i = 0; ! stop; ++i)
        {
            // A double holds integers of this size exactly, so the readers can compare the fields
            // with ==.
            const double v = (double) (offset + i);
            PositionInfo p;
            p.setBpm (v);
            p.setPpqPosition (v);
            p.setPpqPositionOfLastBarStart (v);
            p.setTimeInSeconds (v);
            p.setTimeInSamples ((juce::int64) v);
            // A bool cannot hold the counter, so it carries the counter's parity, which readers
            // can derive again from the tempo.
            p.setIsPlaying ((offset + i) % 2 == 0);
            host.position = p;
            transport.copyFrom (&host);
        }
    };

    auto reader = [&]
    {
        for (int i = 0; i < 200000; ++i)
        {
            const auto p = transport.getPositionInfo();
            const double v = p.getBpm().orFallback (-1.0);

            // A written counter value of 120 has the same tempo, so the empty sample count is what
            // tells the two apart. Without this skip the initial ppq of 0 would count as torn.
            if (v == 120.0 && ! p.getTimeInSamples().hasValue())
                continue;   // the initial position

            const bool consistent = *p.getPpqPosition() == v
                                 && *p.getPpqPositionOfLastBarStart() == v
                                 && p.getTimeInSeconds().orFallback (-1.0) == v
                                 && (double) p.getTimeInSamples().orFallback (-1) == v
                                 && p.getIsPlaying() == (((juce::int64) v) % 2 == 0);
            if (! consistent)
                ++torn;
        }
    };

    // The counters start a billion apart, so a copy that mixes fields of both writers shows up as
    // a mismatch.
    std::thread w1 (writer, 0), w2 (writer, 1000000000);
    std::thread r1 (reader), r2 (reader);
    r1.join();
    r2.join();
    stop = true;
    w1.join();
    w2.join();

    EXPECT_EQ (torn.load(), 0);
}
