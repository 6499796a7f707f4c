#pragma once

#include "effects/dsp/DspCommon.h"
#include "effects/dsp/ParamInfo.h"

#include <string>
#include <vector>

namespace Dsp
{
/** A filter design with its processing state, reached through parameter slots at run time.
    Slot 0 is always the sample rate and slot 1 the cutoff or centre frequency (in every design
    that has one: the custom pole/zero sections have none); the others depend on the design
    (see getParamInfo; findParamId finds a slot by its meaning). Setting parameters recomputes
    the coefficients (no allocation); process() runs getNumChannels() channels in place.

    A Filter is not thread-safe: whoever shares one between threads guards it with a lock. */
class Filter
{
public:
    virtual ~Filter() = default;

    virtual Kind getKind() const = 0;
    virtual std::string getName() const = 0;
    virtual int getNumParams() const = 0;

    /** Information on slot index; a default (empty) ParamInfo for an index without a slot. */
    virtual ParamInfo getParamInfo (int index) const = 0;

    /** Every slot at the default its ParamInfo declares. */
    Params getDefaultParams() const;

    const Params& getParams() const noexcept { return params; }

    /** The native value of a slot, 0 for an index without a slot. */
    double getParam (int index) const noexcept;

    /** Sets one slot's native value and hands the parameters to the design. Ignored for an
        index without a slot. */
    void setParam (int index, double nativeValue);

    /** The slot that carries a parameter id (see ParamID), or -1. */
    int findParamId (int paramId) const;

    /** Sets the slot that carries a parameter id; ignored when the design has none. */
    void setParamById (int paramId, double nativeValue);

    /** Hands a full set of slot values to the design. */
    void setParams (const Params& newParams);

    /** Takes this design's defaults, then the value of every slot of the other filter whose
        parameter id this design also has (limited to this slot's range). */
    void copyParamsFrom (const Filter* other);

    /** The poles and zeros of the current design, stage by stage (for display; allocates). */
    virtual std::vector<PoleZeroPair> getPoleZeros() const = 0;

    /** The complex response at a frequency given as a fraction of the sample rate (0..0.5). */
    virtual complex_t response (double normalizedFrequency) const = 0;

    virtual int getNumChannels() const = 0;

    /** Clears the processing state. */
    virtual void reset() = 0;

    /** Filters getNumChannels() channels of numSamples samples in place. Null channel pointers
        are skipped. */
    virtual void process (int numSamples, float* const* arrayOfChannels) = 0;
    virtual void process (int numSamples, double* const* arrayOfChannels) = 0;

protected:
    virtual void doSetParams (const Params& newParams) = 0;

private:
    Params params;
};

} // namespace Dsp
