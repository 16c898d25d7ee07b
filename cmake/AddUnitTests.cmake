# add_unit_tests(<name> SOURCES <files...> [LIBS <targets...>])
# One test executable per folder; links the shared fixtures and GoogleTest and registers every
# test with CTest at test time (so a new suite is one call here).
function(add_unit_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE testsupport ${ARG_LIBS} GTest::gtest_main GTest::gmock project_options)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "TSY_REGISTRY_DIR=${CMAKE_BINARY_DIR}/lib/registry")
endfunction()
