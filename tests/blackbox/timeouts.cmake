# Included by CTest after the discovered tests: the tests that run the real
# program get a longer limit than the rest. On a slow, busy machine a game
# that answers every input late still passes; the limit only ends a hang.
foreach(name IN LISTS marrowvale_tests_TESTS)
  if(name MATCHES "^(Cases/)?(ScreenBlackbox|ValidateMode|DemoBlackbox|DemoTour|DemoPlayThrough|DemoEdgeWalk|GameSession|XServer|ProgramSandbox|SpritesBlackbox|FrameBlackbox|FrameShutdown|Startup|StartupHere|StartupArchives|StartupScreen|GlobMode|AudioStartup|DemoArea|DemoTerrainRun|LauncherProtocol|LauncherWindow)\\.")
    set_tests_properties("${name}" PROPERTIES TIMEOUT 900)
  endif()
  # A whole play of the demo gives a few hundred inputs, each answered in turn.
  if(name MATCHES "^DemoPlayThrough\\.")
    set_tests_properties("${name}" PROPERTIES TIMEOUT 1800)
  endif()
endforeach()
