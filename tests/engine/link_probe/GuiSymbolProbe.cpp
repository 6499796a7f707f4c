// Built only by the engine suite's link checks, against the engine's layers alone: each variant
// names one symbol of code the engine must not link, so linking it must fail.

#if FERVOR_PROBE_LOOK_AND_FEEL
 #include "gui_kit/StyleSheet.h"
#else
 #include <juce_audio_utils/juce_audio_utils.h>
#endif

int main()
{
#if FERVOR_PROBE_LOOK_AND_FEEL
    StyleSheet sheet;                        // the program's look and feel (GUI kit)
#else
    juce::MidiKeyboardState state;
    juce::MidiKeyboardComponent keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard);   // JUCE's audio widgets
#endif
    return 0;
}
