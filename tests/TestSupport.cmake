# The helpers that the test programs link, for the system being built: temporary game folders and
# files, the environment, stand-in programs, and the doubles that the tests of both windows share.
# Included by the tests of each system.
set(support ${CMAKE_CURRENT_LIST_DIR})

add_library(test_support STATIC
    ${support}/ScopedEnvironment.cpp
    ${support}/ScopedEnvironment.h
    ${support}/TestFolder.cpp
    ${support}/TestFolder.h
)
if(WIN32)
    target_sources(test_support PRIVATE ${support}/windows/WindowsTestSupport.cpp
                                        ${support}/windows/WindowsTestSupport.h)
    target_include_directories(test_support PUBLIC ${support}/windows)
else()
    target_sources(test_support PRIVATE ${support}/ProgramStandIns.cpp ${support}/ProgramStandIns.h)
endif()
target_include_directories(test_support PUBLIC ${support})
target_link_libraries(test_support PUBLIC quorvale_store)

# The report of passed-over copies as the program words it, for the fault suites' scripts.
add_executable(passed_over_report ${support}/PassedOverReportTool.cpp)
target_link_libraries(passed_over_report PRIVATE quorvale_store)
if(WIN32)
    target_link_options(passed_over_report PRIVATE -static)
endif()

if(QUORVALE_BUILD_APP)
    add_library(form_test_support STATIC ${support}/FormTestSupport.cpp
                                         ${support}/FormTestSupport.h)
    target_link_libraries(form_test_support PUBLIC quorvale_form test_support)
endif()
