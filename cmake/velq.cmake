# One static library per source folder: every .cpp in the folder belongs to it.
function(velq_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

set(VELQ_GUI_TEST_LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/run_under_xvfb.sh)

# Test binaries of one folder, one per label, chosen by the file name:
#   *_test.cpp -> unit, *_tools_test.cpp -> tools (real external programs),
#   *_gui_test.cpp -> gui (Xvfb), *_web_test.cpp -> web (a real browser).
# RECURSE takes the tests of the folder's subfolders too (the core's rooms).
function(velq_tests folder)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  else()
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  endif()
  foreach(label unit tools gui web)
    set(files "")
    foreach(f ${all})
      get_filename_component(n ${f} NAME)
      if(n MATCHES "_(tools|gui|web)_test\\.cpp$")
        set(kind ${CMAKE_MATCH_1})
      else()
        set(kind unit)
      endif()
      if(kind STREQUAL label)
        list(APPEND files ${f})
      endif()
    endforeach()
    if(files)
      set(target ${folder}_${label}_tests)
      add_executable(${target} ${files})
      set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
      if(label STREQUAL "gui")
        # GUI tests (and their listing) run on a virtual display of their own.
        set_target_properties(${target} PROPERTIES
          CROSSCOMPILING_EMULATOR ${VELQ_GUI_TEST_LAUNCHER}
          TEST_LAUNCHER ${VELQ_GUI_TEST_LAUNCHER})
      endif()
      gtest_discover_tests(${target}
        PROPERTIES LABELS ${label}
        DISCOVERY_TIMEOUT 60
        EXTRA_ARGS --gtest_brief=1)
    endif()
  endforeach()
endfunction()

# Lay the program's data files beside the binary, so it runs from the build tree as installed.
# The optional third argument names the target (default program_data).
function(velq_copy_data from to)
  set(target program_data)
  if(ARGC GREATER 2)
    set(target ${ARGV2})
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${from} ${from}/*)
  set(outputs "")
  foreach(f ${files})
    add_custom_command(OUTPUT ${to}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from}/${f} ${to}/${f}
      DEPENDS ${from}/${f})
    list(APPEND outputs ${to}/${f})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
