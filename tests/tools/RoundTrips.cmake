# get, set and exchange on real files: what is written reads back, in UTC and in local time, through the
# Date and the DateTime members; only the time asked for changes; what the platform cannot do fails.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
fresh_scratch()
set(ENV{TZ} "XYZ-3")  # three hours east of UTC, no daylight saving

set(a "${SCRATCH}/a.txt")
set(b "${SCRATCH}/b.txt")
set(folder "${SCRATCH}/folder")
file(WRITE "${a}" "a\n")
file(WRITE "${b}" "b\n")
file(MAKE_DIRECTORY "${folder}")

# A UTC time written through the Date member reads back the same, in UTC and in local time.
run_filetime(set "${a}" --modified "2021-03-04 05:06:07" --utc)
expect_success()
expect_contains("the report" "${RUN_OUT}" "ModificationDateXKZ  2021-03-04T05:06:07+00:00")
modification_seconds(seconds "${a}")
if(NOT seconds EQUAL 1614834367)
    fail("${RUN_LINE}: the file system holds ${seconds}, not 1614834367")
endif()

run_filetime(get "${a}" --utc --json)
expect_success()
expect_json_document()
json_value(path "${RUN_OUT}" items 0 path)
json_value(modified "${RUN_OUT}" items 0 members ModificationDateXKZ)
json_value(backup "${RUN_OUT}" items 0 members BackupDateXKZ)
json_value(utc "${RUN_OUT}" utc)
if(NOT path STREQUAL a OR NOT modified STREQUAL "2021-03-04T05:06:07+00:00" OR NOT utc STREQUAL "ON")
    fail("${RUN_LINE}: path '${path}', modified '${modified}', utc '${utc}'")
endif()
string(JSON backupType TYPE "${RUN_OUT}" items 0 members BackupDateXKZ)
if(NOT backupType STREQUAL "NULL")
    fail("${RUN_LINE}: BackupDateXKZ is ${backupType} '${backup}', not null")
endif()

run_filetime(get "${a}")
expect_success()
expect_contains("the report" "${RUN_OUT}" "${a}\n  ModificationDateXKZ ")
expect_contains("the report" "${RUN_OUT}" "2021-03-04T08:06:07+03:00\n")
expect_contains("the report" "${RUN_OUT}" "  BackupDateXKZ                 nil\n")
expect_contains("the report" "${RUN_OUT}" "  AddedToDirectoryDateXKZ       nil\n")

# A local time is three hours ahead of UTC here.
run_filetime(set "${a}" --modified "2021-03-04 05:06:07")
expect_success()
expect_contains("the report" "${RUN_OUT}" "ModificationDateXKZ  2021-03-04T05:06:07+03:00")
expect_lacks("the report" "${RUN_OUT}" "note:")
modification_seconds(seconds "${a}")
if(NOT seconds EQUAL 1614823567)
    fail("${RUN_LINE}: the file system holds ${seconds}, not 1614823567 (05:06:07 at +03:00)")
endif()

# Through the DateTime members; the access time changes, the modification time stays.
run_filetime(set "${a}" --accessed "2022-01-02 03:04:05" --datetime --utc)
expect_success()
expect_contains("the report" "${RUN_OUT}" "AccessDateTimeXKZ  2022-01-02T03:04:05+00:00")
run_filetime(get "${a}" --datetime --utc --json)
expect_success()
expect_json_document()
json_value(accessed "${RUN_OUT}" items 0 members AccessDateTimeXKZ)
json_value(modified "${RUN_OUT}" items 0 members ModificationDateTimeXKZ)
json_value(type "${RUN_OUT}" type)
if(NOT accessed STREQUAL "2022-01-02T03:04:05+00:00" OR NOT modified STREQUAL "2021-03-04T02:06:07+00:00"
   OR NOT type STREQUAL "DateTime")
    fail("${RUN_LINE}: accessed '${accessed}', modified '${modified}', type '${type}'")
endif()
run_filetime(get "${a}" --datetime)
expect_success()
expect_contains("the report" "${RUN_OUT}" "AccessDateTimeXKZ                 2022-01-02T06:04:05+03:00\n")

# Several paths, a folder among them; the folder's time can be set too.
run_filetime(set "${folder}" --modified "2020-05-06 07:08:09" --utc)
expect_success()
run_filetime(get "${a}" "${folder}" --utc)
expect_success()
expect_contains("the report" "${RUN_OUT}" "${a}\n")
expect_contains("the report" "${RUN_OUT}" "${folder}\n  ModificationDateXKZ           2020-05-06T07:08:09+00:00\n")

