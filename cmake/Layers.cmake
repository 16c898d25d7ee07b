# The folders of our code from the lowest up, and what each may include. A folder may include
# itself, the folders it names and everything those may include; it must be declared after them,
# so the order cannot hold a cycle. tsy_check_includes() makes the build refuse an include that
# goes against it. Tests may include anything.
#
# tsy_layer(<folder> [DEPS <folders...>])
function(tsy_layer folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    set(allowed)
    foreach(dep ${ARG_DEPS})
        if(NOT DEFINED TSY_LAYER_ALLOWED_${dep})
            message(FATAL_ERROR "Layers: ${folder} depends on ${dep}, which is not declared before it")
        endif()
        list(APPEND allowed ${dep} ${TSY_LAYER_ALLOWED_${dep}})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    list(SORT allowed)
    set(TSY_LAYER_ALLOWED_${folder} "${allowed}" PARENT_SCOPE)
endfunction()

# platform/: one shared library below all of ours; its folders in their own order.
# The COM runtime stand-in: values, errors, objects and the class registry's interface.
tsy_layer(platform/com)
# Operating-system services (files, INI profiles, message boxes, text encodings).
tsy_layer(platform/win DEPS platform/com)
# The read-only registry; it implements creation by ProgID, whose fallback is a registry lookup.
# It reads its files through platform/win.
tsy_layer(platform/registry DEPS platform/com platform/win)
# Dispatcher, asynchronizer and clocks.
tsy_layer(platform/async DEPS platform/com)
# The XML DOM, its schema cache and validator; it reads schema files through platform/win.
tsy_layer(platform/xml DEPS platform/com platform/win)
# The HART byte buffer, the DD object model and the engine interfaces.
tsy_layer(platform/hart DEPS platform/com)
# Number and time-value formatting; what a HART time value counts is platform/hart's.
tsy_layer(platform/format DEPS platform/com platform/hart)
# The FDT interfaces between frame and DTM.
tsy_layer(platform/fdt DEPS platform/com)
# The device emulation engine; its replies come back through the asynchronizer.
tsy_layer(platform/emul DEPS platform/com platform/async)
# The device SDK's interfaces.
tsy_layer(platform/sdk DEPS platform/com)
set(TSY_PLATFORM_LIBRARY platform/com platform/registry platform/win platform/async platform/xml
    platform/format platform/hart platform/fdt platform/emul platform/sdk)
# The Qt hosting layer, a library of its own for the programs with a user interface.
tsy_layer(platform/ui DEPS platform/com platform/async platform/win)

# Lib/: the business-object library.
# The shared interfaces and types both libraries use; the lowest part of Lib, headers only.
tsy_layer(Lib/common/interfaces DEPS platform/com)
# Common services: configuration, texts, tracing, the business object's companions, utilities.
tsy_layer(Lib/common DEPS Lib/common/interfaces ${TSY_PLATFORM_LIBRARY})
# The component set and the worker database: everything above reads or fills the database. The
# set creates its kernel, GUI bridge and command channel by ProgID or installed maker, not by name.
tsy_layer(Lib/database DEPS Lib/common)
# The DD kernel and the host data model, which keep their values in the worker database.
tsy_layer(Lib/kernel DEPS Lib/database)
# Device communication: the command channel writes replies into the worker database.
tsy_layer(Lib/comm DEPS Lib/database)
# FDT XML documents: values from the database, data-set states from the host data model.
tsy_layer(Lib/fdtxml DEPS Lib/kernel)
# The job engine and GUI bridge drive the kernel, the command channel and the documents.
tsy_layer(Lib/jobs DEPS Lib/kernel Lib/comm Lib/fdtxml)
# The DD builtins run on the component set and its database.
tsy_layer(Lib/builtins DEPS Lib/database)
# The DTM business object: the top of the library, it owns and wires all the rest.
tsy_layer(Lib/dtm DEPS Lib/jobs Lib/builtins)
set(TSY_LIB_LIBRARY Lib/common/interfaces Lib/common Lib/database Lib/kernel Lib/comm Lib/fdtxml
    Lib/jobs Lib/builtins Lib/dtm)
# The business object's forms, on Qt Widgets: the only folder of Lib that may use the Qt hosting
# layer. They drive the business object through its FDT interfaces and show the frame's user
# dialogs through the dialog provider; a library of their own, outside the business-object
# library, which no other folder includes.
tsy_layer(Lib/forms DEPS Lib/kernel platform/ui)

# The control library on top of the business-object library. Its own folder holds only the
# names its folders share.
tsy_layer(Ctrl DEPS ${TSY_LIB_LIBRARY} platform/ui)
# The trend chart and its scales.
tsy_layer(Ctrl/chart DEPS Ctrl)
# The display stack and its items.
tsy_layer(Ctrl/display DEPS Ctrl)
# The container, its bottom bar, status cell and the library's default language and text object.
tsy_layer(Ctrl/container DEPS Ctrl)
# The parameter views fill displays and run inside the container.
tsy_layer(Ctrl/paramview DEPS Ctrl/container Ctrl/display)
# The user-message box and its modal window: a display filled by the display engine's
# procedures; the container and the message object reach the window through its maker.
tsy_layer(Ctrl/message DEPS Ctrl/paramview)
# The monitor controls draw with the chart's scales and colours; the monitoring views run
# inside the container and start their menus with the display engine's procedures.
tsy_layer(Ctrl/monitor DEPS Ctrl/chart Ctrl/paramview)
# The simulated device stands alone; the sample DD library knows only the platform.
tsy_layer(devices/sim)
tsy_layer(devices/SamplePT7 DEPS ${TSY_PLATFORM_LIBRARY})
# The frame host: a frame reaches a DTM through the platform's interfaces (FDT, COM, the
# registry) alone, as it would reach any DTM; the simulated device is at the far end of its
# channel, and the Qt hosting layer shows the DTM's controls (created by ProgID, never included).
tsy_layer(frame DEPS ${TSY_PLATFORM_LIBRARY} devices/sim platform/ui)

# tsy_check_includes(<target> <folder> [RECURSE])
# Before <target> compiles, checks the includes of every .h and .cpp of <folder> (and its
# sub-folders with RECURSE) against the order above; an include against it fails the build with
# the file, the include and the folders allowed. The check runs again only when a file of the
# folder, this order or the check itself changes.
function(tsy_check_includes target folder)
    cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
    if(NOT DEFINED TSY_LAYER_ALLOWED_${folder})
        message(FATAL_ERROR "tsy_check_includes: ${folder} is not declared in cmake/Layers.cmake")
    endif()
    set(root ${PROJECT_SOURCE_DIR})
    if(ARG_RECURSE)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
        set(recurse ON)
    else()
        file(GLOB files CONFIGURE_DEPENDS ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
        set(recurse OFF)
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" id)
    set(stamp ${CMAKE_BINARY_DIR}/includes/${id}.checked)
    list(JOIN TSY_LAYER_ALLOWED_${folder} "," allowed)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DFOLDER=${folder} -DALLOWED=${allowed}
                -DRECURSE=${recurse} -DSTAMP=${stamp} -P ${root}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${root}/cmake/CheckIncludes.cmake ${root}/cmake/Layers.cmake
        COMMENT "Checking the includes of ${folder}"
        VERBATIM)
    add_custom_target(${id}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${id}_includes)
endfunction()
