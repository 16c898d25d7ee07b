# add_unit_tests(<name> SOURCES <files...> [LIBS <targets...>] [QT])
# One test executable per folder; links the shared fixtures and GoogleTest and registers every
# test with CTest at test time (so a new suite is one call here). QT: a suite of widgets, whose
# main (tests/support/qt) starts the application on the offscreen platform.
function(add_unit_tests name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT)
        set(main testsupport_qt)
    else()
        set(main GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE testsupport ${ARG_LIBS} ${main} GTest::gmock project_options)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "TSY_REGISTRY_DIR=${CMAKE_BINARY_DIR}/lib/registry")
endfunction()
