# The tests of a Windows build. The windows preset names this file in CMAKE_PROJECT_Quorvale_INCLUDE,
# so it is read at the end of the project's project() call; the tests of tests/CMakeLists.txt need
# the POSIX system and stay out (QUORVALE_BUILD_TESTS is off). GoogleTest is built at once from its
# sources with the same toolchain, apart from the project's compile options; the tests themselves
# are defined after the rest of the top-level CMakeLists.txt has run, so that they are built with
# the project's compile options and its version block, like the rest of the code.
enable_testing()

set(QUORVALE_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, to be built with the Windows toolchain")
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${QUORVALE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

set(QUORVALE_WINDOWS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER CALL include ${QUORVALE_WINDOWS_TESTS_DIR}/Targets.cmake)
