# No include runs back up: a header and its source of the same name form one
# unit, a unit that includes another's header depends on it, and no unit
# depends on itself through others. A factory stands above its kinds in a
# file of its own, so the kinds include only the interface.
# Run as: cmake -DSOURCE_DIR=<repository> -P include_cycles.cmake
cmake_minimum_required(VERSION 3.25)

# Parts that read the owner holding them, file then included header. Each
# stays because the two sides cannot be told apart without new interfaces.
set(ALLOWED
  # An area reads the world it belongs to: the current area, offsets, saving.
  "area.cpp|world.h"
  # Sprites, terrains and triggers live in an area and query their neighbours through it.
  "sprite.cpp|area.h"
  "terrain.cpp|area.h"
  "trigger.cpp|area.h"
  # An area's ground: terrains build the merged surface and refresh from it.
  "terrain.cpp|terrasurf.h"
  # UI elements live in a context; the two and their Lua tables are one library state.
  "lui/element.cpp|lui/context.h"
  "lui/context.cpp|lui/ui_table.h"
  "lui/element.cpp|lui/ui_table.h"
)

set(SRC ${SOURCE_DIR}/src)
file(GLOB_RECURSE FILES RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(UNITS "")
foreach(file IN LISTS FILES)
  string(REGEX REPLACE "\\.(h|cpp)$" "" unit ${file})
  list(APPEND UNITS ${unit})
endforeach()
list(REMOVE_DUPLICATES UNITS)

set(USED "")
foreach(file IN LISTS FILES)
  string(REGEX REPLACE "\\.(h|cpp)$" "" unit ${file})
  string(REPLACE "/" "__" key ${unit})
  file(STRINGS ${SRC}/${file} LINES REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS LINES)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT EXISTS ${SRC}/${header})
      continue()
    endif()
    string(REGEX REPLACE "\\.(h|cpp)$" "" target ${header})
    if(target STREQUAL unit)
      continue()
    endif()
    if("${file}|${header}" IN_LIST ALLOWED)
      list(APPEND USED "${file}|${header}")
      continue()
    endif()
    list(APPEND OUT_${key} ${target})
    string(REPLACE "/" "__" tkey ${target})
    set(VIA_${key}_${tkey} ${file})
  endforeach()
endforeach()

foreach(entry IN LISTS ALLOWED)
  if(NOT entry IN_LIST USED)
    message(FATAL_ERROR "allowed include no longer exists, remove it from the list: ${entry}")
  endif()
endforeach()

# Peel off units whose every dependency is already peeled; what is left
# depends on a cycle.
set(LEFT ${UNITS})
set(CHANGED TRUE)
while(CHANGED)
  set(CHANGED FALSE)
  set(NEXT "")
  foreach(unit IN LISTS LEFT)
    string(REPLACE "/" "__" key ${unit})
    set(blocked FALSE)
    foreach(target IN LISTS OUT_${key})
      if(target IN_LIST LEFT)
        set(blocked TRUE)
        break()
      endif()
    endforeach()
    if(blocked)
      list(APPEND NEXT ${unit})
    else()
      set(CHANGED TRUE)
    endif()
  endforeach()
  set(LEFT ${NEXT})
endwhile()

if(LEFT)
  # Every unit left has a dependency left: walk them until one repeats.
  list(GET LEFT 0 unit)
  set(PATH "")
  while(NOT unit IN_LIST PATH)
    list(APPEND PATH ${unit})
    string(REPLACE "/" "__" key ${unit})
    foreach(target IN LISTS OUT_${key})
      if(target IN_LIST LEFT)
        set(next ${target})
        break()
      endif()
    endforeach()
    string(REPLACE "/" "__" tkey ${next})
    set(STEP_${key} "src/${VIA_${key}_${tkey}} includes ${next}.h")
    set(unit ${next})
  endwhile()
  list(FIND PATH ${unit} start)
  list(SUBLIST PATH ${start} -1 CYCLE)
  set(REPORT "")
  foreach(unit IN LISTS CYCLE)
    string(REPLACE "/" "__" key ${unit})
    string(APPEND REPORT "  ${STEP_${key}}\n")
  endforeach()
  message(FATAL_ERROR "includes run in a circle:\n${REPORT}")
endif()
