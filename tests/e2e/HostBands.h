// The host versions the end-to-end tests start the plugin on, one of each band, with what each must get.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace e2e {

enum class RegistrationPath { OldLayout, Direct, Modules };

struct HostBand {
    const char* name;
    std::optional<double> version;  // none: the host does not offer "REALGetRBVersion"
    std::int32_t apiLevel;
    RegistrationPath path;
    bool dateTimeMembers;  // all twelve FolderItem members, not the six Date ones only
    // The flag words the host ends up with: in the direct records, or in every module entry made of them.
    std::uint32_t dateFlags;              // Date members with a setter
    std::uint32_t addedToDirectoryFlags;  // AddedToDirectoryDateXKZ / AddedToDirectoryDateTimeXKZ
    std::uint32_t dateTimeFlags;          // DateTime members with a setter
    std::uint32_t classFlags;             // the class record, where it is registered
    std::uint32_t globalFlags;            // ExchangeFilesXKZ
};

inline const HostBand kHostBands[] = {
    {"NotReported", std::nullopt, 9, RegistrationPath::OldLayout, false, 0x4, 0x200, 0, 0x4, 0x4},
    {"Host2011_04", 2011.04, 9, RegistrationPath::OldLayout, false, 0x4, 0x200, 0, 0x4, 0x4},
    {"Host2012_0", 2012.0, 10, RegistrationPath::Direct, false, 0x4, 0x200, 0, 0x4, 0x4},
    {"Host2012_99", 2012.99, 10, RegistrationPath::Direct, false, 0x4, 0x200, 0, 0x4, 0x4},
    {"Host2013_0", 2013.0, 11, RegistrationPath::Modules, false, 0x14, 0x210, 0, 0, 0x14},
    {"Host2018_04", 2018.04, 13, RegistrationPath::Modules, false, 0x14, 0x210, 0, 0, 0x14},
    {"Host2019_01", 2019.01, 13, RegistrationPath::Modules, false, 0x14, 0x210, 0, 0, 0x14},
    {"Host2019_02", 2019.02, 13, RegistrationPath::Modules, true, 0x14, 0x210, 0x14, 0, 0x14},
    {"Host2020_02", 2020.02, 13, RegistrationPath::Modules, true, 0x318, 0x210, 0x14, 0, 0x14},
    {"Host3000_0", 3000.0, 13, RegistrationPath::Direct, true, 0x308, 0x200, 0x4, 0x308, 0x4},
};

inline void PrintTo(const HostBand& band, std::ostream* out) {
    *out << band.name;
}

inline std::string HostBandName(const ::testing::TestParamInfo<HostBand>& info) {
    return info.param.name;
}

}  // namespace e2e
