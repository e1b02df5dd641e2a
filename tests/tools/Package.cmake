# The Linux packages as a user gets them: packed by cpack from this build, unpacked into a folder outside the
# build tree, they hold the README, the licence and the guide, and their filetime run from there finds the
# library of the package (lib/, beside bin/) and reads a file through it. The Debian package holds what cmake
# --install lays out, under /usr: the tool, the library, the manual page, the bash completion and the
# documents. Run with -DCPACK=<cpack>
# -DCPACK_CONFIG=<build>/CPackConfig.cmake in addition.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/Packing.cmake)
if(NOT CPACK OR NOT CPACK_CONFIG)
    message(FATAL_ERROR "run with -DCPACK=<cpack> -DCPACK_CONFIG=<build>/CPackConfig.cmake")
endif()
fresh_scratch()

pack_one(TGZ "${SCRATCH}" "FileTime-*-linux-*.tar.gz" packages)
get_filename_component(name "${packages}" NAME)
if(NOT name MATCHES "^FileTime-[0-9]+\\.[0-9]+\\.[0-9]+-linux-[^-]+\\.tar\\.gz$")
    fail("the package's name does not carry the version: ${name}")
endif()
checksum_problem("${packages}" problem)
if(problem)
    fail("${problem}")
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
set(installed bin/filetime lib/libFileTime.so share/man/man1/filetime.1 share/bash-completion/completions/filetime
    share/doc/FileTime/README.md share/doc/FileTime/LICENSE share/doc/FileTime/docs/guide.md)
foreach(item IN LISTS installed)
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

# Without its library the tool says where it looked, and how to name another.
file(REMOVE "${unpacked}/lib/libFileTime.so")
set(lookedAt "${unpacked}/bin/libFileTime.so: No such file or directory, nor is there one at ${unpacked}/lib/libFileTime.so")
set(way "give the path of the FileTime library (libFileTime.so) with --library PATH or in the environment variable FILETIME_LIBRARY")
tool_row(STATUS 0 ARGS --version OUT "filetime " "library: none that can be loaded: ${lookedAt} (${way})")
tool_row(STATUS 3 ARGS get "${prefix}/note.txt" NO_OUT ERR "filetime: cannot load the FileTime library ${lookedAt}; ${way}")

# --- The Debian package ------------------------------------------------------------------------------------
pack_one(DEB "${SCRATCH}/deb" "*.deb" debs)
get_filename_component(debName "${debs}" NAME)
if(NOT debName MATCHES "^filetime_[0-9]+\\.[0-9]+\\.[0-9]+_[a-z0-9]+\\.deb$")
    fail("the Debian package is not named as Debian names one (filetime_VERSION_ARCHITECTURE.deb): ${debName}")
endif()
checksum_problem("${debs}" problem)
if(problem)
    fail("${problem}")
endif()

# What dpkg-deb lists: the files of every install rule, under /usr, and the LICENSE and the guide whenever
# the project has them.
execute_process(COMMAND dpkg-deb --contents "${debs}" RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents ${debName}: ${err}")
endif()
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" debFiles "${listing}")
string(REPLACE "\n" "" debFiles "${debFiles}")
list(SORT debFiles)
foreach(item IN LISTS installed)
    list(FIND debFiles "./usr/${item}" at)
    if(at EQUAL -1)
        fail("dpkg-deb --contents ${debName} lists no ./usr/${item}:\n${listing}")
    endif()
endforeach()
set(sourceFolder "${CMAKE_CURRENT_LIST_DIR}/../..")
foreach(document LICENSE docs/guide.md)
    if(EXISTS "${sourceFolder}/${document}" AND NOT listing MATCHES "\\./usr/share/doc/[^/\n]+/${document}\n")
        fail("the project has ${document}, which ${debName} does not hold under /usr/share/doc:\n${listing}")
    endif()
endforeach()
# Exactly what cmake --install lays out in /usr.
get_filename_component(buildFolder "${CPACK_CONFIG}" DIRECTORY)
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${buildFolder}" --prefix "${SCRATCH}/installed/usr"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(GLOB_RECURSE installedFiles RELATIVE "${SCRATCH}/installed" "${SCRATCH}/installed/*")
list(TRANSFORM installedFiles PREPEND "./")
list(SORT installedFiles)
if(NOT rc EQUAL 0 OR NOT installedFiles STREQUAL debFiles)
    fail("${debName} holds\n  ${debFiles}\nwhile cmake --install lays out\n  ${installedFiles}\n${err}")
endif()
execute_process(COMMAND dpkg-deb --field "${debs}" Package Depends OUTPUT_VARIABLE fields)
if(NOT fields MATCHES "Package: filetime\n" OR NOT fields MATCHES "Depends: [^\n]*libc6")
    fail("${debName}: the control fields are\n${fields}")
endif()

# Unpacked with dpkg-deb -x, outside the build tree, its filetime finds its library in /usr/lib beside
# /usr/bin and reads a file.
string(RANDOM LENGTH 8 ALPHABET 0123456789abcdef suffix)
set(debRoot "${temporary}/filetime-deb-test-${suffix}")
execute_process(COMMAND dpkg-deb -x "${debs}" "${debRoot}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("dpkg-deb -x ${debName}: ${err}")
endif()
set(FILETIME "${debRoot}/usr/bin/filetime")
tool_row(STATUS 0 ARGS --version OUT "filetime " "library ${debRoot}/usr/lib/libFileTime.so")
tool_row(STATUS 0 ARGS get "${prefix}/note.txt" --utc --member modified --values LINES "${written}")

file(REMOVE_RECURSE "${prefix}" "${debRoot}")
report_failures()
