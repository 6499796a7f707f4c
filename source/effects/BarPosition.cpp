/*
 * Derives bar length and start fraction from the host's position, with defaults for fields the
 * host leaves out.
 */
#include "effects/BarPosition.h"

#include <cmath>

BarPosition BarPosition::of (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    const auto signature = position.getTimeSignature();
    const int numerator = juce::jlimit (2, 20, signature.hasValue() ? signature->numerator : 4);
    const auto tempo = position.getBpm();
    const double bpm = tempo.hasValue() && *tempo > 0.0 ? *tempo : 120.0;

    BarPosition result;
    result.samplesPerBar = juce::jmax (1, (int) (60.0 / bpm * numerator * juce::jmax (0.0, sampleRate)));

    if (tempo.hasValue() && *tempo == 0.0)
        return result;

    const double ppq = position.getPpqPosition().orFallback (0.0);
    // std::fmod keeps the sign, so a negative position gives a negative fraction, which the test
    // below drops; ppq 6 in a 4-quarter bar gives 0.5.
    const double fraction = std::fmod (ppq, (double) numerator) / numerator;

    if (fraction > 0.0 && fraction < 1.0)
        result.fraction = fraction;

    return result;
}
