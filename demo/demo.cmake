# The demo game: built from demo/ by the tools into a game folder.
set(DEMO_DIR ${CMAKE_BINARY_DIR}/demo/DEMO0)
set(DEMO_STAMP ${CMAKE_BINARY_DIR}/demo/demo.stamp)

# The game folder's subfolders.
set(DEMO_FOLDERS CUR TXT BPX MSK QSN SAV Mov KOE BGM)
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
    COMMAND $<TARGET_FILE:talvek-tool> ani build ${out} ${frames} --rate 10 --hotspot 1,1
    DEPENDS talvek-tool ${frames}
    COMMENT "Demo cursor ${upper}.ANI")
  list(APPEND DEMO_CURSOR_OUTPUTS ${out})
endforeach()

# The sounds, from the plain WAVE files of demo/sound (made by its
# make_sounds.sh): effects in QSN, the voice in KOE (voices are installed),
# music in BGM under the disc path (the game folder itself).
set(DEMO_SOUND_OUTPUTS "")
foreach(entry "se_chime.wav;qsn;QSN/CHIME.QSN" "se_click.wav;qsn;QSN/CLICK.QSN" "sys_hover.wav;qsn;QSN/SYS_HOVER.QSN"
              "sys_click.wav;qsn;QSN/SYS_CLICK.QSN" "koe_0001.wav;koe;KOE/0001.KOE"
              "bgm01.wav;bgm;BGM/BGM01.BGM")
  list(GET entry 0 wav)
  list(GET entry 1 kind)
  list(GET entry 2 target)
  set(out ${DEMO_DIR}/${target})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND $<TARGET_FILE:talvek-tool> wav scramble --kind ${kind} ${CMAKE_SOURCE_DIR}/demo/sound/${wav} ${out}
    DEPENDS talvek-tool ${CMAKE_SOURCE_DIR}/demo/sound/${wav}
    COMMENT "Demo sound ${target}")
  list(APPEND DEMO_SOUND_OUTPUTS ${out})
endforeach()

