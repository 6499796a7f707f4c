# The project's own code as layered static libraries (see cmake/LayerOrder.cmake): each layer is
# made of the files of its folders and links the layer below it. The DSP layer links only the base
# JUCE modules (juce_base); the layers up to the engine (FERVOR_ENGINE_LAYER) link the engine's
# modules (juce_engine), and no layer above them: the engine builds and runs with no editor, window
# or OpenGL code; the layers above link all of JUCE (juce_modules). Adding a file to a
# listed folder needs no edit here; a new folder joins a layer in LayerOrder.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/LayerOrder.cmake)

set(fervor_previous_layer "")
set(FERVOR_LAYER_TARGETS "")
set(fervor_juce_libs juce_engine)

foreach(layer IN LISTS FERVOR_LAYERS)
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 target)
    list(GET parts 1 dirs)
    string(REPLACE "," ";" dirs "${dirs}")

    set(sources "")
    foreach(dir IN LISTS dirs)
        file(GLOB dir_sources CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/source/${dir}/*.cpp
            ${PROJECT_SOURCE_DIR}/source/${dir}/*.h)
        list(APPEND sources ${dir_sources})
    endforeach()

    if(NOT sources)
        continue()   # a layer whose folders hold nothing yet
    endif()

    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/source)

    if(fervor_previous_layer)
        target_link_libraries(${target} PUBLIC ${fervor_previous_layer} ${fervor_juce_libs})
    else()
        target_link_libraries(${target} PUBLIC juce_base)
    endif()

    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    set(fervor_previous_layer ${target})
    list(APPEND FERVOR_LAYER_TARGETS ${target})
    if(target STREQUAL FERVOR_ENGINE_LAYER)
        set(fervor_juce_libs juce_modules)   # the layers above the engine
    endif()
endforeach()

# Binary resources (the typefaces) are embedded from resources/ for the GUI kit.
file(GLOB_RECURSE FERVOR_RESOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/*.ttf
    ${PROJECT_SOURCE_DIR}/resources/*.otf
    ${PROJECT_SOURCE_DIR}/resources/*.woff
    ${PROJECT_SOURCE_DIR}/resources/*.png
    ${PROJECT_SOURCE_DIR}/resources/*.svg)
if(FERVOR_RESOURCES)
    juce_add_binary_data(fervor_resources NAMESPACE FervorBinary HEADER_NAME FervorBinaryData.h
        SOURCES ${FERVOR_RESOURCES})
    set_target_properties(fervor_resources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    target_link_libraries(fervor_gui_kit PUBLIC fervor_resources)
    target_compile_definitions(fervor_gui_kit PUBLIC FERVOR_HAS_BINARY_DATA=1)
endif()

# The whole program: what the deliverables, the tests and the benchmarks link.
add_library(fervor_lib INTERFACE)
target_link_libraries(fervor_lib INTERFACE ${fervor_previous_layer})
