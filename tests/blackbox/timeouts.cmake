# Included by CTest after the discovered tests. A whole play of the demo
# gives a few hundred inputs, each answered in turn: its tests get twice the
# limit of the other black-box tests.
foreach(name IN LISTS marrowvale_blackbox_tests_TESTS)
  if(name MATCHES "^DemoPlayThrough\\.")
    set_tests_properties("${name}" PROPERTIES TIMEOUT 1800)
  endif()
endforeach()
