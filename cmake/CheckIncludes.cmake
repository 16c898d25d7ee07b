# Refuses an include against the folder order: run as
#   cmake -DROOT=<source root> -DFOLDER=<folder> -DALLOWED=<a,b/*,...> [-DRECURSE=ON]
#         [-DSTAMP=<file>] -P CheckIncludes.cmake
# Every `#include "..."` of the folder's .h and .cpp files (and of its sub-folders with RECURSE)
# must name a file of the folder itself or of an allowed folder; "x/*" allows x and everything
# below it. An include without a folder is the file's own neighbour. Angle-bracket includes are
# third-party or standard and are not checked. On success the STAMP file is touched, so that the
# build runs the check again only when a file of the folder changes.
foreach(var ROOT FOLDER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckIncludes.cmake: -D${var}=... is missing")
    endif()
endforeach()
string(REPLACE "," ";" allowed "${ALLOWED}")

if(RECURSE)
    file(GLOB_RECURSE files "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
else()
    file(GLOB files "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
endif()
list(SORT files)

set(problems "")
foreach(file ${files})
    file(RELATIVE_PATH name "${ROOT}" "${file}")
    get_filename_component(own "${name}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        get_filename_component(folder "${included}" DIRECTORY)
        if(folder STREQUAL "" OR folder STREQUAL own OR folder STREQUAL FOLDER)
            continue()
        endif()
        if(RECURSE AND folder MATCHES "^${FOLDER}/")
            continue()
        endif()
        set(ok FALSE)
        foreach(entry ${allowed})
            if(entry MATCHES "^(.*)/\\*$")
                set(prefix "${CMAKE_MATCH_1}")
                if(folder STREQUAL prefix OR folder MATCHES "^${prefix}/")
                    set(ok TRUE)
                endif()
            elseif(folder STREQUAL entry)
                set(ok TRUE)
            endif()
        endforeach()
        if(NOT ok)
            string(APPEND problems "  ${name}: #include \"${included}\"\n")
        endif()
    endforeach()
endforeach()

if(problems)
    string(REPLACE ";" " " shown "${allowed}")
    if(shown STREQUAL "")
        set(shown "(nothing else)")
    endif()
    message(FATAL_ERROR
            "Includes against the folder order in ${FOLDER}:\n${problems}"
            "${FOLDER} may include only from itself and: ${shown}\n"
            "The order is declared in cmake/Layers.cmake.")
endif()
if(STAMP)
    # Ninja makes the folders of its outputs; make does not.
    get_filename_component(folder "${STAMP}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(TOUCH "${STAMP}")
endif()
