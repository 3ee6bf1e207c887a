# Fails when a source folder includes a folder that is not below it. Run as
#   cmake -DSOURCE_DIR=<project>/src -P check_layers.cmake
# Levels run from the bottom up. A folder includes its own files and folders on lower levels
# only: never a higher level, and never another folder of its own level (folders share a line
# only when neither needs the other). A folder missing from the list fails too, so that a new
# folder gets its place here (and in the README's map) on the day it is added.
cmake_minimum_required(VERSION 3.16)  # if(IN_LIST)

set(LEVELS
  "plataforma"  # private files, the engine folder, interruption, single instance, signals
  "data"
  "reglas"  # pure rules: period, CUIL, withholdings, amounts, due date, interest, the slip
  "tablas"
  "modal"
  "widgets,memtable"
  "report,help"
  "core"
  "reference,norvalia,vencimientos,backup"
  "historial"
  "boletas,settlement"
  "envio"
  "oficina"  # the office's month: work over many companies, on top of each company's own roads
  "app"
  "tools,."  # the programs: src/main.cpp and src/tools
)

# Folders that only the named ones may include, whatever their level: the union's store is
# reached by the sending and by the shell (for the connection), nothing else.
set(INCLUDED_ONLY_BY_norvalia "envio;app")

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
set(arrows "")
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
    if(target STREQUAL top OR NOT IS_DIRECTORY ${SOURCE_DIR}/${target})
      continue()  # its own folder, or not one of ours (a system header with a path)
    endif()
    set(why "")
    if(NOT DEFINED RANK_${target})
      set(why "which has no level")
    elseif(RANK_${target} GREATER RANK_${top})
      set(why "a higher level")
    elseif(RANK_${target} EQUAL RANK_${top})
      set(why "a folder of its own level")
    elseif(DEFINED INCLUDED_ONLY_BY_${target} AND NOT top IN_LIST INCLUDED_ONLY_BY_${target})
      list(JOIN INCLUDED_ONLY_BY_${target} " and " allowed)
      set(why "which only ${allowed} may include")
    endif()
    if(why)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      string(APPEND problems "  ${f}: includes ${header}, ${why}\n")
      list(APPEND arrows "${top} -> ${target}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES arrows)
  list(LENGTH arrows n_arrows)
  list(JOIN arrows ", " arrow_list)
  message(FATAL_ERROR "Includes that do not point down (${n_arrows} arrows: ${arrow_list}):\n${problems}")
endif()
list(LENGTH files n)
message(STATUS "${n} files: every include points to its own folder or a lower level")
