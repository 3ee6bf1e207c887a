# Fails when a source folder includes a folder above it. Run as
#   cmake -DSOURCE_DIR=<project>/src -P check_layers.cmake
# Folders on one line (comma-separated) share a level and may include each other; a higher level never
# appears in a lower one's includes. A folder missing from the list fails too, so that a
# new folder gets its place here (and in the README's map) on the day it is added.
set(LEVELS
  "data"
  "reglas"
  "tablas"
  "modal,widgets,memtable"
  "report,help"
  "core"
  "reference,settlement,envio,norvalia,boletas,historial,vencimientos"
  "oficina"  # the office's month: work over many companies, on top of each company's own roads
  "app,backup"
  "tools,."  # the programs: src/main.cpp and src/tools
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(rank 0)
foreach(level IN LISTS LEVELS)
  string(REPLACE "," ";" names "${level}")
  foreach(name IN LISTS names)
    set(RANK_${name} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(problems "")
foreach(f IN LISTS files)
  get_filename_component(dir ${f} DIRECTORY)
  if(dir STREQUAL "")
    set(dir ".")
  endif()
  string(REGEX REPLACE "/.*" "" top "${dir}")
  if(NOT DEFINED RANK_${top})
    string(APPEND problems "  ${f}: folder '${top}' has no level\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${target})
      continue()  # not one of ours (a system header with a path)
    endif()
    if(NOT DEFINED RANK_${target})
      string(APPEND problems "  ${f}: includes '${target}', which has no level\n")
    elseif(RANK_${target} GREATER RANK_${top})
      string(APPEND problems "  ${f}: '${top}' includes '${target}', a higher level\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that run upward:\n${problems}")
endif()
list(LENGTH files n)
message(STATUS "${n} files: every include points to the same level or below")
