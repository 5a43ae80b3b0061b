# Shared CMake helpers of Vexolith.

# Missing symbols fail at link time, not at dlopen. In the fuzz build the sanitizers' runtime is
# linked into the executable only, so libraries leave its symbols open.
function(vlt_no_undefined target)
  if(NOT VEXOLITH_FUZZ)
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()

# Sources of a folder in ASCII order (link order, and so registration order).
function(vlt_sorted_sources out)
  file(GLOB _srcs LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ARGN})
  list(SORT _srcs)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# A process library in the process folder.
function(vlt_process_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${VLT_PROCESS_DIR}"
    INSTALL_RPATH "$ORIGIN:$ORIGIN/../..")
  vlt_no_undefined(${target})
endfunction()

# In developer builds with half-added test areas, dependencies of left-out tests are passed over too.
if(VLT_SKIP_INCOMPLETE_TESTS)
  function(add_dependencies target)
    if(TARGET ${target})
      _add_dependencies(${target} ${ARGN})
    endif()
  endfunction()
endif()

# vlt_add_gtest(<name> SOURCES ... [LIBS ...] [DEPENDS targets...] [LABEL unit|offscreen|gl] [TIMEOUT s]
#               [SERIAL])
# SERIAL runs the cases alone (tests that look for top-level windows on the shared display).
# One executable per test area; every TEST becomes a ctest case. Each case starts in a fresh
# temporary folder with a UTF-8 locale; unit and offscreen tests use Qt's offscreen platform, gl tests
# the display (see tests/support/TestMain.cpp).
function(vlt_add_gtest name)
  cmake_parse_arguments(T "SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # While several people add test areas in one working tree, a half-added area can be passed over
  # in a developer build (never in a normal one).
  if(VLT_SKIP_INCOMPLETE_TESTS)
    foreach(_s IN LISTS T_SOURCES)
      if(NOT IS_ABSOLUTE "${_s}")
        set(_s "${CMAKE_CURRENT_SOURCE_DIR}/${_s}")
      endif()
      if(NOT EXISTS "${_s}")
        message(WARNING "${name}: ${_s} is missing; test left out")
        return()
      endif()
    endforeach()
  endif()
  add_executable(${name} ${T_SOURCES})
  # The test main sets the environment of the label (locale, Qt platform) itself.
  if(T_LABEL STREQUAL "unit")
    target_link_libraries(${name} PRIVATE vltTestMainCore)
  elseif(T_LABEL STREQUAL "gl")
    target_link_libraries(${name} PRIVATE vltTestMainGl)
  else()
    target_link_libraries(${name} PRIVATE vltTestMainGui)
  endif()
  target_link_libraries(${name} PRIVATE vltTestSupport ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${VLT_TEST_BIN_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  target_compile_definitions(${name} PRIVATE
    VLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VLT_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    VLT_TEST_PLUGIN_DIR="${VLT_TEST_PLUGIN_DIR}"
    VLT_PROCESS_DIR="${VLT_PROCESS_DIR}"
    VLT_BIN_DIR="${VLT_BIN_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT} RUN_SERIAL ${T_SERIAL})
endfunction()

# A tiny .so for the tests, never in the process folder.
function(vlt_add_test_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE vlt)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${VLT_TEST_PLUGIN_DIR}")
endfunction()

# vlt_test_asan_options(<test> <options>): AddressSanitizer options of one ctest case of this folder
# in the sanitizer build, after those of every test. Call it after the case's vlt_add_gtest: the
# cases are listed when ctest runs, and this is read after the list.
function(vlt_test_asan_options test options)
  if(NOT VEXOLITH_SANITIZE)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${test}" _id)
  set(_f "${CMAKE_CURRENT_BINARY_DIR}/asan_options_${_id}.cmake")
  file(WRITE "${_f}"
    "set_tests_properties(\"${test}\" PROPERTIES ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_append::${options}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_f}")
endfunction()

# vlt_test_timeout(<test> <seconds>): how long one ctest case of this folder may run before it is
# taken for hung, in place of its executable's timeout. Call it after the case's vlt_add_gtest.
function(vlt_test_timeout test seconds)
  string(MAKE_C_IDENTIFIER "${test}" _id)
  set(_f "${CMAKE_CURRENT_BINARY_DIR}/timeout_${_id}.cmake")
  file(WRITE "${_f}" "set_tests_properties(\"${test}\" PROPERTIES TIMEOUT ${seconds})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_f}")
endfunction()
