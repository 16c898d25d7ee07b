# cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -DTEMPLATES=<templates source folder>
#       -DLIBDIR=<library folder below the prefix> -P InstalledTemplates.cmake
# Installs the build into PREFIX and checks that the template folder lies beside the installed
# business-object library, holding every template of the source folder and the DTM's manual in its
# help folder: where the library's TemplateFolder() looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(library "${PREFIX}/${LIBDIR}/libTSYHKV_H__301Lib.so")
set(folder "${PREFIX}/${LIBDIR}/TSYHKV_H__301Lib")
if(NOT EXISTS "${library}")
    message(FATAL_ERROR "no installed library ${library}")
endif()
if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "no template folder ${folder} beside the installed library")
endif()
file(GLOB templates RELATIVE "${TEMPLATES}" "${TEMPLATES}/*.xml" "${TEMPLATES}/*.XML"
     "${TEMPLATES}/*.ico" "${TEMPLATES}/TSYHKV_H__301LibHELP/*.html")
foreach(template IN LISTS templates)
    if(NOT EXISTS "${folder}/${template}")
        message(FATAL_ERROR "template ${template} not installed into ${folder}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
