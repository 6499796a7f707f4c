#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Icon k of the component's look and feel when that is a StyleSheet (else of the default
    StyleSheet), or nullptr when neither is one or k is out of range. */
const juce::DrawablePath* findStyleSheetIcon (juce::Component& c, int index);

/** A copy of that icon, or nullptr. */
std::unique_ptr<juce::DrawablePath> copyStyleSheetIcon (juce::Component& c, int index);
