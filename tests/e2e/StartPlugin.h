// Loads the built FileTime library as the host does and calls its entry point with a resolver. Use once per
// process (see FreshProcess.h), inside ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "StandInHost.h"
#include "e2e/E2ePlatform.h"

namespace e2e {

inline void StartPlugin(standin::HostResolver resolver) {
    std::string error;
    const PluginEntry entry = LoadPluginEntry(FILETIME_LIBRARY_PATH, error);
    ASSERT_NE(entry, nullptr) << error;
    entry(resolver);
}

}  // namespace e2e
