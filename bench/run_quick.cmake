# Runs one benchmark program briefly (--quick), as a test: it must start,
# pass its own checks and exit 0; its figures are not judged. It runs in a
# temporary folder that is also its HOME, removed afterwards.
# Run as: cmake -DBENCH=<program> [-DARGS=<arguments;...>] -P run_quick.cmake
execute_process(COMMAND mktemp -d /tmp/marrowvale-bench-test-XXXXXX
  OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "could not make a temporary folder")
endif()
set(ENV{HOME} ${folder})
execute_process(COMMAND ${BENCH} --quick ${ARGS} WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${folder})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BENCH} ended with ${result}")
endif()
