# Test programs. Linux uses the system's GoogleTest; the Windows cross-build brings its own from source
# (cmake/WindowsTesting.cmake) and runs the programs under Wine.
include(GoogleTest)

# Helpers that tests of several programs share and that only one platform needs (on Windows, the reader of
# the debugger output): one library per build, linked by each test program that uses them.
file(GLOB FILETIME_PLATFORM_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/support/${FILETIME_PLATFORM}/*.cpp)
if(FILETIME_PLATFORM_TEST_SUPPORT_SOURCES)
    add_library(filetime_platform_test_support STATIC ${FILETIME_PLATFORM_TEST_SUPPORT_SOURCES})
    target_include_directories(filetime_platform_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(filetime_platform_test_support PRIVATE filetime_warnings)
endif()

# The include graph runs down the layers of src/ (scripts/check-layers). The check must also see the faults it
# is there for: tests/check-layers/ is a tree of upward and forbidden includes, each of which it must report.
add_test(NAME source_layers COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR})
add_test(NAME source_layers_check_rejects_counterexample
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR}/tests/check-layers)
set_tests_properties(source_layers source_layers_check_rejects_counterexample PROPERTIES LABELS layers)
set_tests_properties(source_layers_check_rejects_counterexample PROPERTIES PASS_REGULAR_EXPRESSION
    "Upward.h:4: .*text/ includes plugin/, a layer above it.*Upward.h:5: .*src/ includes nothing of standin/.*UsesInternals.cpp:2: .*an internal header of the stand-in host")

if(WIN32)
    if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/WindowsTesting.cmake)
        message(STATUS "Windows test support not present; building the library only")
        return()
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsTesting.cmake)
else()
    find_package(GTest REQUIRED)
endif()

# Unit tests: linked in-process with the core and the stand-in host; tests/unit/<folder of src>/ and
# tests/standin/ for the stand-in host's own. Tests under a platform folder use what only that platform's
# services offer (the POSIX stand-in's fault seams, say).
file(GLOB FILETIME_UNIT_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/unit/*/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/standin/*.cpp)
list(FILTER FILETIME_UNIT_TEST_SOURCES EXCLUDE REGEX "/tests/unit/(posix|win32)/")
file(GLOB FILETIME_UNIT_TEST_PLATFORM_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/unit/*/${FILETIME_PLATFORM}/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/unit/${FILETIME_PLATFORM}/*.cpp)
list(APPEND FILETIME_UNIT_TEST_SOURCES ${FILETIME_UNIT_TEST_PLATFORM_SOURCES})
if(FILETIME_UNIT_TEST_SOURCES AND TARGET filetime_standin_host)
    add_executable(filetime_unit_tests ${FILETIME_UNIT_TEST_SOURCES})
    target_include_directories(filetime_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(filetime_unit_tests PRIVATE filetime_core filetime_standin_host filetime_warnings
        GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(filetime_unit_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS unit ${FILETIME_TEST_PROPERTIES})
endif()

# End-to-end tests: they know the plugin only as the built library, which they load as the host does.
file(GLOB FILETIME_E2E_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/e2e/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/${FILETIME_PLATFORM}/*.cpp)
if(FILETIME_E2E_TEST_SOURCES AND TARGET filetime_standin_host)
    add_executable(filetime_e2e_tests ${FILETIME_E2E_TEST_SOURCES})
    target_include_directories(filetime_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(filetime_e2e_tests PRIVATE filetime_standin_host filetime_warnings
        GTest::gtest GTest::gmock GTest::gtest_main)
    if(TARGET filetime_platform_test_support)
        target_link_libraries(filetime_e2e_tests PRIVATE filetime_platform_test_support)
    endif()
    target_compile_definitions(filetime_e2e_tests PRIVATE FILETIME_LIBRARY_PATH="$<TARGET_FILE:FileTime>")
    add_dependencies(filetime_e2e_tests FileTime)
    gtest_discover_tests(filetime_e2e_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS e2e ${FILETIME_TEST_PROPERTIES})
endif()

# The Linux library exports the entry point and nothing else.
if(NOT WIN32)
    add_test(NAME FileTime_so_exports
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-so-exports $<TARGET_FILE:FileTime>)
    set_tests_properties(FileTime_so_exports PROPERTIES LABELS e2e)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests ${PROJECT_BINARY_DIR}/tests-extra)
endif()
