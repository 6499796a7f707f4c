#pragma once

#include "effects/dsp/FilterState.h"

namespace Dsp::FusedRuns
{
/** Set once at start-up: whether the processor running this has fused multiply-add. */
extern const bool hasFusedMultiplyAdd;

/** Whether the runs below can be used (false until start-up has set hasFusedMultiplyAdd). */
inline bool available() noexcept { return hasFusedMultiplyAdd; }

/** A stretch through one direct form I section, in place, with DirectFormI::processFused; the
    two-channel forms run both recursions side by side. Call only when available(). */
void run (float* data, int numSamples, const Biquad& s, DirectFormI& state) noexcept;
void run (double* data, int numSamples, const Biquad& s, DirectFormI& state) noexcept;
void run (float* first, float* second, int numSamples, const Biquad& s,
          DirectFormI& firstState, DirectFormI& secondState) noexcept;
void run (double* first, double* second, int numSamples, const Biquad& s,
          DirectFormI& firstState, DirectFormI& secondState) noexcept;

} // namespace Dsp::FusedRuns
