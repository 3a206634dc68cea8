# Build helpers shared by the library groups, the tests and the programs.

# quarnel_library(<group> [DEPENDS <group>...] [DATA <file>...])
# One static library per library directory, from every source in it. DATA files (paths
# relative to the top-level data/ directory) are compiled in as text blobs; each becomes
# a symbol named after the file, e.g. data/spgr_info.txt -> quarnel_data_spgr_info_txt.
function(quarnel_library group)
    cmake_parse_arguments(QL "" "" "DEPENDS;DATA" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(target quarnel_${group})
    foreach(datafile IN LISTS QL_DATA)
        string(MAKE_C_IDENTIFIER "quarnel_data_${datafile}" symbol)
        set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
        add_custom_command(
            OUTPUT ${out}
            COMMAND marlinde_embed ${CMAKE_SOURCE_DIR}/data/${datafile} ${out} ${symbol}
            DEPENDS marlinde_embed ${CMAKE_SOURCE_DIR}/data/${datafile}
            COMMENT "Compiling in data/${datafile}"
            VERBATIM)
        list(APPEND sources ${out})
    endforeach()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/library)
    foreach(dep IN LISTS QL_DEPENDS)
        target_link_libraries(${target} PUBLIC quarnel_${dep})
    endforeach()
    target_link_libraries(quarnel INTERFACE ${target})
endfunction()

# The precompiled GoogleTest header that every test executable reuses, built once with the
# options of the test executables.
function(marlinde_gtest_pch)
    if(TARGET marlinde_gtest_pch)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/marlinde_gtest_pch.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Host of the precompiled GoogleTest header.\n")
    endif()
    add_library(marlinde_gtest_pch OBJECT ${source})
    target_link_libraries(marlinde_gtest_pch PRIVATE GTest::gtest)
    marlinde_test_options(marlinde_gtest_pch)
    target_precompile_headers(marlinde_gtest_pch PRIVATE <gtest/gtest.h>)
endfunction()

# Options of the test code: optimised builds (the release and the sanitizer builds) compile it
# at -O1, which halves the build time of the GoogleTest-heavy sources and keeps the sanitizers'
# reports precise; the library and the engine keep their optimisation.
function(marlinde_test_options target)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# The shuffled runs of an executable: its tests once more, in random order, in a few processes
# (GoogleTest's shards: each takes every N-th test of the executable, so that together they run
# each test once whatever the order), each a CTest test <target>.shuffled.<i>of<N>. A shard has
# the bound of the whole executable's run; the counts below keep each one under about a quarter
# of it under the sanitizers on a quiet machine (which cost some five times the release build's
# time), so that a loaded or slower machine still ends them well inside it. An executable not in
# the table runs in MARLINDE_SHUFFLED_SHARDS_DEFAULT shards.
set(MARLINDE_SHUFFLED_SHARDS_DEFAULT 2)
set(MARLINDE_SHUFFLED_SHARDS
    test_engine_cycle=10
    test_programs_marl_runs=12
    test_lucerno=6
    test_programs_layrex=5
    test_absentia=4
    test_programs_redumo=3
    test_ondrel=3
    test_engine_control=3
    test_programs_densica=4
    test_programs_ganterix=3
    test_densmap=3)

