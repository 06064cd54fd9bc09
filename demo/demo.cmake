# The demo game: built from demo/ by the tools into a game folder.
set(DEMO_DIR ${CMAKE_BINARY_DIR}/demo/DEMO0)
set(DEMO_STAMP ${CMAKE_BINARY_DIR}/demo/demo.stamp)
add_custom_command(OUTPUT ${DEMO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_STAMP}
  COMMENT "Building the demo game")
add_custom_target(demo ALL DEPENDS ${DEMO_STAMP})
