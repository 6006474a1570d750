# Packs the demo game in data/ into the three archives with the program's own
# "-glob" mode: world/ into world.glob, music/ into music.glob, the rest but
# the window icon into data.glob.
set(DATA_DIR ${CMAKE_SOURCE_DIR}/data)
file(GLOB_RECURSE DATA_ALL RELATIVE ${DATA_DIR} CONFIGURE_DEPENDS ${DATA_DIR}/*)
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
  list(TRANSFORM files PREPEND ${DATA_DIR}/ OUTPUT_VARIABLE depends)
  add_custom_command(
    OUTPUT ${MARROWVALE_SHARE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:marrowvale> -DDATA_DIR=${DATA_DIR}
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
