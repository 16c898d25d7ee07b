# tsy_add_registry_file(<target-or-name> <file.reg>)
# Copies a registry file into ${CMAKE_BINARY_DIR}/lib/registry whenever it changes: the folder
# beside the platform library that the registry reads when TSY_REGISTRY_DIR is not set, and the
# one the test suites point TSY_REGISTRY_DIR at. When the first argument is a target, building
# that target brings its registry file up to date; otherwise it only names the copy step.
function(tsy_add_registry_file owner file)
    get_filename_component(source "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${source}" NAME)
    get_filename_component(stem "${source}" NAME_WE)
    set(folder "${CMAKE_BINARY_DIR}/lib/registry")
    set(copy "${folder}/${name}")
    add_custom_command(
        OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${copy}"
        DEPENDS "${source}"
        COMMENT "Registry file ${name}"
        VERBATIM)
    set(step "${owner}_registry_${stem}")
    string(MAKE_C_IDENTIFIER "${step}" step)
    add_custom_target(${step} ALL DEPENDS "${copy}")
    if(TARGET ${owner})
        add_dependencies(${owner} ${step})
    endif()
endfunction()
