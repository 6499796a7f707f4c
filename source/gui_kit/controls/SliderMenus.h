#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The quantisation sub-menu of a slider's context menu: the pitch scales (ids 40000 + mask) when
    pitch is true, else the beat divisions (ids 50000 + index); current is ticked. */
juce::PopupMenu buildQuantizeMenu (int current, bool pitch);

/** Item ids of a slider's context menu. */
namespace SliderMenuIds
{
constexpr int addMidiTrigger = 221;
constexpr int clearShortcuts = 222;
constexpr int invert = 11;
constexpr int editParameter = 12;
constexpr int linkBase = 30000;
constexpr int pitchBase = 40000;
constexpr int beatBase = 50000;
constexpr int baseKeyBase = 60000;
} // namespace SliderMenuIds
