# The deliverables. AAX needs Avid's AAX SDK, which this platform does not have, so only the
# Standalone program and the VST3 plug-in are built. The factory createPluginFilter lives in the
# top layer (source/core/factory).

juce_add_plugin(FervorSynth
    PRODUCT_NAME "QM Fervor Synth"
    COMPANY_NAME "Quillmoor Software"
    VERSION 8.2.7
    PLUGIN_MANUFACTURER_CODE QmSw
    PLUGIN_CODE FvSy
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS Standalone VST3)

target_link_libraries(FervorSynth PUBLIC fervor_lib)

# The desktop program is the project's own application (source/standalone), not JUCE's default
# standalone wrapper: the wrapper's entry point creates it through juce_CreateApplication.
target_compile_definitions(FervorSynth_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
