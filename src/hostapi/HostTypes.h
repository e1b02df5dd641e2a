// The types that cross the boundary to the host. Host objects and strings are opaque, reference-counted
// host values; a nil object is a null pointer.
#pragma once

#include <cstdint>

struct HostObjectData;
struct HostStringData;
using HostObject = HostObjectData*;
using HostString = HostStringData*;

// The host's 32-bit text-encoding code.
using TextEncoding = std::uint32_t;

// Given a service name, the host returns the service's entry point or null.
using HostResolver = void* (*)(const char* name);

// The host's Boolean: one byte, non-zero means true.
using HostBoolean = std::uint8_t;
