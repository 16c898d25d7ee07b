# cmake -DCHECK=<CheckIncludes.cmake> -DWORK=<empty folder> -P CheckIncludesTest.cmake
# Builds a small tree of folders and runs the include check on it case by case.
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/base/Base.h" "#pragma once\n")
file(WRITE "${WORK}/base/deep/Deep.h" "#pragma once\n")
file(WRITE "${WORK}/low/Low.h"
     "#pragma once\n#include \"base/Base.h\"\n#include \"Neighbour.h\"\n#include <vector>\n")
file(WRITE "${WORK}/low/Low.cpp" "#include \"low/Low.h\"\n  #  include \"base/Base.h\"\n")
file(WRITE "${WORK}/high/High.h" "#pragma once\n#include \"low/Low.h\"\n")
file(WRITE "${WORK}/high/part/Part.cpp" "#include \"high/High.h\"\n#include \"base/deep/Deep.h\"\n")

set(failures 0)
# check(<name> <folder> <allowed> <recurse> <expected exit: 0 or 1> [<texts the output must hold>])
function(check name folder allowed recurse expected)
    set(stamp "${WORK}/${name}.checked")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DFOLDER=${folder} -DALLOWED=${allowed}
                -DRECURSE=${recurse} -DSTAMP=${stamp} -P ${CHECK}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(wrong "")
    if(expected EQUAL 0 AND NOT result EQUAL 0)
        set(wrong "refused a folder that keeps the order")
    elseif(NOT expected EQUAL 0 AND result EQUAL 0)
        set(wrong "let an include against the order pass")
    endif()
    if(expected EQUAL 0 AND NOT EXISTS "${stamp}")
        string(APPEND wrong " wrote no stamp after success")
    elseif(NOT expected EQUAL 0 AND EXISTS "${stamp}")
        string(APPEND wrong " wrote its stamp after a refusal")
    endif()
    foreach(text ${ARGN})
        string(FIND "${output}" "${text}" at)
        if(at EQUAL -1)
            string(APPEND wrong " output lacks '${text}'")
        endif()
    endforeach()
    if(wrong)
        message(SEND_ERROR "${name}: ${wrong}\n${output}")
    endif()
endfunction()

check(LowerFolderAllowed low base OFF 0)
check(NothingAllowedBelow base "" OFF 0)
check(UpperFolderRefused high "" OFF 1
      "high/High.h: #include \"low/Low.h\"" "may include only from itself and: (nothing else)")
# The message names the file, the include and the folders allowed.
file(WRITE "${WORK}/low/Wrong.cpp" "#include \"low/Low.h\"\n#include \"high/High.h\"\n")
check(IncludeAgainstTheOrderRefused low base OFF 1
      "low/Wrong.cpp: #include \"high/High.h\"" "may include only from itself and: base")
file(REMOVE "${WORK}/low/Wrong.cpp")
# A sub-folder is a folder of its own unless the check covers the tree or allows it with "/*".
check(SubFolderNeedsItsOwnEntry high low,base OFF 0)
check(TreeCheckedAsOne high low,base ON 1 "high/part/Part.cpp: #include \"base/deep/Deep.h\"")
check(TreeAllowedWithStar high low,base/* ON 0)
# Only the named folder counts as allowed, not a folder whose name merely starts the same.
file(WRITE "${WORK}/low/Prefix.h" "#include \"base2/Other.h\"\n")
check(FolderNamePrefixIsNoMatch low base/* OFF 1 "low/Prefix.h: #include \"base2/Other.h\"")
