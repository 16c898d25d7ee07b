# cmake -DSOURCE=<dd folder> -DDESTINATION=<install folder> -P CopyDDFolder.cmake
# file(COPY) keeps the modification times, which the system reads as the DD's date.
if(DESTINATION MATCHES "\\.")
    message(WARNING "The DD folder ${DESTINATION} contains a '.': the system cuts folder and file "
                    "names at the last '.', so the DD files will not be found there.")
endif()
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
