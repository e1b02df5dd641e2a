// The global method ExchangeFilesXKZ: swaps the names of two files or folders with three renames through the
// Windows shell, the first of which lets the shell pick a free intermediate name (or, where the shell refuses
// a taken name with ERROR_ALREADY_EXISTS instead, picks the first free "stem (k).ext" itself).
//
// Returns 0 when the two items have traded places, -1 when the path of an item cannot be had, before any
// rename ERROR_INVALID_NAME for a path that names no one file (a pattern, a device: files/PathRules.h) and
// ERROR_FILENAME_EXCED_RANGE for one longer than the shell takes, and otherwise
// the code of the shell operation that failed (or ERROR_FILE_NOT_FOUND / ERROR_NOT_ENOUGH_MEMORY, see the
// source), or ERROR_ALREADY_EXISTS when someone took a freed path between two renames; on every failure each
// item is brought back to its own path where that is free, never onto a taken one. A nil argument raises a
// NilObjectException and returns 0.
#pragma once

#include <cstdint>

#include "hostapi/HostTypes.h"

std::int32_t ExchangeFilesXKZ(HostObject first, HostObject second);
