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
# ("<name>_shard<i>"), each running its share of the tests, so that a program whose tests take
# long runs on every core that `ctest -j` gives.
# SHARD_SECONDS: with SHARDS, what the program's test suites (or single tests, "Suite.Test")
# took under the sanitizers, as pairs "<name> <seconds>". The shards then get the suites by that
# time rather than GoogleTest's sharding by count: the longest first, each to the shard with the
# least so far, so that the shards take about as long as each other and the cores that run them
# finish together. A suite the list lacks runs in the shard that has least.
# SECONDS: with TSY_TEST_PER_PROGRAM, what the program took under the sanitizers (one run of
# `ctest --preset asan -j 4` on a busy machine: only the order of the figures counts). CTest
# starts the tests of the highest cost first; without one, a test waits for its place in the
# order of the folders, so that a long program declared late runs last beside an idle core.
function(add_unit_tests name)
    cmake_parse_arguments(ARG "QT" "SHARDS;SECONDS" "SOURCES;LIBS;SHARD_SECONDS" ${ARGN})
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
        if(ARG_SHARD_SECONDS)
            _tsy_shards_by_seconds(${ARG_SHARDS} ${ARG_SHARD_SECONDS})
        endif()
        if(ARG_SHARD_SECONDS)
            # The shards' filters between them run each test of the program exactly once.
            set(filters)
            foreach(shard RANGE ${last})
                list(APPEND filters "${shard_filter_${shard}}")
            endforeach()
            list(JOIN filters "|" filters)
            add_test(NAME ${name}_shards_run_each_test_once
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DFILTERS=${filters}
                             -P ${PROJECT_SOURCE_DIR}/cmake/ShardCover.cmake)
            set_tests_properties(${name}_shards_run_each_test_once PROPERTIES
                                 ENVIRONMENT "${environment}")
        endif()
        foreach(shard RANGE ${last})
            add_test(NAME ${name}_shard${shard} COMMAND ${name})
            if(ARG_SHARD_SECONDS)
                set(share "GTEST_FILTER=${shard_filter_${shard}}")
                set(seconds ${shard_seconds_${shard}})
            else()
                set(share "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
                set(seconds 0)
            endif()
            # Started first (a high cost), the longest of them first, so that the short suites
            # fill the cores beside them instead of leaving the long shards to run last, one core
            # idle.
            math(EXPR cost "1000 + ${seconds}")
            set_tests_properties(${name}_shard${shard} PROPERTIES
                ENVIRONMENT "${environment};${share}" COST ${cost} TIMEOUT 1200)
        endforeach()
    elseif(TSY_TEST_PER_PROGRAM)
        if(NOT ARG_SECONDS)
            set(ARG_SECONDS 0)
        endif()
        add_test(NAME ${name} COMMAND ${name})
        # A suite that hangs fails after 20 minutes instead of holding the whole run.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1200
                                                COST ${ARG_SECONDS})
        if(ARG_QT)
            add_test(NAME ${name}_scaled_dark COMMAND ${name} ${look})
            set_tests_properties(${name}_scaled_dark PROPERTIES ENVIRONMENT "${environment}"
                                                                TIMEOUT 1200 COST ${ARG_SECONDS})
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

# Deals the pairs "<suite> <seconds>" of ARGN to `shards` shards, the longest first, each to the
# shard with the least seconds so far. Sets, in the caller's scope, shard_filter_<i> (the
# GoogleTest filter of shard i) and shard_seconds_<i> (its share of the seconds). The shard with
# the least at the end also takes every suite the list lacks: its filter is everything but what
# the others run.
function(_tsy_shards_by_seconds shards)
    set(pairs ${ARGN})
    list(LENGTH pairs count)
    math(EXPR odd "${count} % 2")
    if(odd OR count EQUAL 0)
        message(FATAL_ERROR "SHARD_SECONDS takes pairs of a suite and its seconds")
    endif()
    set(entries)
    math(EXPR lastPair "${count} - 2")
    foreach(i RANGE 0 ${lastPair} 2)
        math(EXPR j "${i} + 1")
        list(GET pairs ${i} suite)
        list(GET pairs ${j} seconds)
        if(NOT seconds MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SHARD_SECONDS: '${seconds}' of ${suite} is no whole number")
        endif()
        list(APPEND entries "${seconds}|${suite}")
    endforeach()
    list(SORT entries COMPARE NATURAL ORDER DESCENDING)
    # A suite is listed whole or test by test: its pattern would run its listed tests twice.
    foreach(entry ${entries})
        string(REGEX REPLACE "^[0-9]+\\|" "" suite "${entry}")
        if(NOT suite MATCHES "\\." AND entries MATCHES "\\|${suite}\\.")
            message(FATAL_ERROR "SHARD_SECONDS lists ${suite} whole and some of its tests alone")
        endif()
    endforeach()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
        set(load_${shard} 0)
        set(patterns_${shard})
    endforeach()
    foreach(entry ${entries})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 seconds)
        list(GET parts 1 suite)
        if(NOT suite MATCHES "\\.")
            string(APPEND suite ".*")
        endif()
        _tsy_least_loaded(least ${last})
        math(EXPR load_${least} "${load_${least}} + ${seconds}")
        list(APPEND patterns_${least} "${suite}")
    endforeach()
    _tsy_least_loaded(rest ${last})
    foreach(shard RANGE ${last})
        if(shard EQUAL rest)
            set(others)
            foreach(other RANGE ${last})
                if(NOT other EQUAL rest)
                    list(APPEND others ${patterns_${other}})
                endif()
            endforeach()
            list(JOIN others ":" negative)
            set(filter "*-${negative}")
        elseif(patterns_${shard})
            list(JOIN patterns_${shard} ":" filter)
        else()
            set(filter "-*")
        endif()
        set(shard_filter_${shard} "${filter}" PARENT_SCOPE)
        set(shard_seconds_${shard} ${load_${shard}} PARENT_SCOPE)
    endforeach()
endfunction()

# The first of the shards 0 to `last` whose load_<i> (of the caller) is least, into `out`.
function(_tsy_least_loaded out last)
    set(least 0)
    foreach(shard RANGE ${last})
        if(load_${shard} LESS load_${least})
            set(least ${shard})
        endif()
    endforeach()
    set(${out} ${least} PARENT_SCOPE)
endfunction()
