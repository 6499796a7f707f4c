#pragma once

#include "effects/dsp/Biquad.h"
#include "effects/dsp/Layout.h"

#include <array>
#include <cmath>
#include <vector>

namespace Dsp
{
/** A chain of up to MaxStages biquad sections. Designs derive from it and set its stages; a
    State of any section state type (DirectFormI, DirectFormII) runs samples through it. All
    storage is fixed, so copying a cascade or processing with it never allocates. */
template <int MaxStages>
class Cascade
{
public:
    static constexpr int maxStages = MaxStages;

    /** The processing state of one channel: one section state per stage. */
    template <class StateType>
    class State
    {
    public:
        void reset() noexcept
        {
            for (auto& s : stages)
                s.reset();
        }

        bool isFinite() const noexcept
        {
            for (const auto& s : stages)
                if (! s.isFinite())
                    return false;

            return true;
        }

        std::array<StateType, (size_t) MaxStages> stages {};
    };

    int getNumStages() const noexcept { return numStages; }
    const Biquad& operator[] (int index) const noexcept { return stages[(size_t) index]; }

    /** The product of the stages' responses at a frequency given as a fraction of the sample rate. */
    complex_t response (double normalizedFrequency) const noexcept
    {
        complex_t result (1.0, 0.0);

        for (int i = 0; i < numStages; ++i)
            result *= stages[(size_t) i].response (normalizedFrequency);

        return result;
    }

    /** The poles and zeros of every stage (for display; allocates). */
    std::vector<PoleZeroPair> getPoleZeros() const
    {
        std::vector<PoleZeroPair> result;
        result.reserve ((size_t) numStages);

        for (int i = 0; i < numStages; ++i)
            result.push_back (stages[(size_t) i].getPoleZeros());

        return result;
    }

    /** Runs one sample through every stage. */
    template <class StateType>
    double process (double in, State<StateType>& state) const noexcept
    {
        for (int i = 0; i < numStages; ++i)
            in = state.stages[(size_t) i].process (in, stages[(size_t) i]);

        return in;
    }

    /** Builds the stages from a digital pole/zero layout and scales the first stage so that the
        whole cascade has the layout's gain at its normalisation frequency. */
    template <int MaxPoles>
    void setLayout (const Layout<MaxPoles>& layout) noexcept
    {
        static_assert ((MaxPoles + 1) / 2 <= MaxStages, "layout does not fit into the cascade");

        numStages = layout.getNumPairs();

        for (int i = 0; i < numStages; ++i)
            stages[(size_t) i].setPoleZeroPair (layout[i]);

        if (numStages == 0)
            return;

        const double gain = std::abs (response (layout.getNormalW() / (2.0 * doublePi)));

        if (gain > 0.0 && std::isfinite (gain))
            stages[0].applyScale (layout.getNormalGain() / gain);
    }

protected:
    void setNumStages (int count) noexcept { numStages = count; }
    Biquad& stage (int index) noexcept { return stages[(size_t) index]; }

private:
    std::array<Biquad, (size_t) MaxStages> stages {};
    int numStages = 0;
};

} // namespace Dsp
