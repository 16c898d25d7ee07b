# cmake -DSOURCE=<dd folder> -DDESTINATION=<install folder> -P CopyDDFolder.cmake
# file(COPY) keeps the modification times, which the system reads as the DD's date.
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
