# jvt_folder(NAME [LINKS target...]): the sources in and below src/NAME as the library jvt_NAME.
function(jvt_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" LINKS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${name}/*.cpp")
  add_library(jvt_${name} STATIC ${sources})
  target_include_directories(jvt_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(jvt_${name} PUBLIC ${arg_LINKS})
endfunction()

# jvt_tests(NAME [LINKS target...] [NEEDS target...] [EXCEPT source...]): the sources in and below
# tests/NAME as the program NAME_tests, each of its cases a CTest test. NEEDS names what it loads or
# runs, EXCEPT the sources that another target compiles.
function(jvt_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;NEEDS;EXCEPT")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp")
  list(REMOVE_ITEM sources ${arg_EXCEPT})
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${arg_LINKS} jvt_test_support GTest::gmock_main)
  if(arg_NEEDS)
    add_dependencies(${name}_tests ${arg_NEEDS})
  endif()
  # CTest keeps the list of cases until the program is built again, but the cases that read streams
  # follow the folder found when the program runs. A listed case that the program no longer has
  # would run nothing and pass: it fails instead.
  gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 900 FAIL_REGULAR_EXPRESSION "Running 0 tests")
endfunction()

# jvt_exports(TARGET MAP): the shared library shows only the symbols that the version script names.
function(jvt_exports target map)
  set(script "${CMAKE_CURRENT_SOURCE_DIR}/${map}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
  # A missing symbol should fail the link, not the load. Sanitizers leave theirs to the program.
  if(NOT JVT_SANITIZERS)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
