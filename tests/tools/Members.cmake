# members shows what a host of each version receives: the path, the names, the declarations with their flag
# words and the Debugging property, in text and as one JSON document.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()

set(exchangeDeclaration "ExchangeFilesXKZ(first as folderitem, second as folderitem) as integer")

# The roles of an entry, as a text: "getter,setter".
function(roles_of out json)
    string(JSON count ERROR_VARIABLE error LENGTH "${json}" ${ARGN} roles)
    set(roles "")
    if(error)
        fail("${RUN_LINE}: JSON ${ARGN} roles: ${error}")
    elseif(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(at RANGE ${last})
            string(JSON role GET "${json}" ${ARGN} roles ${at})
            list(APPEND roles "${role}")
        endforeach()
    endif()
    string(REPLACE ";" "," roles "${roles}")
    set(${out} "${roles}" PARENT_SCOPE)
endfunction()

# The host version is the text hosts report: 2019.20 and 2019.2 do not print alike.
function(expect_host_version_text text)
    string(JSON type TYPE "${RUN_OUT}" hostVersion)
    json_value(version "${RUN_OUT}" hostVersion)
    if(NOT type STREQUAL "STRING" OR NOT version STREQUAL text)
        fail("${RUN_LINE}: the host version is the ${type} ${version}, not the text ${text}")
    endif()
endfunction()

# module_host(<version> <extension entries> <flags of the first entry>)
function(module_host version entries firstFlags)
    run_filetime(members --host-version ${version} --json)
    expect_success()
    expect_json_document()
    json_value(path "${RUN_OUT}" path)
    json_value(extension "${RUN_OUT}" modules 0 name)
    json_value(globals "${RUN_OUT}" modules 1 name)
    string(JSON count LENGTH "${RUN_OUT}" modules 0 methods)
    json_value(flags "${RUN_OUT}" modules 0 methods 0 flags)
    json_value(first "${RUN_OUT}" modules 0 methods 0 declaration)
    json_value(exchange "${RUN_OUT}" modules 1 methods 0 declaration)
    json_value(debugging "${RUN_OUT}" debugging registered)
    string(JSON carriers LENGTH "${RUN_OUT}" debugging with)
    json_value(hidden "${RUN_OUT}" debugging attributes 0 name)
    expect_host_version_text(${version})
    # Each member's setter entry comes before its getter entry; the global method is a method.
    roles_of(setterRoles "${RUN_OUT}" modules 0 methods 0)
    roles_of(getterRoles "${RUN_OUT}" modules 0 methods 1)
    roles_of(exchangeRoles "${RUN_OUT}" modules 1 methods 0)
    if(NOT setterRoles STREQUAL "setter" OR NOT getterRoles STREQUAL "getter" OR NOT exchangeRoles STREQUAL "method")
        fail("${RUN_LINE}: roles '${setterRoles}', '${getterRoles}' and '${exchangeRoles}', not setter, getter and method")
    endif()
    if(NOT path STREQUAL "modules" OR NOT extension STREQUAL "FolderItemFileTimeExtensionXKZ"
       OR NOT globals STREQUAL "FileTimeGlobalsXKZ" OR NOT count EQUAL entries OR NOT flags EQUAL firstFlags
       OR NOT exchange STREQUAL exchangeDeclaration OR NOT debugging STREQUAL "ON" OR NOT carriers EQUAL 2
       OR NOT hidden STREQUAL "Hidden")
        fail("${RUN_LINE}: path ${path}, modules ${extension} and ${globals}, ${count} entries, first flags "
             "${flags}, exchange '${exchange}', Debugging ${debugging} with ${carriers} (${hidden})")
    endif()
    if(NOT first STREQUAL
       "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)")
        fail("${RUN_LINE}: the first entry is '${first}'")
    endif()
endfunction()

# direct_host(<version> <methods> <flags of the first> <layout>)
function(direct_host version methods firstFlags layout)
    run_filetime(members --host-version ${version} --json)
    expect_success()
    expect_json_document()
    json_value(path "${RUN_OUT}" path)
    json_value(name "${RUN_OUT}" classExtensions 0 name)
    string(JSON count LENGTH "${RUN_OUT}" classExtensions 0 methods)
    json_value(flags "${RUN_OUT}" classExtensions 0 methods 0 flags)
    roles_of(roles "${RUN_OUT}" classExtensions 0 methods 0)
    roles_of(exchangeRoles "${RUN_OUT}" globalMethods 0)
    if(NOT version STREQUAL "none")
        expect_host_version_text(${version})
    endif()
    json_value(recordLayout "${RUN_OUT}" classExtensions 0 layout)
    json_value(exchange "${RUN_OUT}" globalMethods 0 declaration)
    json_value(debugging "${RUN_OUT}" debugging registered)
    string(JSON modules LENGTH "${RUN_OUT}" modules)
    if(NOT path STREQUAL "direct" OR NOT name STREQUAL "FolderItem" OR NOT count EQUAL methods
       OR NOT flags EQUAL firstFlags OR NOT roles STREQUAL "getter,setter" OR NOT exchangeRoles STREQUAL "method"
       OR NOT recordLayout STREQUAL layout
       OR NOT exchange STREQUAL exchangeDeclaration OR NOT debugging STREQUAL "OFF" OR NOT modules EQUAL 0)
        fail("${RUN_LINE}: path ${path}, class ${name} with ${count} methods, first flags ${flags} (roles "
             "${roles}, exchange ${exchangeRoles}), ${recordLayout} layout, exchange '${exchange}', Debugging ${debugging}, ${modules} modules")
    endif()
endfunction()

module_host(2020.02 22 792)   # 0x318
module_host(2019.02 22 20)    # 0x14
module_host(2019.01 11 20)
direct_host(3000 12 776 current)  # 0x308
direct_host(2011.04 6 4 old)
direct_host(2011 6 4 old)
direct_host(none 6 4 old)

run_filetime(members --host-version none --json)
string(JSON versionType TYPE "${RUN_OUT}" hostVersion)
if(NOT versionType STREQUAL "NULL")
    fail("${RUN_LINE}: the host version is ${versionType}, not null")
endif()

# The text form: the same facts, one declaration a line with its flag word.
run_filetime(members)
expect_success()
expect_contains("the text" "${RUN_OUT}" "Host version 2020.02; API level announced: 13\nRegistration: modules\n")
expect_contains("the text" "${RUN_OUT}" "Module FolderItemFileTimeExtensionXKZ  (flags 0x4")
expect_contains("the text" "${RUN_OUT}"
    "0x318  ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date  [getter]\n")
expect_contains("the text" "${RUN_OUT}"
    "0x318  ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)  [setter]\n")
expect_contains("the text" "${RUN_OUT}" "0x210  AddedToDirectoryDateXKZ(extends ref as FolderItem) as date  [getter]\n")
expect_contains("the text" "${RUN_OUT}" "0x14   ${exchangeDeclaration}  [method]\n")
expect_contains("the text" "${RUN_OUT}" "0x26   Debugging as Boolean  {Hidden=\"\"}")
expect_contains("the text" "${RUN_OUT}" "Debugging: Boolean, flags 0x26, Hidden=\"\"; registered with "
    "FolderItemFileTimeExtensionXKZ FileTimeGlobalsXKZ\n")
run_filetime(members --host-version 2011.04)
expect_success()
expect_contains("the text" "${RUN_OUT}" "Registration: direct\n")
expect_contains("the text" "${RUN_OUT}" "0x4    ModificationDateXKZ(UTC as boolean = false) as date  [getter, setter]\n")
expect_contains("the text" "${RUN_OUT}" "Debugging: not registered with a host of this version\n")

report_failures()
