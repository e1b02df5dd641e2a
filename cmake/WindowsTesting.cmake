# What the tests of the Windows cross-build need before any is defined; included by tests/CMakeLists.txt.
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
