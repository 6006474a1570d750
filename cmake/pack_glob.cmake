# cmake -P script: copies the listed files of DATA_DIR (or, for files made at
# build time, of GEN_DATA_DIR) into STAGE, runs
# "EXE -glob" there (it writes temp.glob in its working folder) and moves the
# archive to OUT. HOME points into the stage so packing leaves no trace file
# in the builder's home.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(STRINGS ${LIST} files)
foreach(f IN LISTS files)
  get_filename_component(dir ${f} DIRECTORY)
  if(EXISTS ${DATA_DIR}/${f})
    file(COPY ${DATA_DIR}/${f} DESTINATION ${STAGE}/${dir})
  else()
    file(COPY ${GEN_DATA_DIR}/${f} DESTINATION ${STAGE}/${dir})
  endif()
endforeach()
file(COPY_FILE ${LIST} ${STAGE}/files.list)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${STAGE} ${EXE} -glob files.list
  WORKING_DIRECTORY ${STAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${STAGE}/temp.glob)
  message(FATAL_ERROR "packing ${OUT} failed (${status}):\n${output}")
endif()
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
file(RENAME ${STAGE}/temp.glob ${OUT})
