#pragma once

// What the fuzz entries, their deterministic drivers and the reader tests share: a log that drops
// every line, a mutator that turns a valid input into a damaged one, and hostile inputs that the
// framework's own readers cannot survive.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace fervor::fuzz
{
/** Drops log lines: a fuzzer hands over thousands of refused inputs. */
struct SilentLogger : juce::Logger
{
    ~SilentLogger() override
    {
        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (nullptr);
    }

    void logMessage (const juce::String&) override {}
};

inline SilentLogger& silentLogger()
{
    static SilentLogger logger;
    return logger;
}

/** Makes the silent logger the current one while it lives, unless another logger is set. */
struct ScopedSilentLog
{
    ScopedSilentLog()
    {
        if (juce::Logger::getCurrentLogger() == nullptr)
            juce::Logger::setCurrentLogger (&silentLogger());
    }

    ~ScopedSilentLog()
    {
        if (juce::Logger::getCurrentLogger() == &silentLogger())
            juce::Logger::setCurrentLogger (nullptr);
    }
};

/** An XML document whose declared entities expand into each other: the framework's XML parser
    recurses until the stack overflows. */
inline constexpr const char* xmlEntityCycle =
    "<!DOCTYPE r [<!ENTITY ab \"&ab;\"> <!ENTITY b \"&xxxxab;\">]><r>&ab;</r>";

/** XML text nested the given number of elements deep. */
inline juce::String deeplyNestedXml (int levels)
{
    juce::String text;
    text.preallocateBytes ((size_t) levels * 7);

    for (int i = 0; i < levels; ++i)
        text << "<a>";

    for (int i = 0; i < levels; ++i)
        text << "</a>";

    return text;
}

/** One to eight random edits of a seed: a flipped byte, a truncation, inserted random bytes, a
    huge count written where a count may be, or a duplicated slice. */
inline juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock m (seed);
    const auto edits = 1 + random.nextInt (8);

    for (int e = 0; e < edits; ++e)
    {
        const auto size = (int) m.getSize();

        switch (random.nextInt (5))
        {
            case 0: // flip a byte
                if (size > 0)
                    static_cast<juce::uint8*> (m.getData())[random.nextInt (size)] = (juce::uint8) random.nextInt (256);
                break;
            case 1: // truncate
                if (size > 0)
                    m.setSize ((size_t) random.nextInt (size));
                break;
            case 2: // insert random bytes
            {
                juce::MemoryBlock extra ((size_t) (1 + random.nextInt (16)));
                random.fillBitsRandomly (extra.getData(), extra.getSize());
                m.insert (extra.getData(), extra.getSize(), (size_t) random.nextInt (size + 1));
                break;
            }
            case 3: // a large count where a count may be
                if (size > 4)
                {
                    auto* bytes = static_cast<juce::uint8*> (m.getData());
                    const auto at = random.nextInt (size - 4);
                    bytes[at] = 4;
                    bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0xff;
                }
                break;
            default: // duplicate a slice
                if (size > 1)
                {
                    const auto start = random.nextInt (size - 1);
                    const auto length = 1 + random.nextInt (size - start - 1);
                    juce::MemoryBlock slice (static_cast<const char*> (m.getData()) + start, (size_t) length);
                    m.append (slice.getData(), slice.getSize());
                }
                break;
        }
    }

    return m;
}
/** Feeds a reader a run of inputs: every third one random bytes (up to maxNoiseBytes), the others
    mutated seeds. Returns how many the feed called broken and the first of them in base64. */
template <typename Feed>
std::pair<int, juce::String> feedMutations (const std::vector<juce::MemoryBlock>& seeds, Feed&& feed,
                                            juce::int64 randomSeed, int count, int maxNoiseBytes = 256)
{
    juce::Random random (randomSeed);
    int broken = 0;
    juce::String firstBroken;

    for (int i = 0; i < count; ++i)
    {
        juce::MemoryBlock input;

        if (i % 3 == 0)
        {
            input.setSize ((size_t) random.nextInt (maxNoiseBytes));
            random.fillBitsRandomly (input.getData(), input.getSize());
        }
        else
        {
            input = mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random);
        }

        if (! feed (input) && broken++ == 0)
            firstBroken = input.toBase64Encoding();
    }

    return { broken, firstBroken };
}
} // namespace fervor::fuzz
