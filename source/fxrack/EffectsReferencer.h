#pragma once

#include "fxrack/EffectsHost.h"

/** The rack's handle on an effects chain: follows one chain (weakly), mirrors its parameters and
    relays its change messages. */
class EffectsReferencer : public juce::ChangeBroadcaster,
                          public juce::ChangeListener,
                          public juce::ReferenceCountedObject,
                          public ObjectWithParamArray
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<EffectsReferencer>;

    EffectsReferencer() = default;
    ~EffectsReferencer() override;

    void setHost (EffectsHost* host);
    EffectsHost* getHost() const noexcept { return host.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { sendChangeMessage(); }

private:
    juce::WeakReference<EffectsHost> host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsReferencer)
};
