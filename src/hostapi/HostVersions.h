// The host versions (as REALGetRBVersion reports them) from which the host behaves differently, and the API
// levels derived from them. Every comparison of HostVersion names its threshold here.
#pragma once

#include <cstdint>

// API levels: 9 is the old record layout, 10 and above the current one.
inline constexpr std::uint32_t kApiLevelOldLayout = 9;
inline constexpr std::uint32_t kApiLevelCurrentLayout = 10;
inline constexpr std::uint32_t kApiLevel11 = 11;
inline constexpr std::uint32_t kApiLevel12 = 12;
inline constexpr std::uint32_t kApiLevel13 = 13;

// The first versions of each API level above 9.
inline constexpr double kHostVersionApiLevel10 = 2012.0;
inline constexpr double kHostVersionApiLevel11 = 2013.0;
inline constexpr double kHostVersionApiLevel12 = 2013.03;
inline constexpr double kHostVersionApiLevel13 = 2013.04;

// Flag bit 0x40000 becomes bit 0x4 from this version on (below it is only cleared).
inline constexpr double kHostVersionFlagRequest = 2010.029;
// REALBuildStringWithEncoding builds a string with its encoding in one call.
inline constexpr double kHostVersionBuildWithEncoding = 2012.0;
// PluginGetStringData hands out a string's text in another encoding.
inline constexpr double kHostVersionStringData = 2012.0;
// The host converts UTF-32 text itself.
inline constexpr double kHostVersionConvertsUTF32 = 2013.0;
// From this version up to kHostVersionDirectRegistration, class extensions and global methods are taken
// only as modules.
inline constexpr double kHostVersionModulesOnly = 2013.0;
inline constexpr double kHostVersionDirectRegistration = 3000.0;
// The host has the DateTime class.
inline constexpr double kHostVersionDateTime = 2019.02;
// The host understands member flag word 0x308 as it stands (below it, the 0x308 rule rewrites it).
inline constexpr double kHostVersionMemberFlags308 = 2020.02;
