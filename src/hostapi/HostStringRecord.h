// The host's own records for text, read by pointer-sized word offset: on 32-bit Windows these are the host's
// 32-bit words; elsewhere each word is widened to a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/HostTypes.h"

// A HostString is the address of the host's record for the string. Word 1 holds the address one byte before
// the first text byte, word 3 the text's length in bytes (in its low 32 bits). The plugin never writes it.
inline const std::uintptr_t* HostStringWords(HostString string) {
    return reinterpret_cast<const std::uintptr_t*>(string);
}

inline const unsigned char* HostStringTextBytes(HostString string) {
    return reinterpret_cast<const unsigned char*>(HostStringWords(string)[1] + 1);
}

inline std::uint32_t HostStringByteLength(HostString string) {
    return static_cast<std::uint32_t>(HostStringWords(string)[3]);
}

// Filled by PluginGetStringData, handed back with PluginDisposeStringData.
struct StringDataRecord {
    std::uintptr_t data;         // address of the text in the encoding asked for
    std::uintptr_t length;       // its length in bytes, unsigned, in the low 32 bits
    std::uintptr_t reserved[3];  // the host's; neither read nor set
};

static_assert(sizeof(StringDataRecord) == 5 * sizeof(void*), "StringDataRecord is five words");
static_assert(offsetof(StringDataRecord, length) == sizeof(void*), "the length is word 1");
static_assert(sizeof(void*) != 4 || sizeof(StringDataRecord) == 20, "StringDataRecord is 20 bytes on 32-bit");
