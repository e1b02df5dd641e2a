# The Linux package as a user gets it: packed by cpack from this build and unpacked into a folder outside the
# build tree, it holds the README, the licence and the guide, and its filetime run from there finds the library
# of the package (lib/, beside bin/) and reads a file through it. Run with -DCPACK=<cpack>
# -DCPACK_CONFIG=<build>/CPackConfig.cmake in addition.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
if(NOT CPACK OR NOT CPACK_CONFIG)
    message(FATAL_ERROR "run with -DCPACK=<cpack> -DCPACK_CONFIG=<build>/CPackConfig.cmake")
endif()
fresh_scratch()

execute_process(COMMAND "${CPACK}" --config "${CPACK_CONFIG}" -G TGZ -B "${SCRATCH}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
file(GLOB packages "${SCRATCH}/FileTime-*-linux-*.tar.gz")
list(LENGTH packages count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack: exit status ${rc}, packages '${packages}':\n${out}\n${err}")
endif()
get_filename_component(name "${packages}" NAME)
if(NOT name MATCHES "^FileTime-[0-9]+\\.[0-9]+\\.[0-9]+-linux-[^-]+\\.tar\\.gz$")
    fail("the package's name does not carry the version: ${name}")
endif()
file(READ "${packages}.sha256" checksumLine)
file(SHA256 "${packages}" checksum)
if(NOT checksumLine STREQUAL "${checksum}  ${name}\n")
    fail("the checksum file reads '${checksumLine}', not '${checksum}  ${name}'")
endif()

# Outside the build tree, where nothing of the build can stand in for what the package lacks.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temporary "$ENV{TMPDIR}")
else()
    set(temporary /tmp)
endif()
string(RANDOM LENGTH 8 ALPHABET 0123456789abcdef suffix)
set(prefix "${temporary}/filetime-package-test-${suffix}")
file(MAKE_DIRECTORY "${prefix}")
file(ARCHIVE_EXTRACT INPUT "${packages}" DESTINATION "${prefix}")
string(REGEX REPLACE "\\.tar\\.gz$" "" top "${name}")
set(unpacked "${prefix}/${top}")
foreach(item bin/filetime lib/libFileTime.so share/doc/FileTime/README.md share/doc/FileTime/LICENSE
        share/doc/FileTime/docs/guide.md)
    if(NOT EXISTS "${unpacked}/${item}")
        fail("the package lacks ${item}")
    endif()
endforeach()
# The documents are the project's own, where the README's link to the guide finds it.
foreach(document LICENSE docs/guide.md README.md)
    file(SHA256 "${CMAKE_CURRENT_LIST_DIR}/../../${document}" source)
    if(EXISTS "${unpacked}/share/doc/FileTime/${document}")
        file(SHA256 "${unpacked}/share/doc/FileTime/${document}" packed)
        if(NOT packed STREQUAL source)
            fail("the package's ${document} is not the project's")
        endif()
    endif()
endforeach()

# The installed tool is what runs, without a hint where the library is.
unset(ENV{FILETIME_LIBRARY})
set(FILETIME "${unpacked}/bin/filetime")
file(WRITE "${prefix}/note.txt" "a file to read\n")
file(TIMESTAMP "${prefix}/note.txt" written "%Y-%m-%dT%H:%M:%S+00:00" UTC)
tool_row(STATUS 0 ARGS --version OUT "filetime " "library ${unpacked}/lib/libFileTime.so")
tool_row(STATUS 0 ARGS get "${prefix}/note.txt" --utc OUT "${prefix}/note.txt" "  ModificationDateXKZ           ${written}")

# Without its library the tool says where it looked.
file(REMOVE "${unpacked}/lib/libFileTime.so")
run_filetime(--version)
expect_status(3)
expect_contains("standard error" "${RUN_ERR}" "cannot load the FileTime library: ${unpacked}/bin/libFileTime.so")
expect_contains("standard error" "${RUN_ERR}" "(nor is it at ${unpacked}/lib/libFileTime.so)")

file(REMOVE_RECURSE "${prefix}")
report_failures()
