# The core's tests for 64-bit Windows, run under wine; read at the end of the top-level
# CMakeLists.txt (see AddToBuild.cmake). Every executable is linked statically, so that wine needs
# none of the toolchain's DLLs to run it.
if(NOT QUORVALE_WINE OR NOT QUORVALE_WINESERVER)
    message(FATAL_ERROR "The Windows tests run under wine, which was not found")
endif()
set(here ${QUORVALE_WINDOWS_TESTS_DIR})

# wine with this build's environment; scripts/test-windows creates the prefix with it first.
set(QUORVALE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(wine ${CMAKE_BINARY_DIR}/wine)
configure_file(${here}/wine.in ${wine} @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
               GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The game as the tests start it: a console program that reports how it was started. The process
# tests find it beside themselves.
add_executable(uo_standin ${here}/StandInGame.cpp)
target_link_options(uo_standin PRIVATE -static)

add_executable(core_tests
    ${here}/../CharacterSlotTest.cpp
    ${here}/../TransferSlotTest.cpp
    ${here}/../TestFolder.cpp
    ${here}/../TestFolder.h
    ${here}/FileServicesWindowsTest.cpp
    ${here}/ProcessWindowsTest.cpp
    ${here}/VersionBlockTest.cpp
    ${here}/WindowsTestSupport.cpp
    ${here}/WindowsTestSupport.h
)
target_include_directories(core_tests PRIVATE ${here}/..)
target_link_libraries(core_tests PRIVATE quorvale_store gtest_main version)
target_link_options(core_tests PRIVATE -static)
add_dependencies(core_tests uo_standin)
quorvale_add_version_block(core_tests ${PROJECT_SOURCE_DIR}/app/icons/quorvale.ico)

set_target_properties(core_tests PROPERTIES CROSSCOMPILING_EMULATOR ${wine})
include(GoogleTest)
gtest_discover_tests(core_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
