/*
 * Keeps one musical position that several threads may write and read at once. Writers take
 * writeLock, change writerCopy and end with publish, which copies it into the atomic words between
 * two steps of the sequence counter. Readers go through getPositionInfo, which repeats its copy
 * until the counter is even and unchanged. A new writer must keep that shape: lock, change,
 * publish before the lock is released. None of the writers here sends a change message.
 */
#include "core/CustomPlayHead.h"
#include <cstring>
#include <thread>

CustomPlayHead::CustomPlayHead()
{
    writerCopy.setTimeSignature (TimeSignature { 4, 4 });
    writerCopy.setBpm (120.0);
    writerCopy.setPpqPosition (0.0);
    writerCopy.setPpqPositionOfLastBarStart (0.0);
    writerCopy.setFrameRate (FrameRate().withBaseRate (30));
    writerCopy.setIsPlaying (true);
    writerCopy.setIsRecording (false);
    writerCopy.setIsLooping (false);
    // No lock is needed, since no other thread can hold the object yet. Without this call readers
    // would get all-zero words instead of the defaults above.
    publish();
}

//==============================================================================
void CustomPlayHead::publish() noexcept
{
    std::array<std::uint64_t, numWords> raw {};
    std::memcpy (raw.data(), &writerCopy, sizeof (PositionInfo));

    // Relaxed is enough, as only the holder of writeLock changes the counter. An odd value marks a
    // write in progress: 6 becomes 7 here and 8 at the end.
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    // A reader that picks up one of the new words below is thereby bound to notice the changed
    // counter in its second check.
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < numWords; ++i)
        words[i].store (raw[i], std::memory_order_relaxed);

    sequence.store (s + 2, std::memory_order_release);
}

CustomPlayHead::PositionInfo CustomPlayHead::getPositionInfo() const noexcept
{
    std::array<std::uint64_t, numWords> raw {};

    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            for (size_t i = 0; i < numWords; ++i)
                raw[i] = words[i].load (std::memory_order_relaxed);

            // Keeps the word loads ahead of the second counter load; otherwise the check could
            // pass on words read after it.
            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                break;
        }

        std::this_thread::yield();
    }

    PositionInfo result;
    std::memcpy (static_cast<void*> (&result), raw.data(), sizeof (PositionInfo));
    return result;
}

juce::Optional<CustomPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return getPositionInfo();
}

//==============================================================================
double CustomPlayHead::getBpm() const noexcept
{
    return getPositionInfo().getBpm().orFallback (120.0);
}

std::optional<double> CustomPlayHead::getPpqPosition() const noexcept
{
    if (const auto ppq = getPositionInfo().getPpqPosition())
        return *ppq;

    return std::nullopt;
}

int CustomPlayHead::getNumerator() const noexcept
{
    if (const auto sig = getPositionInfo().getTimeSignature())
        return sig->numerator;

    return 4;
}

int CustomPlayHead::getBeatInBar() const noexcept
{
    // One copy serves both values, so numerator and position stem from the same write.
    const auto position = getPositionInfo();
    const int numerator = position.getTimeSignature() ? position.getTimeSignature()->numerator : 4;

    if (numerator == 0)
        return 1;

    // Position 6.5 with a numerator of 4 gives 6 % 4 + 1 = 3.
    const auto ppq = (float) position.getPpqPosition().orFallback (0.0);
    return (int) ppq % numerator + 1;   // truncation towards zero, remainder keeps the sign
}

bool CustomPlayHead::isPlaying() const noexcept
{
    return getPositionInfo().getIsPlaying();
}

//==============================================================================
void CustomPlayHead::advance (int numSamples, float sampleRate) noexcept
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    auto& p = writerCopy;

    // Whole samples are counted exactly (a single-precision sum would stop counting odd block
    // sizes after a few minutes).
    const auto samples = p.getTimeInSamples().orFallback (0) + (juce::int64) numSamples;
    p.setTimeInSamples (samples);
    p.setIsPlaying (true);

    // Holds the position before this step; copyFrom falls back on it when a host reports none.
    previousPpqPosition = p.getPpqPosition().orFallback (0.0);

    const auto bpm = (float) p.getBpm().orFallback (120.0);
    // Quarter notes in this block: 480 samples at 48000 and 120 bpm give 480 * (2 / 48000) = 0.02.
    const float increment = (float) numSamples * (bpm * 0.016666668f * (1.0f / sampleRate));
    p.setPpqPosition (previousPpqPosition + (double) increment);

    if (sampleRate > 0.0f)
        p.setTimeInSeconds ((double) samples / (double) sampleRate);

    publish();
}

void CustomPlayHead::copyFrom (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    // The host is asked before the lock is taken, so its code does not run while other writers
    // spin.
    const auto hostPosition = host->getPosition();

    if (! hostPosition.hasValue())
        return;

    const juce::SpinLock::ScopedLockType lock (writeLock);
    auto& p = writerCopy;
    const auto& h = *hostPosition;

    if (h.getTimeSignature())
        p.setTimeSignature (h.getTimeSignature());

    // A tempo the host leaves out keeps the stored one, as the signature above does.
    p.setBpm (h.getBpm().orFallback (p.getBpm().orFallback (120.0)));

    p.setIsPlaying (h.getIsPlaying());
    p.setIsRecording (h.getIsRecording());
    p.setIsLooping (h.getIsLooping());

    p.setPpqPosition (h.getPpqPosition().orFallback (previousPpqPosition));
    previousPpqPosition = *p.getPpqPosition();

    p.setPpqPositionOfLastBarStart (h.getPpqPositionOfLastBarStart().orFallback (0.0));
    // These three are taken as they come, so a value the host leaves out becomes empty here too.
    p.setFrameRate (h.getFrameRate());
    p.setTimeInSeconds (h.getTimeInSeconds());
    p.setTimeInSamples (h.getTimeInSamples());

    publish();
}

void CustomPlayHead::setBpm (double bpm) noexcept
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    writerCopy.setBpm (bpm);
    publish();
}

void CustomPlayHead::setPosition (const PositionInfo& newPosition) noexcept
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    writerCopy = newPosition;
    previousPpqPosition = newPosition.getPpqPosition().orFallback (previousPpqPosition);
    publish();
}
