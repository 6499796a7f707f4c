#pragma once

#include "effects/EffectParameters.h"

/** A parameter of an embedded processor that its owner re-exposes under a display name of its own. */
struct ShownAlias
{
    int source;          // the parameter's index in the embedded processor's array
    const char* shown;   // the owner's display name for it
};

/** Appends aliases of the embedded processor's parameters to the owner's array, in table order. */
template <size_t N>
void addShownAliases (ObjectWithParamArray& owner, ObjectWithParamArray& embedded, const ShownAlias (&table)[N])
{
    for (const auto& alias : table)
        addAliasParameter (owner, *embedded.getParam (alias.source), alias.shown);
}
