#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Recurring decorations painted from palette colours, shared by every part of the interface
    (message thread, inside paint calls). Colours are looked up through the component passed in,
    so a component's own colour overrides win. */

/** A header box in the header colours with a centred italic title. */
void drawTitleBox (juce::Graphics&, juce::Component&, const juce::String& title, juce::Rectangle<float> area);

/** The same as drawTitleBox. */
void drawSectionHeader (juce::Graphics&, juce::Component&, const juce::String& title, juce::Rectangle<float> area);

/** A bevelled frame round the whole component, lit from the top centre of its display.
    Transparent black (the default) means the component's control colour. */
void drawGraphBackground (juce::Graphics&, juce::Component&, juce::Colour colour = juce::Colour());

/** The same in the control colour; style 0 is the only style. */
void drawGraphBackground (juce::Graphics&, juce::Component&, int style);

/** A filled rounded panel with a lit two-stroke outline. */
void drawRoundedPanel (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

/** A panel with a radial wash, a centred title and a bottom rule. */
void drawTitledPanel (juce::Graphics&, juce::Component&, const juce::String& title, juce::Rectangle<float> area);

/** The well of a curve graph with the curve fitted into it (8-pixel margin) and stroked. */
void drawCurveGraphBackground (juce::Graphics&, juce::Component&, juce::Path curve);

/** A small accent circle at a relative position (x from the left, y from the bottom, 0..1). */
void drawAccentMarker (juce::Graphics&, juce::Component&, float x, float y);

/** A rounded item box that brightens under the mouse and on the desktop. */
void drawItemBox (juce::Graphics&, juce::Component&);

/** A rounded panel background with a horizontal gradient. */
void paintPanelGradient (juce::Graphics&, juce::Component&);

/** True when the program's palette is the light scheme. */
bool isLightScheme();
