#pragma once

#include "core/dsp/SampleFifo.h"

/** Feeds an editor's scope with every tenth sample of a signal, evenly spaced across blocks of
    any length: the phase says where in the next block the next sample to show lies. Audio
    thread; pushing never blocks or allocates (a value that does not fit is dropped). */
struct ScopeTap
{
    static constexpr int decimation = 10;

    /** Calls push (index) for every shown sample of a block of n samples, then moves on. */
    template <typename Push>
    void run (int n, Push&& push) noexcept
    {
        int next = phase;

        for (; next < n; next += decimation)
            push (next);

        phase = next - n;
    }

    int phase = 0;
};
