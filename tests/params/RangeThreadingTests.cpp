// A value object's ranges change on one thread (a state load, a voice rebuild) while others read
// them (the audio thread, the notifier): every reader sees one whole published range, never the
// start of one and the end or skew of another.

#include "params/MidiParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct PublishedRange
{
    float start, end, skew;

    bool matches (const juce::NormalisableRange<float>& r) const noexcept
    {
        return r.start == start && r.end == end && r.skew == skew;
    }
};

constexpr PublishedRange first { 0.0f, 1.0f, 1.0f }, second { 100.0f, 200.0f, 0.3f };
} // namespace

TEST (RangeThreading, ReadersSeeOnlyWholeRangesWhileAnotherThreadChangesThem)
{
    MidiParam param ("Freq", { first.start, first.end, 0.0f, first.skew });
    auto* vo = param.getValueObject();

    std::atomic<bool> done { false };
    std::atomic<int> tornFull { 0 }, tornCurrent { 0 }, strayText { 0 }, reads { 0 };

    std::thread writer ([&]
    {
        for (int i = 0; i < 4000; ++i)
        {
            const auto& next = (i % 2 == 0) ? second : first;
            param.setRangeForMode ((int) ParameterValueObject::RangeMode::unquantised,
                                   { next.start, next.end, 0.0f, next.skew }, false);
        }

        done = true;
    });

    auto reader = [&]
    {
        while (! done.load())
        {
            const auto& full = vo->getFullRange();
            const auto& current = vo->getCurrentRange();

            if (! first.matches (full) && ! second.matches (full))
                ++tornFull;

            if (! (current.start == first.start && current.end == first.end)
                && ! (current.start == second.start && current.end == second.end))
                ++tornCurrent;

            // The host's view: one normalised value maps into one of the two ranges.
            const auto plain = param.getNormalisableRange().convertFrom0to1 (0.5f);

            if (! (plain >= first.start && plain <= first.end) && ! (plain >= second.start && plain <= second.end))
                ++strayText;

            ++reads;
        }
    };

    std::thread audio (reader), notifier (reader);
    writer.join();
    audio.join();
    notifier.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (tornFull.load(), 0);
    EXPECT_EQ (tornCurrent.load(), 0);
    EXPECT_EQ (strayText.load(), 0);
}

TEST (RangeThreading, ARepeatedChangeReusesTheSetItPublishedBefore)
{
    ParameterValueObject::Ptr vo = new ParameterValueObject();
    vo->setRangeForMode (0, { 0.0f, 10.0f }, false);
    const auto* tenSet = &vo->getRanges();

    vo->setRangeForMode (0, { 0.0f, 20.0f }, false);
    EXPECT_NE (&vo->getRanges(), tenSet);

    // A state load or a voice rebuild sets the same ranges again: nothing new is kept for it.
    vo->setRangeForMode (0, { 0.0f, 10.0f }, false);
    EXPECT_EQ (&vo->getRanges(), tenSet);
    EXPECT_EQ (vo->getFullRange().end, 10.0f);
}
