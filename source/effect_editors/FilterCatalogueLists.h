#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The filter catalogue as the editors offer it: the families ("RBJ Biquad" .. "Custom") and the
    types of a family, each item under its catalogue id. Both clear the box first and tell its
    listeners asynchronously. */
void fillFilterFamilyList (juce::ComboBox& familyList);

/** The types of the family (none for an unknown family). */
void fillFilterTypeList (juce::ComboBox& typeList, int familyId);

/** The id to select after the family changed: the type chosen before when the new list has it
    (and it is not 0), else the first type. */
int typeIdAfterFamilyChange (const juce::ComboBox& typeList, int lastTypeId);