# A name beyond ASCII, with a blank, reaches the plugin intact and comes back so in the JSON.
set(named "${SCRATCH}/grüße ✓.txt")
file(WRITE "${named}" "n\n")
run_filetime(set "${named}" --modified "2019-08-07 06:05:04" --utc)
expect_success()
run_filetime(get "${named}" --utc --json)
expect_success()
expect_json_document()
json_value(path "${RUN_OUT}" items 0 path)
json_value(modified "${RUN_OUT}" items 0 members ModificationDateXKZ)
if(NOT path STREQUAL named OR NOT modified STREQUAL "2019-08-07T06:05:04+00:00")
    fail("${RUN_LINE}: path '${path}', modified '${modified}'")
endif()
file(REMOVE "${named}")

# What the platform cannot do fails plainly and changes nothing.
modification_seconds(before "${a}")
run_filetime(set "${a}" --created "2020-01-01 00:00:00" --utc)
expect_one_line_error(1 "${a}: Linux cannot set the creation time of a file or folder (the creation time was not changed)")
file(CHMOD "${b}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
run_filetime(set "${b}" --modified "2020-01-01 00:00:00" --utc)
expect_one_line_error(1 "${b}: the item is read-only (the modification time was not changed)")
file(CHMOD "${b}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
modification_seconds(after "${a}")
if(NOT before EQUAL after)
    fail("the refused creation time changed the modification time: ${before} -> ${after}")
endif()

# A local time in the other season than today's: written with today's offset, read with its date's.
set(ENV{TZ} "AAA-1BBB,J100,J250")  # +01:00, and +02:00 from day 100 to day 250
string(TIMESTAMP today "%j" UTC)
math(EXPR today "${today}")
if(today LESS 98 OR today GREATER 252 OR (today GREATER 102 AND today LESS 248))
    if(today GREATER 102 AND today LESS 248)
        set(date "2021-01-15 12:00:00")  # winter there, summer now
        set(expected 1610704800)         # 12:00 at today's +02:00
        set(readBack "2021-01-15T11:00:00+01:00")
    else()
        set(date "2021-06-15 12:00:00")  # summer there, winter now
        set(expected 1623754800)         # 12:00 at today's +01:00
        set(readBack "2021-06-15T13:00:00+02:00")
    endif()
    run_filetime(set "${a}" --modified "${date}")
    expect_success()
    expect_contains("the report" "${RUN_OUT}" "ModificationDateXKZ  ${readBack}")
    expect_contains("the report" "${RUN_OUT}" "note: a local time is written with the offset in force now")
    modification_seconds(seconds "${a}")
    if(NOT seconds EQUAL expected)
        fail("${RUN_LINE}: the file system holds ${seconds}, not ${expected}")
    endif()
endif()  # too close to a change of season today to tell which offset is in force
set(ENV{TZ} "XYZ-3")

# exchange swaps the two names, and a second exchange swaps them back.
file(WRITE "${a}" "a\n")
file(WRITE "${b}" "b\n")
run_filetime(exchange "${a}" "${b}")
expect_success()
expect_contains("the report" "${RUN_OUT}" "exchanged ${a} and ${b}: ExchangeFilesXKZ returned 0 (exchanged)")
file(READ "${a}" aContent)
file(READ "${b}" bContent)
if(NOT aContent STREQUAL "b\n" OR NOT bContent STREQUAL "a\n")
    fail("${RUN_LINE}: a.txt holds '${aContent}', b.txt holds '${bContent}'")
endif()
run_filetime(exchange "${a}" "${b}")
expect_success()
file(READ "${a}" aContent)
file(READ "${b}" bContent)
file(GLOB left "${SCRATCH}/*")
list(LENGTH left count)
if(NOT aContent STREQUAL "a\n" OR NOT bContent STREQUAL "b\n" OR NOT count EQUAL 3)
    fail("${RUN_LINE}: a.txt holds '${aContent}', b.txt '${bContent}'; the folder holds ${left}")
endif()

# A file and a folder trade names as well.
run_filetime(exchange "${a}" "${folder}")
expect_success()
if(NOT IS_DIRECTORY "${a}" OR IS_DIRECTORY "${folder}")
    fail("${RUN_LINE}: the file and the folder did not trade names")
endif()

report_failures()
