# The JUCE modules are compiled once, into three static, position-independent libraries with hidden
# visibility: juce_base (juce_core and juce_audio_basics, all that the DSP layer may use),
# juce_engine (what the engine's layers use; it links juce_base) and juce_modules (the rest; it
# links juce_engine). The project's layers, the plug-in targets
# and the tests link these; none of them links a juce::juce_* module target directly, which would
# compile the modules a second time.

find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves these libraries' sources out: link the system ones, or a VST3 builds but
# fails to load with unresolved symbols.
# juce_core needs curl (its URL streams) and zlib; the audio formats and images need the rest.
pkg_check_modules(FERVOR_BASE_SYSLIBS REQUIRED IMPORTED_TARGET libcurl zlib)
pkg_check_modules(FERVOR_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libpng libjpeg)

# The settings every JUCE translation unit is compiled with, in both libraries.
add_library(juce_settings INTERFACE)
target_compile_definitions(juce_settings INTERFACE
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
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries(juce_settings INTERFACE juce::juce_recommended_config_flags)

# The base modules' sources go into juce_base alone: taken from the module targets, which then keep
# only their include paths, definitions and libraries, so the modules that depend on them (and so
# juce_modules) do not compile them again.
function(fervor_take_module_sources out_var)
    set(sources "")
    foreach(module IN LISTS ARGN)
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        list(APPEND sources ${module_sources})
        set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    endforeach()
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

set(FERVOR_JUCE_BASE_MODULES juce_core juce_audio_basics)
fervor_take_module_sources(juce_base_sources ${FERVOR_JUCE_BASE_MODULES})

add_library(juce_base STATIC ${juce_base_sources})
target_link_libraries(juce_base
    PRIVATE
        juce::juce_core
        juce::juce_audio_basics
    PUBLIC
        juce_settings
        PkgConfig::FERVOR_BASE_SYSLIBS)

# The engine's modules go into juce_engine: what processors, parameters, state, audio files and
# devices need. juce_audio_processors declares juce_gui_extra as a dependency (a processor can make
# an editor), so the framework's component and graphics modules come with it; no module that only
# editors and windows use (OpenGL, the audio widgets of juce_audio_utils) is part of it. Taken from
# the module targets as juce_base's are, so juce_modules does not compile them again.
set(FERVOR_JUCE_ENGINE_MODULES
    juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_formats juce_audio_devices juce_audio_processors juce_dsp)
fervor_take_module_sources(juce_engine_sources ${FERVOR_JUCE_ENGINE_MODULES})

add_library(juce_engine STATIC ${juce_engine_sources})
target_link_libraries(juce_engine
    PRIVATE
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce_base
        PkgConfig::FERVOR_SYSLIBS)

# Every module: the engine's and those of the editors and the standalone program.
add_library(juce_modules STATIC)

target_link_libraries(juce_modules
    PRIVATE
        juce::juce_opengl
        juce::juce_audio_utils
    PUBLIC
        juce_engine)


# Consumers see JUCE's headers as system headers: g++ 12 reports many false -Wdangling-pointer
# warnings from them, and warning flags belong to the project's own code only.
# Consumers see the modules' definitions (JUCE_MODULE_AVAILABLE_... and the like).
foreach(lib juce_base juce_engine juce_modules)
    target_compile_definitions(${lib} INTERFACE $<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>)
    target_include_directories(${lib} SYSTEM INTERFACE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
    set_target_properties(${lib} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    # juce_curl_Network.cpp uses a deprecated curl constant.
    target_compile_options(${lib} PRIVATE -w)
endforeach()