# marlinde_shuffled_runs(<target> [ENVIRONMENT <var=value>...] [OUTPUT_DIR <folder>])
# OUTPUT_DIR: the folder the runs write into, one of its own for each shard (<folder>.<i>of<N>),
# as the shards run beside each other and beside the tests' own processes.
function(marlinde_shuffled_runs target)
    cmake_parse_arguments(MS "" "OUTPUT_DIR" "ENVIRONMENT" ${ARGN})
    set(shards ${MARLINDE_SHUFFLED_SHARDS_DEFAULT})
    foreach(entry IN LISTS MARLINDE_SHUFFLED_SHARDS)
        if(entry MATCHES "^${target}=([0-9]+)$")
            set(shards ${CMAKE_MATCH_1})
        endif()
    endforeach()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name ${target}.shuffled.${number}of${shards})
        set(environment ${MS_ENVIRONMENT} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
        if(MS_OUTPUT_DIR)
            list(APPEND environment MARLINDE_TEST_OUTPUT_DIR=${MS_OUTPUT_DIR}.${number}of${shards})
        endif()
        add_test(NAME ${name} COMMAND ${target} --gtest_shuffle
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES LABELS shuffled TIMEOUT 1200
                                                ENVIRONMENT "${environment}")
    endforeach()
endfunction()

# One GoogleTest executable from the sources of the current directory, each test a CTest test of
# its own, and the whole executable once more with its tests in random order (its shuffled runs,
# above), so that state one test leaves behind for another is found.
function(marlinde_test_executable target)
    cmake_parse_arguments(MT "" "" "LIBS;DEFINITIONS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    marlinde_gtest_pch()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${MT_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                                 ${MT_DEFINITIONS})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    marlinde_test_options(${target})
    target_precompile_headers(${target} REUSE_FROM marlinde_gtest_pch)
    # Parameterised tests are named by their name generators alone: the printed values (byte
    # dumps of structures with pointers) would differ from build to build.
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    marlinde_shuffled_runs(${target})
endfunction()

# quarnel_tests(<dir> LIBS <target>...)
# One GoogleTest executable per test directory. Fixture files beside the tests are found
# through the TEST_DATA_DIR definition.
function(quarnel_tests dir)
    cmake_parse_arguments(QT "" "" "LIBS" ${ARGN})
    string(REPLACE "/" "_" name ${dir})
    marlinde_test_executable(test_${name} LIBS ${QT_LIBS})
endfunction()

# engine_tests(<folder> [LIBS <target>...])
# One GoogleTest executable per engine test folder (tests/engine/<folder>), linked with the
# engine and the console variant of its input/output layer, and with the check that every
# refinement it runs claims convergence only at a point that is one
# (tests/engine/support/end_point_check.cpp); NO_END_CHECK leaves the check out of a folder whose
# tests stand in for parts of the engine and run no refinement.
function(engine_tests folder)
    cmake_parse_arguments(ET "NO_END_CHECK" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources OR NOT TARGET marlinde_engine OR NOT TARGET marlinde_run_io_console)
        return()
    endif()
    string(REPLACE "/" "_" name ${folder})
    set(check marlinde_end_point_check)
    if(ET_NO_END_CHECK)
        set(check)
    endif()
    # The engine and its layer use each other: the linker rescans the pair until neither
    # leaves a symbol open, whichever engine object a later library makes it take.
    marlinde_test_executable(
        test_engine_${name}
        LIBS ${ET_LIBS} ${check} "$<LINK_GROUP:RESCAN,marlinde_engine,marlinde_run_io_console>"
        DEFINITIONS EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endfunction()

# windowed_tests(<dir> LIBS <target>...)
# One GoogleTest executable for the tests of a windowed program or of the windowing kit. They
# run on Qt's offscreen platform (no display needed). Under the sanitizers, leak reports from
# inside Qt's own libraries are suppressed (tests/support/winkit_test_main.cpp); ours are not.
function(windowed_tests dir)
    cmake_parse_arguments(WT "" "" "LIBS;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${WT_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/winkit_test_main.cpp)
    string(REPLACE "/" "_" name ${dir})
    set(target test_${name})
    add_executable(${target} ${sources})
    # The offscreen screen the main program gives the tests (only its own file needs the name).
    set_source_files_properties(
        ${CMAKE_SOURCE_DIR}/tests/support/winkit_test_main.cpp
        PROPERTIES COMPILE_DEFINITIONS
                   OFFSCREEN_SCREEN_FILE="${CMAKE_SOURCE_DIR}/tests/support/offscreen_screen.json")
    target_link_libraries(${target} PRIVATE ${WT_LIBS} GTest::gtest)
    target_compile_definitions(${target} PRIVATE TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                                 EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                                 MARLINDE_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
                                                 "TEST_OUTPUT_DIR=Marlinde_Test_Output_Dir()")
    target_compile_options(${target} PRIVATE -include
                                             ${CMAKE_SOURCE_DIR}/tests/support/test_output_dir.h)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    # The whole executable once more in one process, its tests in random order, as the other
    # executables have it: a window or a responder one test leaves behind meets the next.
    marlinde_shuffled_runs(${target} ENVIRONMENT QT_QPA_PLATFORM=offscreen
                           OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/whole.run)
endfunction()
