# add_unit_tests(<name> SOURCES <files...> [LIBS <targets...>] [QT] [SHARDS <n>])
# One test executable per folder; links the shared fixtures and GoogleTest and registers every
# test with CTest at test time (so a new suite is one call here). With TSY_TEST_PER_PROGRAM
# (the asan preset) each program is one CTest test instead: a process per test costs more than
# most tests under the sanitizers; `ctest -R <program>` then picks suites by program.
#
# GoogleTest's and GoogleMock's headers are precompiled once and shared by every suite; they
# cost more to parse than most test files themselves. The header checks that a folder generates
# (a header compiled alone) go without, and outside the unity batches, so that they see only what
# the header includes.
# QT: a suite of widgets, whose main (tests/support/qt) starts the application on the offscreen
# platform. CTest runs such a suite a second time, the same program in another look: a dark
# palette at a device pixel ratio of 2 (tests "<name>_scaled_dark", or "<test>.scaled_dark"), so
# that every widget test also tries a HiDPI screen and the user's colours. The look goes as
# arguments, which the suite's main turns into its environment.
# SHARDS: with TSY_TEST_PER_PROGRAM, the program is registered as <n> CTest tests
# ("<name>_shard<i>"), each running its share of the tests (GoogleTest's own sharding), so that
# a program whose tests take long runs on every core that `ctest -j` gives.
function(add_unit_tests name)
    cmake_parse_arguments(ARG "QT" "SHARDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT)
        # Qt asks for position-independent code, so widget suites share a header of their own.
        set(main testsupport_qt)
        set(pch tsy_unit_test_pch_qt)
    else()
        set(main GTest::gtest_main)
        set(pch tsy_unit_test_pch)
    endif()
    target_link_libraries(${name} PRIVATE testsupport ${ARG_LIBS} ${main} GTest::gmock project_options)
    _tsy_unit_test_pch(${pch} ${main})
    tsy_precompile_headers(${name} REUSE_FROM ${pch})
    foreach(source ${ARG_SOURCES})
        get_filename_component(path "${source}" ABSOLUTE)
        string(FIND "${path}" "${CMAKE_BINARY_DIR}/" generated)
        if(generated EQUAL 0)
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                                              SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
    set(environment "TSY_REGISTRY_DIR=${CMAKE_BINARY_DIR}/lib/registry")
    set(look --palette=dark --scale-factor=2)
    if(TSY_TEST_PER_PROGRAM AND ARG_SHARDS)
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(shard RANGE ${last})
            add_test(NAME ${name}_shard${shard} COMMAND ${name})
            # Started first (a high cost), so that the short suites fill the cores beside them
            # instead of leaving the long shards to run last, one core idle.
            set_tests_properties(${name}_shard${shard} PROPERTIES
                ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
                COST 1000 TIMEOUT 1200)
        endforeach()
    elseif(TSY_TEST_PER_PROGRAM)
        add_test(NAME ${name} COMMAND ${name})
        # A suite that hangs fails after 20 minutes instead of holding the whole run.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1200)
        if(ARG_QT)
            add_test(NAME ${name}_scaled_dark COMMAND ${name} ${look})
            set_tests_properties(${name}_scaled_dark PROPERTIES ENVIRONMENT "${environment}"
                                                                TIMEOUT 1200)
        endif()
    else()
        include(GoogleTest)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${environment}")
        if(ARG_QT)
            gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_SUFFIX ".scaled_dark"
                                 EXTRA_ARGS ${look} PROPERTIES ENVIRONMENT "${environment}")
        endif()
    endif()
endfunction()

# The holder `pch` of a shared precompiled header: a program like the suites that link `main`
# (same flags, same kind of position-independent code), with nothing in it.
function(_tsy_unit_test_pch pch main)
    if(TARGET ${pch})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/${pch}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the test suites' precompiled header.\n")
    add_executable(${pch} ${source})
    target_link_libraries(${pch} PRIVATE ${main} GTest::gmock project_options)
    tsy_precompile_headers(${pch} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    if(main STREQUAL testsupport_qt)
        tsy_precompile_headers(${pch} PRIVATE ${TSY_QT_PRECOMPILED_HEADERS})
    endif()
endfunction()
