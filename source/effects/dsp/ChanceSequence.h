#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** Sixteen step probabilities of a rhythmic effect (the glitch machine, the chance gate): at each
    sixteenth-note step the effect asks whether that step fires.

    The editor's step view writes the probabilities on the message thread while the audio thread
    draws; each probability is a single atomic float, so neither side waits or sees a torn value.
    The random generator is used by the drawing thread only. */
class ChanceSequence
{
public:
    static constexpr int numSteps = 16;

    /** Colours (ARGB) in which step views draw a sequence. */
    static constexpr juce::uint32 stepColour = 0xff00008b;
    static constexpr juce::uint32 firedStepColour = 0xffffa500;

    /** Every probability 0; the generator is seeded from the current time's milliseconds. */
    ChanceSequence();

    /** Probability 0 .. 1 of a step; 0 for a step outside 0 .. 15. */
    float getProbability (int step) const noexcept;

    /** Sets a step's probability, limited to 0 .. 1 (a value that is not a number counts as 0).
        Steps outside 0 .. 15 are ignored. */
    void setProbability (int step, float probability) noexcept;

    /** Draws x in [0, 0.9999999] and fires when the step's probability exceeds it, so a
        probability of 0 never fires and one of 1 always does. A step that fires becomes the
        last fired step. */
    bool shouldFire (int step) noexcept;

    /** The last step whose draw fired; -1 before any did and after clearLastFiredStep. */
    int getLastFiredStep() const noexcept              { return lastFiredStep.load (std::memory_order_relaxed); }
    void clearLastFiredStep() noexcept                 { lastFiredStep.store (-1, std::memory_order_relaxed); }

    /** Reseeds the generator, so a run of draws can be repeated. */
    void setSeed (juce::int64 seed) noexcept           { random.setSeed (seed); }

    /** Property name under which a step's probability is stored: "prob" + step number. */
    static juce::Identifier propertyName (int step);

    /** Writes every probability as the property propertyName (step) of a state tree (anything
        with juce::ValueTree's setProperty). */
    template <typename StateTree>
    void saveState (StateTree& tree) const
    {
        for (int step = 0; step < numSteps; ++step)
            tree.setProperty (propertyName (step), (double) getProbability (step), nullptr);
    }

    /** Reads every probability back from a state tree (anything with juce::ValueTree's
        getProperty); a missing property gives 0. */
    template <typename StateTree>
    void loadState (const StateTree& tree)
    {
        for (int step = 0; step < numSteps; ++step)
            setProbability (step, (float) tree.getProperty (propertyName (step), 0.0));
    }

private:
    std::array<std::atomic<float>, numSteps> probabilities;
    juce::Random random;
    std::atomic<int> lastFiredStep { -1 };
};
