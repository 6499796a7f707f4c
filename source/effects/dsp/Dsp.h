#pragma once

// The whole filter-design kit: parameter slots, biquad cascades and their states, the
// run-time Filter interface, the FilterDesign / SmoothedFilterDesign wrappers, the designs of
// every family and the catalogue that lists them.

#include "effects/dsp/DspCommon.h"
#include "effects/dsp/ParamInfo.h"
#include "effects/dsp/Biquad.h"
#include "effects/dsp/FilterState.h"
#include "effects/dsp/Layout.h"
#include "effects/dsp/Cascade.h"
#include "effects/dsp/Filter.h"
#include "effects/dsp/FilterDesign.h"
#include "effects/dsp/RBJ.h"
#include "effects/dsp/PoleFilter.h"
#include "effects/dsp/Butterworth.h"
#include "effects/dsp/ChebyshevI.h"
#include "effects/dsp/ChebyshevII.h"
#include "effects/dsp/Elliptic.h"
#include "effects/dsp/Bessel.h"
#include "effects/dsp/Legendre.h"
#include "effects/dsp/Custom.h"
#include "effects/dsp/FilterCatalogue.h"
