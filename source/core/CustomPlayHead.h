#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <optional>

/** The one musical clock of a process, kept by the shared data object.

    The top-level processor moves it once per block: its own clock in the standalone program
    (advance), a copy of the host's position in a plug-in (copyFrom). Every processor, automator,
    envelope and editor reads it.

    Several plug-in instances of one process may write it from their own audio threads. Writers
    are serialised by a short spin lock (a few hundred nanoseconds of copying at most); readers
    never lock: the position is published under a sequence counter and a reader retries the copy
    when a write overlapped it, so nobody ever sees a half-written position.
*/
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();

    /** A consistent copy of the stored position; it always has a value. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** The same copy, without the optional wrapper. */
    PositionInfo getPositionInfo() const noexcept;

    double getBpm() const noexcept;                          // 120 when the tempo has no value
    std::optional<double> getPpqPosition() const noexcept;   // empty when it has no value
    int getNumerator() const noexcept;                       // 4 when the signature has no value
    int getBeatInBar() const noexcept;                       // 1-based beat within the bar
    bool isPlaying() const noexcept;

    //==============================================================================
    // Writers (audio threads; setBpm and setPosition also from the message thread)

    /** One step of the own clock: numSamples at sampleRate. */
    void advance (int numSamples, float sampleRate) noexcept;

    /** Takes over the host's position; does nothing for a null play head or no position. */
    void copyFrom (juce::AudioPlayHead* host);

    /** Sets the tempo (tap tempo and the like). */
    void setBpm (double bpm) noexcept;

    /** Replaces the whole position. */
    void setPosition (const PositionInfo& newPosition) noexcept;

private:
    static_assert (std::is_trivially_copyable_v<PositionInfo>, "the position is published word by word");
    static constexpr size_t numWords = (sizeof (PositionInfo) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);

    std::atomic<std::uint32_t> sequence { 0 };
    std::array<std::atomic<std::uint64_t>, numWords> words {};

    juce::SpinLock writeLock;
    PositionInfo writerCopy;         // the writers' own copy (guarded by writeLock)
    double previousPpqPosition = 0;  // guarded by writeLock

    void publish() noexcept;         // call with writeLock held

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};
