# One package packed by cpack from a build, for the package tests. Included by tests/tools/Package.cmake and
# tests/windows/PackageContents.cmake.

# pack_one(GENERATOR FOLDER PATTERN RESULT): packs with the generator into the folder and sets RESULT to the
# one package whose name matches the pattern there; stops the test when cpack fails or there is not one.
function(pack_one generator folder pattern result)
    execute_process(COMMAND "${CPACK}" --config "${CPACK_CONFIG}" -G ${generator} -B "${folder}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    file(GLOB packages "${folder}/${pattern}")
    list(LENGTH packages count)
    if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
        message(FATAL_ERROR "cpack -G ${generator}: exit status ${rc}, packages '${packages}':\n${out}\n${err}")
    endif()
    set(${result} "${packages}" PARENT_SCOPE)
endfunction()

# checksum_problem(PACKAGE RESULT): RESULT is empty when PACKAGE.sha256 holds the package's SHA-256 in the
# form sha256sum -c reads, else what is wrong.
function(checksum_problem package result)
    get_filename_component(name "${package}" NAME)
    set(problem "")
    if(NOT EXISTS "${package}.sha256")
        set(problem "${name} has no checksum file beside it")
    else()
        file(READ "${package}.sha256" checksumLine)
        file(SHA256 "${package}" checksum)
        if(NOT checksumLine STREQUAL "${checksum}  ${name}\n")
            set(problem "the checksum file of ${name} reads '${checksumLine}', not '${checksum}  ${name}'")
        endif()
    endif()
    set(${result} "${problem}" PARENT_SCOPE)
endfunction()
