# Shared target helpers. Each component directory is one library target whose sources are found by glob, so that
# adding a module means adding files, not editing build lists.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# Compile options of our own code.
function(quv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QUV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quv_component(NAME <target> DIR <dir> [DEPS ...] [EXCLUDE_REGEX <regex>])
# Builds every .cpp under <dir> except tests/, into a static library; headers are included as "<dir>/...".
function(quv_component)
  cmake_parse_arguments(ARG "" "NAME;DIR;EXCLUDE_REGEX" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/${ARG_DIR}/tests/")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  if(NOT sources)
    # A component with headers only so far.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} Threads::Threads)
  quv_warnings(${ARG_NAME})
endfunction()

# quv_component_tests(NAME <exe> DIR <dir> DEPS ...)
# One test program per component from <dir>/tests/*.cpp; each test is registered with CTest by discovery.
function(quv_component_tests)
  cmake_parse_arguments(ARG "" "NAME;DIR" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${ARG_NAME} PRIVATE
    QUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  quv_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()
