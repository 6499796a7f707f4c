/*
 * Lays out up to four effect panels in equal columns and rebinds them to the chain's slots when
 * the referencer reports a change. The number of panels is fixed at construction.
 */
#include "fxrack/views/EffectsRack.h"

EffectsRack::EffectsRack (EffectsHost& host)
    : referencer (new EffectsReferencer())
{
    referencer->setHost (&host);

    setName ("Effects Rack");
    setComponentID ("Control" + juce::String (5));
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::focusContainer);

    for (int i = 0; i < numPanels; ++i)
    {
        auto slot = host.getSlot (i);

        if (slot == nullptr)
            break;

        addAndMakeVisible (panels.add (std::make_unique<EffectPanel> (slot)));
    }

    referencer->addChangeListener (this);
    refreshPanels();
    setSize (400, 200);
}

EffectsRack::~EffectsRack()
{
    referencer->removeChangeListener (this);
}

void EffectsRack::resized()
{
    if (panels.isEmpty())
        return;

    // Positions and widths are truncated separately: 402 pixels for four panels gives a = 100.5,
    // so x is 0, 100, 201 and 301, each 100 wide.
    const auto a = (double) getWidth() / (double) panels.size();

    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setBounds ((int) (i * a), 0, (int) a, getHeight());
}

void EffectsRack::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == referencer.get())
        refreshPanels();
}

void EffectsRack::refreshPanels()
{
    auto* host = referencer->getHost();

    if (host == nullptr)
        return;

    // Going down from the highest index lets the first call add whatever slots are missing.
    for (int i = panels.size(); --i >= 0;)
        if (auto slot = host->getSlot (i))   // adds slots until slot i exists
            panels[i]->setSlot (slot);
}
