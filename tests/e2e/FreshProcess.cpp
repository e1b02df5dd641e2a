/*
 * Gives each test that starts the plugin a process of its own. The first claim in a process is
 * granted; a later one runs the same test in a child, which makes its own first claim and writes
 * its name to the marker file that the parent then compares.
 */
#include "e2e/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "e2e/E2ePlatform.h"

namespace e2e {
namespace {

// Names the file in which a child process confirms which test it ran: a filter that matched nothing would
// otherwise pass for a success.
constexpr char kMarkerVariable[] = "FILETIME_E2E_CHILD_MARKER";

std::string CurrentTestName() {
    // Null outside a running test, so a claim has to be made from a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

std::string ReadWhole(const std::filesystem::path& path) {
    // A file that is missing reads as empty text, which matches no test name.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool ClaimFreshProcess() {
    static bool pluginStarted = false;
    const std::string test = CurrentTestName();
    if (!pluginStarted) {
        pluginStarted = true;
        if (const char* marker = std::getenv(kMarkerVariable))
            std::ofstream(marker, std::ios::binary) << test;
        return true;
    }
    const std::filesystem::path marker = std::filesystem::temp_directory_path() /
                                         ("filetime-e2e-child-" + std::to_string(std::random_device{}()));
    const int exitCode = RunThisProgram("--gtest_filter=" + test, kMarkerVariable, marker.u8string());
    // Not ASSERT, so that the marker file is still removed after a failure.
    EXPECT_EQ(exitCode, 0) << test << " failed in its own process (its output is above)";
    EXPECT_EQ(ReadWhole(marker), test) << "the child process did not run " << test;
    std::error_code ignored;
    std::filesystem::remove(marker, ignored);
    return false;
}

}  // namespace e2e
