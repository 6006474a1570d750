# The tests of the short limit never start the real program or an X server:
# their program holds no code that does. One that does came in through a
# header of its own, which the split by includes does not see.
# Run as: cmake -DNM=<nm> -DPROGRAM=<test program> -P short_limit_check.cmake
execute_process(COMMAND ${NM} --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not read the symbols of ${PROGRAM}")
endif()
# program_sandbox::start and x_server::start, as the linker names them.
string(REGEX MATCHALL "(15program_sandbox|8x_server)5start" starts "${symbols}")
if(starts)
  list(REMOVE_DUPLICATES starts)
  message(FATAL_ERROR "${PROGRAM} holds ${starts}: a test there starts the real program or an X server with "
    "the short limit. Include blackbox/program_run.h, game_session.h or x_server.h in the test's own source.")
endif()
