#pragma once

#include <memory>

class InternalPlugin;

/** A new built-in effect processor for an effect type id (from the effect table), with its
    parameters registered, or null for an id that names no built-in effect (the LFO, the synth,
    the convolution member, unused ids). Message thread. */
std::unique_ptr<InternalPlugin> createInternalEffect (int typeId);

/** Whether createInternalEffect makes an effect for the id. */
bool isInternalEffectAvailable (int typeId);
