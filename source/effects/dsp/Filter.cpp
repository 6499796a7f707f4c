/*
 * Keeps one set of slot values and passes the whole set to doSetParams after each change, so a
 * design computes from complete parameters. Values move between designs by parameter id, since the
 * same slot index can mean different things in two designs.
 */
#include "effects/dsp/Filter.h"

namespace Dsp
{
Params Filter::getDefaultParams() const
{
    Params result;

    for (int i = 0; i < getNumParams(); ++i)
        result[i] = getParamInfo (i).getDefaultValue();

    return result;
}

double Filter::getParam (int index) const noexcept
{
    return (index >= 0 && index < maxParameters) ? params[index] : 0.0;
}

void Filter::setParam (int index, double nativeValue)
{
    if (index < 0 || index >= getNumParams())
        return;

    params[index] = nativeValue;
    doSetParams (params);
}

int Filter::findParamId (int paramId) const
{
    for (int i = 0; i < getNumParams(); ++i)
        if (getParamInfo (i).getId() == paramId)
            return i;

    return -1;
}

void Filter::setParamById (int paramId, double nativeValue)
{
    // An id the design lacks comes back as -1, which setParam ignores.
    setParam (findParamId (paramId), nativeValue);
}

void Filter::setParams (const Params& newParams)
{
    params = newParams;
    doSetParams (params);
}

void Filter::copyParamsFrom (const Filter* other)
{
    params = getDefaultParams();

    if (other != nullptr)
    {
        for (int i = 0; i < getNumParams(); ++i)
        {
            const auto info = getParamInfo (i);
            const int j = other->findParamId (info.getId());

            if (j >= 0)
                params[i] = info.clamp (other->getParam (j));
        }
    }

    // Handed over once, after the last slot is filled, so the design is not recomputed for each
    // slot.
    doSetParams (params);
}

} // namespace Dsp
