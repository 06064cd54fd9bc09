# The demo game: built from demo/ by the tools into a game folder.
set(DEMO_DIR ${CMAKE_BINARY_DIR}/demo/DEMO0)
set(DEMO_STAMP ${CMAKE_BINARY_DIR}/demo/demo.stamp)

# The game folder's subfolders.
set(DEMO_FOLDERS CUR TXT BPX MSK QSN SAV Mov)
set(DEMO_FOLDER_COMMANDS "")
foreach(folder IN LISTS DEMO_FOLDERS)
  list(APPEND DEMO_FOLDER_COMMANDS COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/${folder})
endforeach()

# The two animated cursors, from the PNG frames drawn by demo/cursors/make_cursors.py.
set(DEMO_CURSOR_OUTPUTS "")
foreach(cursor talvek32 talvek08)
  string(TOUPPER ${cursor} upper)
  set(frames "")
  foreach(i 0 1 2 3)
    list(APPEND frames ${CMAKE_SOURCE_DIR}/demo/cursors/${cursor}_${i}.png)
  endforeach()
  set(out ${DEMO_DIR}/CUR/${upper}.ANI)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/CUR
    COMMAND talvek-tool ani build ${out} ${frames} --rate 10 --hotspot 1,1
    DEPENDS talvek-tool ${frames}
    COMMENT "Demo cursor ${upper}.ANI")
  list(APPEND DEMO_CURSOR_OUTPUTS ${out})
endforeach()

add_custom_command(OUTPUT ${DEMO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}
  ${DEMO_FOLDER_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_STAMP}
  DEPENDS ${DEMO_CURSOR_OUTPUTS}
  COMMENT "Building the demo game")
add_custom_target(demo ALL DEPENDS ${DEMO_STAMP})
