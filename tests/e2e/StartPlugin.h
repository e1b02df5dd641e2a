// Loads the built FileTime library as the host does and calls its entry point with a resolver (the host's,
// or null). Use once per process (see FreshProcess.h), inside ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/PluginLibrary.h"
#include "standin/StandInHost.h"

namespace e2e {

// A host keeps the records it was handed for the rest of the process (the plugin never frees them), also
// after the stand-in host of one test is gone: a leak checker sees them held, as they are.
inline void KeepRegisteredRecords(const standin::StandInHost& host) {
    static auto* kept = new std::vector<const void*>;
    for (const standin::Registration& registration : host.registrations())
        kept->push_back(registration.record);
}

inline void StartPlugin(standin::StandInHost& host, standin::HostResolver resolver) {
    std::string error;
    const standin::PluginEntry entry = standin::LoadPluginEntry(FILETIME_LIBRARY_PATH, error);
    ASSERT_NE(entry, nullptr) << error;
    entry(resolver);
    KeepRegisteredRecords(host);
}

}  // namespace e2e
