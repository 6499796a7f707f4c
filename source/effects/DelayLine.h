#pragma once

#include "effects/AutoFilterProcessor.h"

#include <array>

/** One line of the delay: a ring holding the last seconds of input, the echo read back from it
    at the line's time plus offset, a feedback path that puts the echo back into the ring one time
    later, and a filter stage that colours the echo on its way out.

    Road of one block of n samples: writeInput puts the input into the ring at the write
    position; renderEcho reads the echo from (time + offset) samples back, crossfading over the
    block from the previous read position when the distance changed, adds the echo back into the
    ring at (offset) samples back (so later repeats follow one time apart), runs it through the
    filter stage and adds it, summed to mono and placed by the pan gains, into the output.

    Every index is taken modulo the ring's length and the read distance is held inside the ring,
    so reads and writes never leave it at any tempo. prepare sizes everything; nothing allocates
    on the audio thread. */
struct DelayLine
{
    static constexpr double ringSeconds = 10.0;

    DelayLine();

    /** Sizes the ring (ringSeconds at the rate) and the echo block, clears both and prepares the
        filter stage. Not on the audio thread. */
    void prepare (double sampleRate, int blockSize);

    /** Empties the ring and the echo block (stale echoes dropped). */
    void clear() noexcept;

    /** Writes the first n samples of the input (channels 0 and 1; a mono block fills both) into
        the ring at the write position. */
    void writeInput (juce::AudioBuffer<float>& input, int n) noexcept;

    /** Moves the write position on by n samples without producing an echo (a silent line keeps
        its ring current, so raising it later plays no stale sound). */
    void skip (int n) noexcept;

    /** Reads this block's echo, feeds it back at the given feedback gain (ramped from the last
        block's), filters it and adds it into the first channels of the output with the gains of
        the left and right side (ramped from the last block's). */
    void renderEcho (juce::AudioBuffer<float>& output, int n, float feedback, std::array<float, 2> sideGains,
                     juce::MidiBuffer& midi) noexcept;

    /** The longest read distance (time + offset) a block of n samples can use: the ring less the
        block being written. */
    double longestDistance (int n) const noexcept;

    AutoFilterProcessor filter;

    /** Time and offset in samples; set before renderEcho. */
    double delaySamples = 1000.0, offsetSamples = 0.0;

    juce::AudioBuffer<float> ring { 2, 10240 }, work { 2, 512 };
    int writePosition = 0;

private:
    int wrap (double index) const noexcept;

    double previousDistance = -1.0;
    float lastFeedbackGain = 0.0f;
    std::array<float, 2> lastSideGains {};
};
