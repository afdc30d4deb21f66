# GoogleTest for a cross build: there is no installed copy for the target, so
# build one from the sources Debian ships in the googletest package and give
# it the names find_package(GTest) would have given.
set(QUORBEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${QUORBEL_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUORBEL_GTEST_SOURCE_DIR} (scripts/setup windows or scripts/setup arm64 installs them)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUORBEL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

foreach(name gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${name})
    add_library(GTest::${name} ALIAS ${name})
  endif()
endforeach()
set(GTest_FOUND TRUE)

# Listing a test executable's cases needs the target system, so do it when the
# tests run (through the emulator) instead of after every link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
