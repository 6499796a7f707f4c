/*
 * Decides by weighted chance whether a step fires and remembers the last one that did.
 * Probabilities are limited when written, so shouldFire only compares one with a fresh random
 * draw.
 */
#include "effects/dsp/ChanceSequence.h"

#include <cmath>

namespace
{
/** juce::Random::nextFloat can round up to 1.0; the draw never reaches it, so 1 always fires. */
constexpr float highestDraw = 0.9999999f;
} // namespace

ChanceSequence::ChanceSequence()
    : random (juce::Time::getCurrentTime().getMilliseconds())
{
    for (auto& p : probabilities)
        p.store (0.0f, std::memory_order_relaxed);
}

float ChanceSequence::getProbability (int step) const noexcept
{
    return juce::isPositiveAndBelow (step, numSteps) ? probabilities[(size_t) step].load (std::memory_order_relaxed)
                                                     : 0.0f;
}

void ChanceSequence::setProbability (int step, float probability) noexcept
{
    // A NaN fails both comparisons of a clamp and would pass through it, hence the separate test.
    if (juce::isPositiveAndBelow (step, numSteps))
        probabilities[(size_t) step].store (std::isnan (probability) ? 0.0f : juce::jlimit (0.0f, 1.0f, probability),
                                            std::memory_order_relaxed);
}

bool ChanceSequence::shouldFire (int step) noexcept
{
    // The draw comes before the step is looked at, so every call advances the generator, even for
    // a step that cannot fire.
    const float draw = juce::jmin (highestDraw, random.nextFloat());

    if (getProbability (step) > draw)
    {
        lastFiredStep.store (step, std::memory_order_relaxed);
        return true;
    }

    return false;
}

juce::Identifier ChanceSequence::propertyName (int step)
{
    return "prob" + juce::String (step);
}
