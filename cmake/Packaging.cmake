# Install rules and packages; included by the top CMakeLists.txt once the library and the tool are defined.
#
# Linux: bin/filetime, lib/libFileTime.so (CMAKE_INSTALL_LIBDIR), the manual page share/man/man1/filetime.1,
# the bash completion share/bash-completion/completions/filetime and, in share/doc/FileTime/, README.md,
# LICENSE and docs/guide.md, packed as FileTime-<version>-linux-<processor>.tar.gz and, under /usr, as the
# Debian package filetime_<version>_<architecture>.deb. Windows: FileTime.dll, filetime.exe, README.md and
# LICENSE side by side, as a host's plugin folder and the tool's own lookup want them, and docs/guide.md,
# packed as FileTime-<version>-windows-i686.zip. The guide keeps its folder beside the README, so that the
# links between the two hold in every layout. Each package comes with its SHA-256 checksum (<package>.sha256,
# in the form sha256sum -c reads). scripts/package builds them into dist/.
include(GNUInstallDirs)

if(WIN32)
    set(FILETIME_INSTALL_BINDIR .)
    set(FILETIME_INSTALL_LIBDIR .)
    set(FILETIME_INSTALL_DOCDIR .)
else()
    set(FILETIME_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
    set(FILETIME_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
    set(FILETIME_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# The tool loads the library by path: in the build tree it sits beside the tool, installed it is in the
# library folder, which the tool finds relative to its own.
if(WIN32)
    set(FILETIME_LIBRARY_FOLDER_FROM_TOOL .)
else()
    file(RELATIVE_PATH FILETIME_LIBRARY_FOLDER_FROM_TOOL ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
endif()
target_compile_definitions(filetime PRIVATE
    FILETIME_INSTALLED_LIBRARY_FOLDER="${FILETIME_LIBRARY_FOLDER_FROM_TOOL}")

# The plugin is loaded, never linked against: no import library or header goes with it.
install(TARGETS FileTime
    LIBRARY DESTINATION ${FILETIME_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${FILETIME_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ImportLibrary EXCLUDE_FROM_ALL)
install(TARGETS filetime RUNTIME DESTINATION ${FILETIME_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${FILETIME_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${FILETIME_INSTALL_DOCDIR}/docs)
if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/filetime.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # bash-completion loads the completion of a command from the file of the command's name.
    install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/filetime.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME filetime)
endif()

# Installing and packing take what is built and build nothing: building everything would build the test
# programs too, and the Windows build runs those under Wine to list their tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

string(TOLOWER "${CMAKE_SYSTEM_NAME}" FILETIME_PACKAGE_SYSTEM)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The FileTime developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "file times and name exchange for a host's FolderItem, and the tool filetime")
set(CPACK_PACKAGE_FILE_NAME
    "${PROJECT_NAME}-${PROJECT_VERSION}-${FILETIME_PACKAGE_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# The licence, for the generators that show or record it; the install rules above put it in every package.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ DEB)
endif()
# The Debian package holds what cmake --install lays out, under /usr: /usr/bin/filetime finds
# /usr/lib/libFileTime.so as ../lib from its own folder.
set(CPACK_PACKAGE_CONTACT "FileTime developers <filetime@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Depends line, from the libraries the two binaries link
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The FileTime plugin library adds to the host class FolderItem the modification,
creation and access times of a file or folder, read and written as Date or
DateTime, in local time or UTC, and a method that swaps the names of two files.

filetime loads the library as the host does and calls its members from the
command line: filetime get PATH, filetime set PATH --modified DATE,
filetime exchange A B.")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The Windows images are stripped when they are built (their symbols stay in the build folder), and strip
# would write its own time into them.
if(WIN32)
    set(CPACK_STRIP_FILES OFF)
else()
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
