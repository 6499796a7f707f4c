# All JUCE modules are compiled once into one static, position-independent library with hidden
# visibility. The project library, the plug-in targets and the tests link it; none of them links a
# juce::juce_* module target directly, which would compile the modules a second time.

find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves these libraries' sources out: link the system ones, or a VST3 builds but
# fails to load with unresolved symbols.
pkg_check_modules(FERVOR_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libcurl zlib libpng libjpeg)

add_library(juce_modules STATIC)

target_link_libraries(juce_modules
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::FERVOR_SYSLIBS)

target_compile_definitions(juce_modules
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)

# Consumers see JUCE's headers as system headers: g++ 12 reports many false -Wdangling-pointer
# warnings from them, and warning flags belong to the project's own code only.
target_include_directories(juce_modules SYSTEM
    INTERFACE $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)

set_target_properties(juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# juce_curl_Network.cpp uses a deprecated curl constant.
target_compile_options(juce_modules PRIVATE -w)
