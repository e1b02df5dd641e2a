# Install rules and packages; included by the top CMakeLists.txt once the library and the tool are defined.
#
# Linux: bin/filetime, lib/libFileTime.so (CMAKE_INSTALL_LIBDIR) and share/doc/FileTime/README.md, packed
# as FileTime-<version>-linux-<processor>.tar.gz. Windows: FileTime.dll, filetime.exe and README.md side by
# side, as a host's plugin folder and the tool's own lookup want them, packed as
# FileTime-<version>-windows-i686.zip. Each package comes with its SHA-256 checksum (<package>.sha256, in the
# form sha256sum -c reads). scripts/package builds both into dist/.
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
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${FILETIME_INSTALL_DOCDIR})

# Installing and packing take what is built and build nothing: building everything would build the test
# programs too, and the Windows build runs those under Wine to list their tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

string(TOLOWER "${CMAKE_SYSTEM_NAME}" FILETIME_PACKAGE_SYSTEM)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "FileTime: file times and name exchange for a host's FolderItem, and the command-line host filetime")
set(CPACK_PACKAGE_FILE_NAME
    "${PROJECT_NAME}-${PROJECT_VERSION}-${FILETIME_PACKAGE_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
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
