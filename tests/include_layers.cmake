# Every include points down: a file of src/util/ includes only util headers
# of ours, never a header of the shell or the game above it.
# Run as: cmake -DSOURCE_DIR=<repository> -P include_layers.cmake
file(GLOB UTIL_FILES ${SOURCE_DIR}/src/util/*.h ${SOURCE_DIR}/src/util/*.cpp)
set(FAULTS "")
foreach(file IN LISTS UTIL_FILES)
  file(STRINGS ${file} INCLUDES REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS INCLUDES)
    if(NOT line MATCHES "\"util/")
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      string(APPEND FAULTS "${name}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(FAULTS)
  message(FATAL_ERROR "util files include headers from above util:\n${FAULTS}")
endif()
