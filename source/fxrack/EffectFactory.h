#pragma once

#include <memory>

class InternalPlugin;

/** A new built-in effect processor for an effect type id, with its parameters registered, or null
    for an id that names no effect the factory makes (the LFO, the synth, the convolution member,
    unused ids, and effects not part of this build). Message thread. */
std::unique_ptr<InternalPlugin> createInternalEffect (int typeId);

/** Whether createInternalEffect makes an effect for the id in this build. */
bool isInternalEffectAvailable (int typeId);
