# cmake -DSOURCE=<dd folder> -DDESTINATION=<install folder> [-DSTEM=<DD name>] -P CopyDDFolder.cmake
# file(COPY) keeps the modification times, which the system reads as the DD's date. With STEM the
# copy serves another DD class of the plug-in: every file or folder named after the shipped DD
# ("SamplePT7...") is renamed after STEM, so that its DD file, default data and DD folder proper
# are where that class looks for them. Renaming keeps the times as well.
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")

if(DEFINED STEM AND NOT STEM STREQUAL "SamplePT7")
    file(GLOB_RECURSE named LIST_DIRECTORIES true RELATIVE "${DESTINATION}" "${DESTINATION}/*")
    list(FILTER named INCLUDE REGEX "(^|/)SamplePT7[^/]*$")
    # Deepest first, so that a folder is renamed after the files inside it.
    list(SORT named ORDER DESCENDING)
    foreach(path IN LISTS named)
        get_filename_component(folder "${path}" DIRECTORY)
        get_filename_component(name "${path}" NAME)
        string(REGEX REPLACE "^SamplePT7" "${STEM}" renamed "${name}")
        if(folder)
            set(renamed "${folder}/${renamed}")
        endif()
        file(RENAME "${DESTINATION}/${path}" "${DESTINATION}/${renamed}")
    endforeach()
endif()
