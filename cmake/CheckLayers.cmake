# The layer check: cmake -DSOURCE_DIR=<the source folder> -P cmake/CheckLayers.cmake
# Fails when a file includes a header of a folder listed after its own in LayerOrder.cmake (a higher
# layer, or a later folder of its own layer), when a file lies in or includes from a folder that no
# layer lists, or when a file of the DSP layer includes a JUCE module other than its own.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers: set SOURCE_DIR")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/LayerOrder.cmake)

set(rank 0)
set(dsp_dirs "")
foreach(layer IN LISTS FERVOR_LAYERS)
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 1 dirs)
    string(REPLACE "," ";" dirs "${dirs}")
    if(NOT dsp_dirs)
        set(dsp_dirs ${dirs})
    endif()
    foreach(dir IN LISTS dirs)
        set("rank_${dir}" ${rank})
        math(EXPR rank "${rank} + 1")
    endforeach()
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(faults 0)

foreach(file IN LISTS files)
    get_filename_component(dir ${file} DIRECTORY)

    if(NOT DEFINED "rank_${dir}")
        message("${file} lies in \"${dir}\", a folder that no layer lists")
        math(EXPR faults "${faults} + 1")
        continue()
    endif()

    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")

    foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(header ${CMAKE_MATCH_1})

            # A header beside the file, or a generated one (no folder), belongs to no other layer.
            if(EXISTS ${SOURCE_DIR}/${dir}/${header} OR NOT header MATCHES "/")
                continue()
            endif()

            get_filename_component(header_dir ${header} DIRECTORY)

            if(NOT DEFINED "rank_${header_dir}")
                message("${file} includes \"${header}\" from \"${header_dir}\", a folder that no layer lists")
                math(EXPR faults "${faults} + 1")
            elseif(${rank_${header_dir}} GREATER ${rank_${dir}})
                message("${file} includes \"${header}\", a header of a higher layer (${header_dir} is above ${dir})")
                math(EXPR faults "${faults} + 1")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<(juce_[a-z_]+)/" AND dir IN_LIST dsp_dirs)
            if(NOT CMAKE_MATCH_1 IN_LIST FERVOR_DSP_JUCE_MODULES)
                message("${file} includes the JUCE module ${CMAKE_MATCH_1}; the DSP layer uses only ${FERVOR_DSP_JUCE_MODULES}")
                math(EXPR faults "${faults} + 1")
            endif()
        endif()
    endforeach()
endforeach()

list(LENGTH files count)
if(faults GREATER 0)
    message(FATAL_ERROR "Layer check: ${faults} fault(s) in ${count} files")
endif()
message("Layer check: ${count} files, every include points down")