# The movie of the motion sample, made by demo/movie/make_movie.sh.
set(DEMO_MOVIE_OUTPUT ${DEMO_DIR}/Mov/SAMPLE.OGV)
add_custom_command(OUTPUT ${DEMO_MOVIE_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/Mov
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/demo/movie/sample.ogv ${DEMO_MOVIE_OUTPUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/demo/movie/sample.ogv
  COMMENT "Demo movie Mov/SAMPLE.OGV")

add_custom_command(OUTPUT ${DEMO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}
  ${DEMO_FOLDER_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_STAMP}
  DEPENDS ${DEMO_CURSOR_OUTPUTS} ${DEMO_SOUND_OUTPUTS} ${DEMO_MOVIE_OUTPUT}
  COMMENT "Building the demo game")
add_custom_target(demo ALL DEPENDS ${DEMO_STAMP})

# The demo's engine configuration, its save folder, and a registry file of its
# own: running with XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/demo/config finds the
# demo's install paths there and never touches the user's registry file.
set(DEMO_DAT ${DEMO_DIR}/TALVEK35.DAT)
add_custom_command(OUTPUT ${DEMO_DAT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/SAV
  COMMAND $<TARGET_FILE:talvek-tool> dat build ${CMAKE_SOURCE_DIR}/demo/talvek35_dat.json ${DEMO_DAT}
  DEPENDS talvek-tool ${CMAKE_SOURCE_DIR}/demo/talvek35_dat.json
  COMMENT "Building the demo's TALVEK35.DAT")
add_custom_target(demo_config ALL DEPENDS ${DEMO_DAT})
add_dependencies(demo demo_config)
set(DEMO_CONFIG_HOME ${CMAKE_BINARY_DIR}/demo/config)
string(REPLACE "\\" "\\\\" DEMO_DIR_REG "${DEMO_DIR}")
string(REPLACE "\"" "\\\"" DEMO_DIR_REG "${DEMO_DIR_REG}")
configure_file(${CMAKE_SOURCE_DIR}/demo/registry.reg.in ${DEMO_CONFIG_HOME}/talvek/registry.reg @ONLY)

# ---- scenario files: demo/scenes/seenNNNN.txt -> TXT/SEENNNNN.TXT -------------------
file(GLOB DEMO_SCENE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demo/scenes/*.txt)
set(DEMO_SCENE_FILES "")
foreach(src IN LISTS DEMO_SCENE_SOURCES)
  get_filename_component(scene ${src} NAME_WE)
  string(TOUPPER ${scene} scene_upper)
  set(out ${DEMO_DIR}/TXT/${scene_upper}.TXT)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/TXT
    COMMAND $<TARGET_FILE:talvek-tool> seen asm ${src} ${out}
    DEPENDS ${src} talvek-tool
    COMMENT "Assembling demo scene ${scene}")
  list(APPEND DEMO_SCENE_FILES ${out})
endforeach()
add_custom_target(demo_scenes ALL DEPENDS ${DEMO_SCENE_FILES})
if(TARGET demo)
  add_dependencies(demo demo_scenes)
endif()

# ---- pictures and masks: demo/pictures/NAME.png -> BPX/NAME.bpx, MSK/NAME.msk ----------
# Drawn by demo/pictures/make_pictures.py (the save and load screens' by
# make_screens.py); each picture in its mode (and stored part).
set(DEMO_PICTURES
  "BG01 2" "BG02 0" "BG03 2" "CHARA01 3 220,60,200,420" "ICON01 1" "EMPTY 6"
  "SNOW1 3" "SNOW2 3" "SNOW3 3" "PETAL1 3" "PETAL2 1" "CEL1 3" "CEL2 3" "CEL3 3" "CEL4 3"
  "SAVEBG 3" "LOADBG 3" "NODATA 2" "DATESEP 3"
  "D0 3" "D1 3" "D2 3" "D3 3" "D4 3" "D5 3" "D6 3" "D7 3" "D8 3" "D9 3")
set(DEMO_MASKS "WIPE01 5" "WIPE02 4")
set(DEMO_PICTURE_FILES "")
foreach(entry IN LISTS DEMO_PICTURES DEMO_MASKS)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 mode)
  set(src ${CMAKE_SOURCE_DIR}/demo/pictures/${name}.png)
  if(mode EQUAL 4 OR mode EQUAL 5)
    set(out ${DEMO_DIR}/MSK/${name}.msk)
    set(encode msk encode ${src} ${out} --mode ${mode})
  else()
    set(out ${DEMO_DIR}/BPX/${name}.bpx)
    set(encode bpx encode ${src} ${out} --mode ${mode})
    list(LENGTH fields count)
    if(count GREATER 2)
      list(GET fields 2 part)
      list(APPEND encode --part ${part})
    endif()
  endif()
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND $<TARGET_FILE:talvek-tool> ${encode}
    DEPENDS ${src} talvek-tool
    COMMENT "Encoding demo picture ${name}")
  list(APPEND DEMO_PICTURE_FILES ${out})
endforeach()
# The user-interface sheet, drawn by demo/pictures/make_sheet.py at the
# rectangles of the configuration's uiGeometry; only its used part is stored.
set(DEMO_SHEET ${DEMO_DIR}/BPX/TALVEK35.BPX)
add_custom_command(OUTPUT ${DEMO_SHEET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/BPX
  COMMAND $<TARGET_FILE:talvek-tool> bpx encode ${CMAKE_SOURCE_DIR}/demo/pictures/TALVEK35.png ${DEMO_SHEET}
          --mode 3 --part 0,0,580,284
  DEPENDS ${CMAKE_SOURCE_DIR}/demo/pictures/TALVEK35.png talvek-tool
  COMMENT "Encoding the demo's user-interface sheet")
list(APPEND DEMO_PICTURE_FILES ${DEMO_SHEET})
add_custom_target(demo_pictures ALL DEPENDS ${DEMO_PICTURE_FILES})
if(TARGET demo)
  add_dependencies(demo demo_pictures)
endif()
