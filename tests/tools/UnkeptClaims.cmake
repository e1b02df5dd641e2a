# A plugin that claims what it does not do (tests/tools/plugin/EmptyPromisesPlugin.cpp): the tool looks at
# the items itself and says what happened, never that a time it wrote was left as it was, nor that two items
# it did not see trade places were exchanged.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cmake)
if(NOT CLAIMING_LIBRARY)
    message(FATAL_ERROR "run with -DCLAIMING_LIBRARY=<the plugin that claims what it does not do>")
endif()
fresh_scratch()

set(a "${SCRATCH}/a.txt")
set(b "${SCRATCH}/b.txt")
file(WRITE "${a}" "a\n")
file(WRITE "${b}" "b\n")

# The setter returns, the getter reads nil: what was written is said, and that it cannot be read back.
tool_row(STATUS 1 ARGS set "${a}" --utc --modified "2015-05-05T05:05:05Z" --library "${CLAIMING_LIBRARY}" NO_OUT
    ERR "filetime: ${a}: the modification time was written as 2015-05-05T05:05:05+00:00 but cannot be read back (ModificationDateXKZ is nil)")

# ExchangeFilesXKZ returns 0, and both items are where they were.
tool_row(STATUS 1 ARGS exchange "${a}" "${b}" --library "${CLAIMING_LIBRARY}" NO_OUT
    ERR "filetime: ${a}: not exchanged with ${b} after all (ExchangeFilesXKZ returned 0, but both items are where they were)")
file(READ "${a}" aContent)
file(READ "${b}" bContent)
if(NOT aContent STREQUAL "a\n" OR NOT bContent STREQUAL "b\n")
    fail("the claiming plugin moved a file: a.txt holds '${aContent}', b.txt '${bContent}'")
endif()

report_failures()
