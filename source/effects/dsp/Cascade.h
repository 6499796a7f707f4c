#pragma once

#include "effects/dsp/Biquad.h"
#include "effects/dsp/FusedRuns.h"
#include "effects/dsp/Layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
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

        /** Clears the stages from firstStage on: stages a design starts to use again begin
            from silence instead of the history they stopped with. */
        void resetFrom (int firstStage) noexcept
        {
            for (size_t i = (size_t) std::max (0, firstStage); i < stages.size(); ++i)
                stages[i].reset();
        }

        /** Whether the state of every stage in use is sound (see the state type's isSound). */
        bool isSound (int numStagesInUse) const noexcept
        {
            for (size_t i = 0; i < (size_t) std::min (numStagesInUse, MaxStages); ++i)
                if (! stages[i].isSound())
                    return false;

            return true;
        }

        /** Whether the stages in use hold the same values as another state's. */
        bool sameAs (const State& other, int numStagesInUse) const noexcept
        {
            for (size_t i = 0; i < (size_t) std::min (numStagesInUse, MaxStages); ++i)
                if (! (stages[i] == other.stages[i]))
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

    /** Runs a stretch of samples through every stage, in place. */
    template <class StateType, typename Sample>
    void processRun (Sample* data, int numSamples, State<StateType>& state) const noexcept
    {
        if (numStages == 1)
        {
            if constexpr (std::is_same_v<StateType, DirectFormI>)
            {
                if (FusedRuns::available())
                {
                    FusedRuns::run (data, numSamples, stages[0], state.stages[0]);
                    return;
                }
            }

            // Coefficients and state in locals, where the recursion runs in registers.
            const Biquad s = stages[0];
            auto st = state.stages[0];

            for (int i = 0; i < numSamples; ++i)
                data[i] = static_cast<Sample> (st.process (static_cast<double> (data[i]), s));

            state.stages[0] = st;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            data[i] = static_cast<Sample> (process (static_cast<double> (data[i]), state));
    }

    /** Runs a stretch of two channels through every stage, in place, the two recursions side by
        side (each waits on its own previous sample only, so they overlap). */
    template <class StateType, typename Sample>
    void processRun (Sample* first, Sample* second, int numSamples,
                     State<StateType>& firstState, State<StateType>& secondState) const noexcept
    {
        if (numStages == 1)
        {
            if constexpr (std::is_same_v<StateType, DirectFormI>)
            {
                if (FusedRuns::available())
                {
                    FusedRuns::run (first, second, numSamples, stages[0], firstState.stages[0], secondState.stages[0]);
                    return;
                }
            }

            const Biquad s = stages[0];
            auto st1 = firstState.stages[0];
            auto st2 = secondState.stages[0];

            for (int i = 0; i < numSamples; ++i)
            {
                first[i] = static_cast<Sample> (st1.process (static_cast<double> (first[i]), s));
                second[i] = static_cast<Sample> (st2.process (static_cast<double> (second[i]), s));
            }

            firstState.stages[0] = st1;
            secondState.stages[0] = st2;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            first[i] = static_cast<Sample> (process (static_cast<double> (first[i]), firstState));
            second[i] = static_cast<Sample> (process (static_cast<double> (second[i]), secondState));
        }
    }

    /** Builds the stages from a digital pole/zero layout and scales them so that the whole
        cascade has the layout's gain at its normalisation frequency. Every stage is first brought
        to unity gain there on its own: one overall scale would leave the inner stages of a high
        order cascade many orders of magnitude away from the signal's level. */
    template <int MaxPoles>
    void setLayout (const Layout<MaxPoles>& layout) noexcept
    {
        static_assert ((MaxPoles + 1) / 2 <= MaxStages, "layout does not fit into the cascade");

        numStages = layout.getNumPairs();

        if (numStages == 0)
            return;

        const double w = layout.getNormalW();
        const complex_t czn1 = std::polar (1.0, -w);
        const complex_t czn2 = czn1 * czn1;

        double unscaledGain = 1.0; // of the stages that cannot be brought to unity (a zero there)

        for (int i = 0; i < numStages; ++i)
        {
            auto& s = stages[(size_t) i];
            s.setPoleZeroPair (layout[i]);
            const double gain = std::abs (stageResponse (s, czn1, czn2));

            if (gain > 0.0 && std::isfinite (gain))
                s.applyScale (1.0 / gain);
            else
                unscaledGain *= gain;
        }

        if (unscaledGain > 0.0 && std::isfinite (unscaledGain))
            stages[0].applyScale (layout.getNormalGain() / unscaledGain);
    }

protected:
    void setNumStages (int count) noexcept { numStages = count; }
    Biquad& stage (int index) noexcept { return stages[(size_t) index]; }

private:
    static complex_t stageResponse (const Biquad& s, complex_t czn1, complex_t czn2) noexcept
    {
        return (s.getB0() + s.getB1() * czn1 + s.getB2() * czn2)
             / (1.0 + s.getA1() * czn1 + s.getA2() * czn2);
    }

    std::array<Biquad, (size_t) MaxStages> stages {};
    int numStages = 0;
};

} // namespace Dsp
