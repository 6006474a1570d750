# Packs the demo game in data/ into the three archives with the program's own
# "-glob" mode: world/ into world.glob, music/ into music.glob, the rest but
# the window icon into data.glob. Files that our own generators make at build
# time (cmake/generated_data.cmake) are packed the same way, by their path.
set(DATA_DIR ${CMAKE_SOURCE_DIR}/data)
set(GEN_DATA_DIR ${CMAKE_BINARY_DIR}/gen_data)
file(GLOB_RECURSE DATA_ALL RELATIVE ${DATA_DIR} CONFIGURE_DEPENDS ${DATA_DIR}/*)

# add_generated_data(<name> SOURCES <generator sources...> OUTPUTS <data paths...>
#                    [ARGS <arguments...>] [DEPENDS <files...>])
# builds the generator program <name> (linked with the engine library) and
# runs it as "<name> <output folder> <arguments...>"; it writes each of OUTPUTS
# below the folder, as a path of the demo game ("data/environment/stars.png").
set(GENERATED_DATA "")
function(add_generated_data name)
  cmake_parse_arguments(GEN "" "" "SOURCES;OUTPUTS;ARGS;DEPENDS" ${ARGN})
  add_executable(${name} ${GEN_SOURCES})
  target_link_libraries(${name} PRIVATE marrowvale_engine)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/generators)
  list(TRANSFORM GEN_OUTPUTS PREPEND ${GEN_DATA_DIR}/ OUTPUT_VARIABLE outputs)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN_DATA_DIR}
    COMMAND ${CMAKE_COMMAND} -E env HOME=${CMAKE_BINARY_DIR}/generators $<TARGET_FILE:${name}> ${GEN_DATA_DIR} ${GEN_ARGS}
    DEPENDS ${name} ${GEN_DEPENDS}
    COMMENT "Generating demo data with ${name}"
    VERBATIM)
  set(GENERATED_DATA ${GENERATED_DATA} ${GEN_OUTPUTS} PARENT_SCOPE)
endfunction()
include(${CMAKE_SOURCE_DIR}/cmake/generated_data.cmake)
list(APPEND DATA_ALL ${GENERATED_DATA})
set(DATA_WORLD ${DATA_ALL})
list(FILTER DATA_WORLD INCLUDE REGEX "^world/")
set(DATA_MUSIC ${DATA_ALL})
list(FILTER DATA_MUSIC INCLUDE REGEX "^music/")
set(DATA_REST ${DATA_ALL})
list(FILTER DATA_REST EXCLUDE REGEX "^(world|music)/|^icon\\.png$")

function(pack_archive name)
  set(files ${ARGN})
  set(list_file ${CMAKE_BINARY_DIR}/pack/${name}.list)
  list(JOIN files "\n" lines)
  if(files)
    string(APPEND lines "\n")
  endif()
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${lines}" @ONLY)
  set(depends "")
  foreach(f IN LISTS files)
    if(f IN_LIST GENERATED_DATA)
      list(APPEND depends ${GEN_DATA_DIR}/${f})
    else()
      list(APPEND depends ${DATA_DIR}/${f})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${MARROWVALE_SHARE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:marrowvale> -DDATA_DIR=${DATA_DIR} -DGEN_DATA_DIR=${GEN_DATA_DIR}
            -DLIST=${list_file} -DSTAGE=${CMAKE_BINARY_DIR}/pack/${name}.stage
            -DOUT=${MARROWVALE_SHARE_DIR}/${name} -P ${CMAKE_SOURCE_DIR}/cmake/pack_glob.cmake
    DEPENDS marrowvale ${depends} ${list_file} ${CMAKE_SOURCE_DIR}/cmake/pack_glob.cmake
    COMMENT "Packing ${name}"
    VERBATIM)
endfunction()

pack_archive(data.glob ${DATA_REST})
pack_archive(world.glob ${DATA_WORLD})
pack_archive(music.glob ${DATA_MUSIC})
add_custom_target(data_archives ALL DEPENDS
  ${MARROWVALE_SHARE_DIR}/data.glob ${MARROWVALE_SHARE_DIR}/world.glob ${MARROWVALE_SHARE_DIR}/music.glob)

# The window icon is read from the working folder, not from the archives.
configure_file(${DATA_DIR}/icon.png ${CMAKE_BINARY_DIR}/icon.png COPYONLY)
