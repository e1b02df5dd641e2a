# Tests of the Windows cross-build. Included by cmake/Testing.cmake when the target is Windows.
#
# GoogleTest is built for mingw from Debian's sources (find_package(GTest) finds only the host's libraries).
# ctest runs every test program under Wine through CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-run, set by the
# toolchain file); the tests share one Wine session, brought up by a setup fixture and stopped, with every Wine
# process, by a cleanup fixture. Tests that need the session carry ${FILETIME_TEST_PROPERTIES}.

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The Windows tests run under Wine: configure with cmake/toolchain-mingw-i686.cmake")
endif()

set(FILETIME_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the cross target")
if(NOT EXISTS ${FILETIME_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${FILETIME_GOOGLETEST_SOURCE_DIR} (Debian: apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF)
set(BUILD_GMOCK ON)
add_subdirectory(${FILETIME_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
        add_library(GTest::${library} ALIAS ${library})
    endif()
endforeach()

# One Wine session per build tree; the toolchain file hands the same directory to scripts/wine-run.
set(FILETIME_WINE_SESSION ${CMAKE_BINARY_DIR}/wine)
add_test(NAME wine_session_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session-start ${FILETIME_WINE_SESSION})
add_test(NAME wine_session_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session-stop ${FILETIME_WINE_SESSION})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session LABELS windows)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session LABELS windows)
set(FILETIME_TEST_PROPERTIES FIXTURES_REQUIRED wine_session)

# The product's binary interface: one undecorated export, imports from system DLLs only.
if(TARGET FileTime)
    add_test(NAME FileTime_dll_tables
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-dll-tables --objdump ${CMAKE_OBJDUMP} $<TARGET_FILE:FileTime>)
    set_tests_properties(FileTime_dll_tables PROPERTIES LABELS windows)

    # The check itself must see the faults it is there for: a counterexample library with an extra export and
    # an import from a DLL of ours.
    set(dll_tables_sources ${PROJECT_SOURCE_DIR}/tests/windows/dll-tables)
    add_library(dll_tables_dependency SHARED ${dll_tables_sources}/NonSystemDependency.cpp)
    add_library(dll_tables_counterexample SHARED ${dll_tables_sources}/Counterexample.cpp)
    target_link_libraries(dll_tables_counterexample PRIVATE dll_tables_dependency)
    set_target_properties(dll_tables_dependency dll_tables_counterexample PROPERTIES PREFIX "")
    add_test(NAME FileTime_dll_tables_check_rejects_counterexample
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-dll-tables --objdump ${CMAKE_OBJDUMP}
            $<TARGET_FILE:dll_tables_counterexample>)
    set_tests_properties(FileTime_dll_tables_check_rejects_counterexample PROPERTIES LABELS windows
        PASS_REGULAR_EXPRESSION "unexpected export: ExtraEntry@4.*Windows does not ship: dll_tables_dependency.dll.*fault")
endif()

# Windows-only tests: the plugin on the real Win32 services (under Wine), loaded as the host loads it.
file(GLOB FILETIME_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/*.cpp)
if(FILETIME_WINDOWS_TEST_SOURCES AND TARGET filetime_standin_host)
    add_executable(filetime_windows_tests ${FILETIME_WINDOWS_TEST_SOURCES})
    target_include_directories(filetime_windows_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(filetime_windows_tests PRIVATE filetime_core filetime_standin_host filetime_warnings
        filetime_platform_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    # The tests load the library from beside the program, as a host loads it from its own folder.
    target_compile_definitions(filetime_windows_tests PRIVATE FILETIME_LIBRARY_NAME="$<TARGET_FILE_NAME:FileTime>")
    add_dependencies(filetime_windows_tests FileTime)
    # A zone with daylight saving, for the local-time tests; Wine takes the zone from TZ.
    set(FILETIME_WINDOWS_TEST_ZONE "CET-1CEST,M3.5.0,M10.5.0/3")
    gtest_discover_tests(filetime_windows_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES LABELS windows ENVIRONMENT "TZ=${FILETIME_WINDOWS_TEST_ZONE}" ${FILETIME_TEST_PROPERTIES})

    # Wine also shows the debugger output on standard error, on its debugstr channel.
    add_test(NAME FileTime_trace_on_wine_debugstr_channel
        COMMAND filetime_windows_tests --gtest_filter=TraceTest.TracedGetterWritesItsStepsToTheDebuggerOutput)
    set_tests_properties(FileTime_trace_on_wine_debugstr_channel PROPERTIES LABELS windows
        ENVIRONMENT "WINEDEBUG=+debugstr;TZ=${FILETIME_WINDOWS_TEST_ZONE}"
        PASS_REGULAR_EXPRESSION "warn:debugstr:OutputDebugStringA \"XKZ Debug: getModificationDateXKZ\""
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|\\[  PASSED  \\] 0 tests"
        ${FILETIME_TEST_PROPERTIES})
endif()
