# Cross-build for 32-bit Windows with Debian's mingw-w64 (the -posix compilers: the win32 thread model has no
# std::mutex, which GoogleTest needs). Test programs run under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (and winpthreads) are linked in, so the DLL and the test programs import only system
# DLLs: no libgcc_s_dw2-1.dll, libstdc++-6.dll or libwinpthread-1.dll beside them.
set(FILETIME_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${FILETIME_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${FILETIME_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${FILETIME_MINGW_STATIC_RUNTIME}")

# ctest (and test discovery) run the programs under Wine, headless, in a throwaway prefix of this build tree.
get_filename_component(FILETIME_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${FILETIME_SOURCE_ROOT}/scripts/wine-run;--session;${CMAKE_BINARY_DIR}/wine")
