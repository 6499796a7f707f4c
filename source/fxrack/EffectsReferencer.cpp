/*
 * Follows one effects chain at a time through a weak reference, so a chain deleted first reads as
 * null; a switch moves the listener and notifies the followers of both sides.
 */
#include "fxrack/EffectsReferencer.h"

EffectsReferencer::~EffectsReferencer()
{
    if (auto* followed = host.get())
        followed->removeChangeListener (this);

    host = nullptr;
}

void EffectsReferencer::setHost (EffectsHost* newHost)
{
    auto* previous = host.get();

    if (previous == newHost)
        return;

    if (previous != nullptr)
        previous->removeChangeListener (this);

    host = newHost;

    if (newHost != nullptr)
    {
        newHost->addChangeListener (this);
        linkParamsTo (newHost);
    }

    if (previous != nullptr)
        previous->sendChangeMessage();

    sendChangeMessage();
}
