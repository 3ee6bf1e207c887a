# Runs check_layers.cmake on small trees of one include each and checks its verdict, so that a
# rule that stopped failing is seen. Run as
#   cmake -DCHECKER=<path>/check_layers.cmake -DWORK_DIR=<scratch folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.16)

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECKER and WORK_DIR must be given")
endif()

# file that includes | header it includes | what the checker must say (empty: it must pass)
set(cases
  "historial/a.h|reference/b.h|"
  "app/a.cpp|norvalia/b.h|"
  "envio/a.cpp|norvalia/b.h|"
  "reglas/a.h|reglas/b.h|"
  "reglas/a.h|envio/b.h|includes envio/b.h, a higher level"
  "data/a.cpp|plataforma/b.h|"
  "plataforma/a.cpp|data/b.h|includes data/b.h, a higher level"
  "boletas/a.cpp|settlement/b.h|includes settlement/b.h, a folder of its own level"
  "widgets/a.cpp|memtable/b.h|includes memtable/b.h, a folder of its own level"
  "historial/a.cpp|norvalia/b.h|includes norvalia/b.h, which only envio and app may include"
  "settlement/a.cpp|norvalia/b.h|includes norvalia/b.h, which only envio and app may include"
  "nuevo/a.cpp|data/b.h|folder 'nuevo' has no level"
  "data/a.cpp|nuevo/b.h|includes nuevo/b.h, which has no level"
)

set(failures "")
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  set(tree ${WORK_DIR}/case${n})
  math(EXPR n "${n} + 1")
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${file} "#pragma once\n#include <vector>\n#include \"${header}\"\n")
  file(WRITE ${tree}/${header} "#pragma once\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      string(APPEND failures "  ${file} -> ${header}: refused, should pass:${out}\n")
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      string(APPEND failures "  ${file} -> ${header}: expected \"${expected}\", got:${out}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

if(failures)
  message(FATAL_ERROR "The layer check gave the wrong verdict:\n${failures}")
endif()
message(STATUS "${n} cases: the layer check refuses and passes as it should")
