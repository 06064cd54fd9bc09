# Helpers shared by the build files.

set(TALVEK_WARNINGS -Wall -Wextra)
# GCC 12 at -O3 reports a false -Wrestrict inside std::string for every
# "literal" + string and some assignments (GCC bug 105329, fixed in 13).  The
# other build types keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TALVEK_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(TALVEK_WERROR)
  list(APPEND TALVEK_WARNINGS -Werror)
endif()

set(TALVEK_SAN_FLAGS "")
if(TALVEK_SANITIZE)
  set(TALVEK_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(TALVEK_TSAN)
  set(TALVEK_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(TALVEK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TALVEK_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(TALVEK_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                       -fno-sanitize-recover=undefined)
endif()

find_package(Python3 COMPONENTS Interpreter)

# talvek_glob(VAR dir...): the C++ sources of the folders (not recursive).
function(talvek_glob var)
  set(result "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# Common settings of every target.
function(talvek_common_target target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${TALVEK_WARNINGS} ${TALVEK_SAN_FLAGS})
  target_link_options(${target} PUBLIC ${TALVEK_SAN_FLAGS})
endfunction()

# The platform layer: UTF-8 literals, may include the libraries' headers.
function(talvek_platform_target target)
  talvek_common_target(${target})
endfunction()

# The system's code: its texts are CP932 bytes in the binary.  GCC converts
# the literals itself; clang (the fuzz build) cannot, so each source is first
# rewritten with its non-ASCII literals as CP932 escape sequences.
function(talvek_system_target target)
  talvek_common_target(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  else()
    get_target_property(srcs ${target} SOURCES)
    set(rewritten "")
    foreach(src IN LISTS srcs)
      if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^${CMAKE_BINARY_DIR}")
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
        set(out ${CMAKE_BINARY_DIR}/cp932/${rel})
        add_custom_command(OUTPUT ${out}
          COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/cp932_literals.py ${src} ${out}
          DEPENDS ${src} ${CMAKE_SOURCE_DIR}/cmake/cp932_literals.py
          COMMENT "CP932 literals of ${rel}")
        list(APPEND rewritten ${out})
      else()
        list(APPEND rewritten ${src})
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${rewritten})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  endif()
endfunction()

function(talvek_system_library target)
  add_library(${target} STATIC ${ARGN})
  talvek_system_target(${target})
endfunction()

# talvek_embed_files(VAR dir): one generated source per file of the folder,
# each defining the bytes as `const unsigned char TALVEK_EMBED_<name>[]` and
# `const unsigned int TALVEK_EMBED_<name>_size` (the name with non-alphanumerics
# as '_').
function(talvek_embed_files var dir)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*)
  set(out_list "")
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME)
    string(MAKE_C_IDENTIFIER ${name} ident)
    set(out ${CMAKE_BINARY_DIR}/embedded/${ident}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${f} -DOUT=${out} -DIDENT=${ident} -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
      DEPENDS ${f} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
      COMMENT "Embedding ${name}")
    list(APPEND out_list ${out})
  endforeach()
  set(${var} ${out_list} PARENT_SCOPE)
endfunction()
