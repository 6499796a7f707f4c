#pragma once

#include "effects/dsp/Filter.h"
#include "effects/dsp/FilterState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Dsp
{
/** Implements the descriptive side of Filter for one design class (see RBJ::Design for the
    shape a design class has). */
template <class DesignClass>
class FilterDesignBase : public Filter
{
public:
    Kind getKind() const override { return DesignClass::getKind(); }
    std::string getName() const override { return DesignClass::getName(); }
    int getNumParams() const override { return DesignClass::NumParams; }

    ParamInfo getParamInfo (int index) const override
    {
        return (index >= 0 && index < DesignClass::NumParams) ? DesignClass::getParamInfo (index)
                                                              : ParamInfo();
    }

    std::vector<PoleZeroPair> getPoleZeros() const override { return design.getPoleZeros(); }
    complex_t response (double normalizedFrequency) const override { return design.response (normalizedFrequency); }

protected:
    void doSetParams (const Params& newParams) override { design.setParams (newParams); }

    DesignClass design;
};

/** A design with the processing state of Channels channels. Parameter changes take effect at
    once. StateType is DirectFormI or DirectFormII. */
template <class DesignClass, int Channels, class StateType = DirectFormII>
class FilterDesign : public FilterDesignBase<DesignClass>
{
public:
    static_assert (Channels > 0, "a filter needs at least one channel");

    FilterDesign() { this->setParams (this->getDefaultParams()); }

    int getNumChannels() const override { return Channels; }

    void reset() override
    {
        for (auto& s : states)
            s.reset();
    }

    void process (int numSamples, float* const* arrayOfChannels) override { processBlock (numSamples, arrayOfChannels); }
    void process (int numSamples, double* const* arrayOfChannels) override { processBlock (numSamples, arrayOfChannels); }

protected:
    using ChannelState = typename DesignClass::template State<StateType>;

    /** Whether a block can be filtered on its first channel alone: a mono signal through
        channels whose states are in step gives the same result on both. After filtering such a
        block with mono set, call finishMonoBlock. */
    template <typename Sample>
    bool isMonoBlock (int numSamples, Sample* const* arrayOfChannels) const noexcept
    {
        if constexpr (Channels == 2)
            return arrayOfChannels[0] != nullptr && arrayOfChannels[1] != nullptr
                && states[0].sameAs (states[1], runningStages)
                && sameSamples (arrayOfChannels[0], arrayOfChannels[1], numSamples);
        else
            return false;
    }

    /** Gives the second channel the first one's result and state. */
    template <typename Sample>
    void finishMonoBlock (int numSamples, Sample* const* arrayOfChannels) noexcept
    {
        std::copy (arrayOfChannels[0], arrayOfChannels[0] + numSamples, arrayOfChannels[1]);
        states[1] = states[0];
    }

    /** Filters the samples start..end-1 with a design; with mono set, only the first channel
        (see isMonoBlock). */
    template <typename Sample>
    void processChannels (int start, int end, Sample* const* arrayOfChannels, const DesignClass& d, bool mono) noexcept
    {
        if (start >= end)
            return;

        // Stages that a higher order brings back start from silence, not from the history they
        // stopped with when a lower order left them out.
        if (d.getNumStages() > runningStages)
            for (auto& s : states)
                s.resetFrom (runningStages);

        runningStages = d.getNumStages();
        const int n = end - start;

        if (mono)
        {
            d.processRun (arrayOfChannels[0] + start, n, states[0]);
            keepSound (states[0]);
            return;
        }

        if constexpr (Channels == 2)
        {
            if (arrayOfChannels[0] != nullptr && arrayOfChannels[1] != nullptr)
            {
                d.processRun (arrayOfChannels[0] + start, arrayOfChannels[1] + start, n, states[0], states[1]);
                keepSound (states[0]);
                keepSound (states[1]);
                return;
            }
        }

        for (int c = 0; c < Channels; ++c)
        {
            if (auto* dest = arrayOfChannels[c])
            {
                d.processRun (dest + start, n, states[(size_t) c]);
                keepSound (states[(size_t) c]);
            }
        }
    }

    std::array<ChannelState, (size_t) Channels> states {};

private:
    /** Whether two channels hold the same samples (a non-number never matches). */
    template <typename Sample>
    static bool sameSamples (const Sample* a, const Sample* b, int numSamples) noexcept
    {
        constexpr int chunk = 16;

        for (int i = 0; i < numSamples; i += chunk)
        {
            // Compared a chunk at a time without an early exit inside, so the compare vectorises.
            const int m = std::min (chunk, numSamples - i);
            bool differs = false;

            for (int j = 0; j < m; ++j)
                differs |= ! (a[i + j] == b[i + j]);

            if (differs)
                return false;
        }

        return true;
    }

    void keepSound (ChannelState& state) const noexcept
    {
        // A non-number that got in, an overflow or a runaway (see runawayStateLevel) would
        // otherwise stay in the recursion for good or for long: start again from silence.
        if (! state.isSound (runningStages))
            state.reset();
    }

    template <typename Sample>
    void processBlock (int numSamples, Sample* const* arrayOfChannels) noexcept
    {
        if (arrayOfChannels == nullptr || numSamples <= 0)
            return;

        const bool mono = isMonoBlock (numSamples, arrayOfChannels);
        processChannels (0, numSamples, arrayOfChannels, this->design, mono);

        if (mono)
            finishMonoBlock (numSamples, arrayOfChannels);
    }

    int runningStages = 0;
};

/** A design whose parameter changes glide: after each change every slot moves from where it
    stands to the new value over the given number of samples, in equal steps of its control
    value (so frequencies glide evenly in octaves, Q and slope evenly in powers of two, gains
    evenly in dB), with the coefficients recomputed every coefficientInterval samples on the way
    and on its last sample; the samples between two updates run as one stretch. A change made
    during a glide starts a new glide from the current position. Changes of the sample-rate
    slot, and reset(), jump to the target at once; an order slot takes its new value at once
    while the other slots glide. The result does not depend on how the samples are split into
    blocks. */
template <class DesignClass, int Channels, class StateType = DirectFormI>
class SmoothedFilterDesign : public FilterDesign<DesignClass, Channels, StateType>
{
public:
    /** Samples between coefficient updates during a glide. */
    static constexpr int coefficientInterval = 8;

    explicit SmoothedFilterDesign (int transitionSamplesToUse)
        : transitionSamples (std::max (0, transitionSamplesToUse))
    {
        for (int i = 0; i < DesignClass::NumParams; ++i)
            infos[(size_t) i] = DesignClass::getParamInfo (i);

        finishTransition();
    }

    int getTransitionSamples() const noexcept { return transitionSamples; }

    /** True while the parameters are still gliding towards the last values set. */
    bool isInTransition() const noexcept { return remaining > 0; }

    void reset() override
    {
        FilterDesign<DesignClass, Channels, StateType>::reset();
        finishTransition();
    }

    void process (int numSamples, float* const* arrayOfChannels) override { processBlock (numSamples, arrayOfChannels); }
    void process (int numSamples, double* const* arrayOfChannels) override { processBlock (numSamples, arrayOfChannels); }

protected:
    void doSetParams (const Params& target) override { startGlide (target, transitionSamples); }

private:
    void startGlide (const Params& target, int length)
    {
        FilterDesign<DesignClass, Channels, StateType>::doSetParams (target);

        if (length == 0 || ! (current[0] == target[0]))
        {
            finishTransition();
            return;
        }

        bool moves = false;

        for (int i = 0; i < DesignClass::NumParams; ++i)
        {
            const auto& info = infos[(size_t) i];
            const double from = info.toControlValue (current[i]);
            const double to = info.toControlValue (target[i]);

            if (! std::isfinite (from) || ! std::isfinite (to) || info.getId() == idOrder)
            {
                // Nothing sensible to glide along: jump (the design limits unusable values). An
                // order jumps as well: every order places all poles anew, so passing through the
                // orders in between would only add jumps, each a kick to the resonant sections.
                current[i] = target[i];
                control[i] = to;
                step[i] = 0.0;
                continue;
            }

            control[i] = from;
            step[i] = (to - from) / length;
            moves = moves || current[i] != target[i];
        }

        if (! moves)
        {
            finishTransition();
            return;
        }

        remaining = glideLength = length;

        // The positions at the updates follow from the first by equal steps: one multiply (or
        // add) per update instead of a conversion from the control value.
        const double firstElapsed = (double) (length - ((length - 1) / coefficientInterval) * coefficientInterval);

        for (int i = 0; i < DesignClass::NumParams; ++i)
        {
            const auto& info = infos[(size_t) i];

            if (step[i] != 0.0 && info.hasEvenSteps())
            {
                next[i] = info.toNativeValue (control[i] + step[i] * firstElapsed);
                stride[i] = info.nativeStep (step[i] * coefficientInterval);
            }
        }
    }

    void finishTransition() noexcept
    {
        current = this->getParams();
        step.clear();
        remaining = 0;
        transitionDesign.setParams (current);
    }

    /** Recomputes the gliding coefficients for the position after the sample that leaves
        `left` samples of the glide (called once for each multiple of coefficientInterval, in
        order). */
    void updateTransition (int left) noexcept
    {
        if (left == 0)
        {
            current = this->getParams();
        }
        else
        {
            for (int p = 0; p < DesignClass::NumParams; ++p)
            {
                if (step[p] == 0.0)
                    continue;

                const auto& info = infos[(size_t) p];

                if (! info.hasEvenSteps())
                {
                    current[p] = info.toNativeValue (control[p] + step[p] * (double) (glideLength - left));
                    continue;
                }

                current[p] = next[p];
                next[p] = info.stepsMultiply() ? next[p] * stride[p] : next[p] + stride[p];
            }
        }

        transitionDesign.setParams (current);
    }

    template <typename Sample>
    void processBlock (int numSamples, Sample* const* arrayOfChannels) noexcept
    {
        if (arrayOfChannels == nullptr || numSamples <= 0)
            return;

        const bool mono = this->isMonoBlock (numSamples, arrayOfChannels);
        int i = 0;

        while (remaining > 0 && i < numSamples)
        {
            // The sample that leaves a multiple of the interval (or nothing) to go takes new
            // coefficients; the samples up to the next such sample share them.
            if ((remaining - 1) % coefficientInterval == 0)
                updateTransition (remaining - 1);

            const int toNextUpdate = (remaining - 1) % coefficientInterval == 0 ? coefficientInterval
                                                                                : (remaining - 1) % coefficientInterval;
            const int run = std::min ({ toNextUpdate, remaining, numSamples - i });

            this->processChannels (i, i + run, arrayOfChannels, transitionDesign, mono);
            remaining -= run;
            i += run;
        }

        this->processChannels (i, numSamples, arrayOfChannels, this->design, mono);

        if (mono)
            this->finishMonoBlock (numSamples, arrayOfChannels);
    }

    std::array<ParamInfo, (size_t) DesignClass::NumParams> infos {};
    DesignClass transitionDesign;
    Params current, control, step;
    Params next, stride; // a slot's native value at the next update, and its change per update
    int remaining = 0;
    int glideLength = 0;
    const int transitionSamples;
};

} // namespace Dsp
