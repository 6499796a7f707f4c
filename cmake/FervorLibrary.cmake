# fervor_lib: every source file under source/ (one static library that the deliverables, the tests
# and the benchmarks link). Files are found by glob, so adding a file needs no edit here.

file(GLOB_RECURSE FERVOR_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/source/*.cpp
    ${PROJECT_SOURCE_DIR}/source/*.h)

add_library(fervor_lib STATIC ${FERVOR_SOURCES})

target_include_directories(fervor_lib PUBLIC ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(fervor_lib PUBLIC juce_modules)

# Binary resources (typefaces and the like) are embedded from resources/.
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
    target_link_libraries(fervor_lib PUBLIC fervor_resources)
    target_compile_definitions(fervor_lib PUBLIC FERVOR_HAS_BINARY_DATA=1)
endif()

target_compile_options(fervor_lib PRIVATE -Wall -Wextra -Wno-unused-parameter)
set_target_properties(fervor_lib PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
