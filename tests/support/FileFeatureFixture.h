// The fixture of the tests that run the file features on real files (POSIX only): a PluginFixture (every seam
// of the stand-in disarmed) with a fresh temporary folder, the file service calls and shell operations
// recorded from an empty log, and at the end, besides the reference audit and the block
// balance (the shared zero-offset TimeZone allowed), as many open handles and name-mapping objects as at the
// start.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dates/HostDates.h"
#include "platform/posix/Testing.h"
#include "support/PluginFixture.h"
#include "support/TemporaryFolder.h"

class FileFeatureFixture : public PluginFixture {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();  // every seam disarmed
        posix_testing::RecordShellOperations(true);
        posix_testing::RecordFileServiceCalls(true);
        handlesAtStart_ = posix_testing::OpenHandles();
        mappingsAtStart_ = posix_testing::LiveNameMappings();
    }
    void TearDown() override {
        EXPECT_EQ(posix_testing::OpenHandles(), handlesAtStart_) << "search or file handles left open";
        EXPECT_EQ(posix_testing::LiveNameMappings(), mappingsAtStart_) << "name mappings not given back";
        // The zero-offset TimeZone that UTC DateTimes share is the plugin's to keep.
        if (HostObject zone = CurrentZeroOffsetTimeZone()) host().allowPluginHold(HostSide(zone), 1);
        PluginFixture::TearDown();
    }

    // A FolderItem held by the test, whose path the host hands out as given (UTF-8 unless told otherwise).
    HostObject Item(const std::string& path, standin::TextEncoding encoding = standin::kEncodingUTF8) {
        return PluginObject(host().makeFolderItem(path, encoding));
    }

    TemporaryFolder folder;

  private:
    long handlesAtStart_ = 0;
    long mappingsAtStart_ = 0;
};

// The UTC calendar fields of a time in seconds since 1970.
inline std::vector<std::int32_t> UTCFieldsOf(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}
