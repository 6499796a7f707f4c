#pragma once

#include "gui_kit/controls/QM_Slider.h"

class ObjectWithParamArray;

/**
    The sliders of an effect editor: one QM_Slider per parameter of the processor, in parameter
    order, each a visible child of the editor. Slider i edits parameter i; a slider asked for
    beyond the processor's list edits an inert parameter of its own ("none", 0..1).

    Every editor of the built-in effects is written the same way: construct this with the
    processor (and how many sliders it wants), build the extra widgets, set the design size, and
    place each child in resized with place(i, bounds). Lookups outside the array give null and a
    missing slider is placed nowhere, so a layout never needs to check the parameter count.
    Message thread only.
*/
class EditorSliders
{
public:
    /** Sliders for the first count parameters (every parameter for a negative count), made
        visible and added to the owner. */
    EditorSliders (juce::Component& owner, ObjectWithParamArray& params, int count = -1);
    ~EditorSliders();

    int size() const noexcept                          { return sliders.size(); }
    /** Slider i, or null outside the array. */
    QM_Slider* operator[] (int i) const noexcept       { return sliders[i]; }

    /** Sets slider i's bounds (nothing for a missing slider); returns them (empty when missing). */
    juce::Rectangle<int> place (int i, juce::Rectangle<int> bounds);
    /** The bounds of slider i (empty when missing). */
    juce::Rectangle<int> bounds (int i) const;

    /** Slider i takes a caption of its own (its name label shows the text). */
    void rename (int i, const juce::String& caption);
    /** Every slider builds its caption from its name (the parameter's first 10 characters). */
    void buildCaptions();
    /** Sets the paint style of every slider (7: knob or bar by the aspect ratio). */
    void setStyle (int style);

    /** Appends one more slider for parameter i of the processor (or an inert one beyond it). */
    QM_Slider& add (ObjectWithParamArray& params, int i);

    auto begin() const noexcept { return sliders.begin(); }
    auto end() const noexcept   { return sliders.end(); }

private:
    juce::Component& owner;
    juce::OwnedArray<QM_Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSliders)
};
