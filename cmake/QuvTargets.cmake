# Shared target helpers. Each component directory is one library target whose sources are found by glob, so that
# adding a module means adding files, not editing build lists.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# Unity builds. Every target's .cpp files are compiled a few at a time (QUV_UNITY_BATCH_SIZE, in the order of their
# paths) as one unit that includes them one after the other: the headers they share are read, and the templates they
# share instantiated, once per batch instead of once per file, which more than halves a cold build. Which files meet
# in a batch changes as files come and go, so within one target:
# - a name a file keeps to itself (in an anonymous namespace or `static`) must not be defined again by another file
#   of the target in the same namespace: give it a name of its own (kUploadLog rather than kLog, an upload test's
#   `UploadFixture` rather than `Fixture`), or put it in a namespace named after the file;
# - a `using` declaration or directive at namespace scope reaches the files after it in the batch: one for literals
#   is harmless, one that brings in names that may meet others' (using namespace boost::asio) goes in a function;
# - a macro defined in a .cpp file is #undef'd at its end.
# A file that cannot follow these rules is set apart with set_source_files_properties(<file> PROPERTIES
# SKIP_UNITY_BUILD_INCLUSION ON). `cmake --preset dev -DQUV_UNITY_BUILD=OFF` builds file by file.
if(QUV_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QUV_UNITY_BATCH_SIZE})
endif()

# Test programs and benchmarks. Their units are the heaviest of the build (Google Test's and Google Mock's headers and
# the classes every TEST expands to), so they are batched more widely (QUV_TEST_UNITY_BATCH_SIZE), and in debug builds
# they carry line tables only (-g1): backtraces, sanitizer reports and a debugger still name the file and line, while
# the units compile faster and the objects the test programs link shrink. The libraries and the program under test
# keep full debug information, so a debugger still shows the values in the code being tested.
function(quv_test_program target)
  if(QUV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${QUV_TEST_UNITY_BATCH_SIZE})
  endif()
  if(QUV_LINE_TABLES_IN_TESTS)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
  endif()
endfunction()

# Compile options of our own code.
function(quv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QUV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # In a batch a source file is an included file, for which GCC warns about a type of the file's own anonymous
  # namespace used in a class it defines, as it would in a header shared by several units; here it is not shared.
  if(QUV_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The components' directions are held by the compiler: each component sees its own headers and those of the
# components it links, through an include root of its own under the build directory, so an include that points the
# wrong way (quv-core to quv-host, framework to app, ...) is "file not found". A root holds one symbolic link per
# directory and header of the component; tests/ and testing/ get a second root, which only test programs and
# benchmarks see. Headers a component generates go to ${CMAKE_BINARY_DIR}/generated/<dir>/, which a third root shows
# to the component and to what links it.
set(QUV_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include")

# quv_include_root(<dir> <kind> <out_var>): fills the root of <kind> (public or testing) for component <dir>.
function(quv_include_root dir kind out_var)
  set(root "${QUV_INCLUDE_ROOTS}/${kind}/${dir}")
  file(MAKE_DIRECTORY "${root}/${dir}")
  file(GLOB old_entries LIST_DIRECTORIES true "${root}/${dir}/*")
  foreach(entry ${old_entries})
    if(IS_SYMLINK "${entry}")
      file(REMOVE "${entry}")
    endif()
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/${dir}"
       "${CMAKE_SOURCE_DIR}/${dir}/*")
  foreach(entry ${entries})
    set(source "${CMAKE_SOURCE_DIR}/${dir}/${entry}")
    if(entry STREQUAL "tests" OR entry STREQUAL "testing")
      set(wanted testing)
    elseif(IS_DIRECTORY "${source}" OR entry MATCHES "\\.(hpp|h)$")
      set(wanted public)
    else()
      continue()
    endif()
    if(wanted STREQUAL kind)
      file(CREATE_LINK "${source}" "${root}/${dir}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# quv_component(NAME <target> DIR <dir> [DEPS ...] [EXCLUDE_REGEX <regex>])
# Builds every .cpp under <dir> except tests/ and testing/, into a static library; headers are included as
# "<dir>/...". <target>_testing adds the tests/ and testing/ folders of this component and of its dependencies.
function(quv_component)
  cmake_parse_arguments(ARG "" "NAME;DIR;EXCLUDE_REGEX" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/${ARG_DIR}/(tests|testing)/")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  quv_include_root(${ARG_DIR} public public_root)
  quv_include_root(${ARG_DIR} testing testing_root)
  set(generated_root "${QUV_INCLUDE_ROOTS}/generated/${ARG_DIR}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/${ARG_DIR}" "${generated_root}")
  file(CREATE_LINK "${CMAKE_BINARY_DIR}/generated/${ARG_DIR}" "${generated_root}/${ARG_DIR}" SYMBOLIC)

  add_library(${ARG_NAME}_testing INTERFACE)
  target_include_directories(${ARG_NAME}_testing INTERFACE "${testing_root}")
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep}_testing)
      target_link_libraries(${ARG_NAME}_testing INTERFACE ${dep}_testing)
    endif()
  endforeach()

  if(NOT sources)
    # A component with headers only so far.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE "${public_root}" "${generated_root}")
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${public_root}" "${generated_root}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} Threads::Threads)
  quv_warnings(${ARG_NAME})
endfunction()

# quv_component_tests(NAME <exe> DIR <dir> DEPS ... [EXCLUDE_REGEX <regex>])
# One test program per component from <dir>/tests/*.cpp; each test is registered with CTest by discovery.
function(quv_component_tests)
  cmake_parse_arguments(ARG "" "NAME;DIR;EXCLUDE_REGEX;TEST_FILTER" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/tests/*.cpp")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  set(testing_deps)
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep}_testing)
      list(APPEND testing_deps ${dep}_testing)
    endif()
  endforeach()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} ${testing_deps} GTest::gmock GTest::gtest_main)
  quv_warnings(${ARG_NAME})
  quv_test_program(${ARG_NAME})
  # The checkout's path reaches the tests at run time (quv-core/testing/source_dir.hpp), never compiled in, so that
  # a clone at another path hits the compiler cache.
  # TEST_FILTER (a gtest filter) leaves out cases that a CTest entry of their own runs in the setting they need.
  set(filter)
  if(ARG_TEST_FILTER)
    set(filter TEST_FILTER "${ARG_TEST_FILTER}")
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES ENVIRONMENT_MODIFICATION "QUV_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}" ${ARG_PROPERTIES})
endfunction()
