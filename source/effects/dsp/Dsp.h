#pragma once

// The whole filter-design kit: parameter slots, biquad cascades and their states, the
// run-time Filter interface, the FilterDesign / SmoothedFilterDesign wrappers and the designs.

#include "effects/dsp/DspCommon.h"
#include "effects/dsp/ParamInfo.h"
#include "effects/dsp/Biquad.h"
#include "effects/dsp/FilterState.h"
#include "effects/dsp/Layout.h"
#include "effects/dsp/Cascade.h"
#include "effects/dsp/Filter.h"
#include "effects/dsp/FilterDesign.h"
#include "effects/dsp/RBJ.h"
