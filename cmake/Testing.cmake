# Test programs. Linux uses the system's GoogleTest; the Windows cross-build brings its own from source
# (cmake/WindowsTesting.cmake) and runs the programs under Wine.
include(GoogleTest)

if(WIN32)
    if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/WindowsTesting.cmake)
        message(STATUS "Windows test support not present; building the library only")
        return()
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsTesting.cmake)
else()
    find_package(GTest REQUIRED)
endif()

# Unit tests: linked in-process with the core and the stand-in host. Tests under a platform folder use what
# only that platform's services offer (the POSIX stand-in's fault seams, say).
file(GLOB FILETIME_UNIT_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/unit/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/unit/${FILETIME_PLATFORM}/*.cpp)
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
    target_compile_definitions(filetime_e2e_tests PRIVATE FILETIME_LIBRARY_PATH="$<TARGET_FILE:FileTime>")
    add_dependencies(filetime_e2e_tests FileTime)
    gtest_discover_tests(filetime_e2e_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS e2e ${FILETIME_TEST_PROPERTIES})
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests ${PROJECT_BINARY_DIR}/tests-extra)
endif()
