// The entry points of the host services, as the plugin calls them: plain calls with the types of the
// binary interface (int32 is std::int32_t, a Boolean one byte, records passed by address).
#pragma once

#include <cstdint>

#include "StandInHost.h"

namespace standin::services {

// The service table stores the address of each of these functions as a plain void*, so the
// compiler cannot compare a signature here with the type the plugin casts it to. A changed
// parameter or return type has to be changed on both sides.
double REALGetRBVersion();
void RegisterPluginVersion(std::int32_t apiLevel);

HostString REALBuildString(const void* bytes, std::int32_t count);
HostString REALBuildStringWithEncoding(const void* bytes, std::int32_t count, TextEncoding encoding);
HostString REALConvertString(HostString string, TextEncoding encoding);
void REALSetStringEncoding(HostString string, TextEncoding encoding);
TextEncoding REALGetStringEncoding(HostString string);
std::uint8_t PluginGetStringData(HostString string, TextEncoding encoding, void* stringDataRecord);
void PluginDisposeStringData(void* stringDataRecord);

void REALLockString(HostString string);
void REALUnlockString(HostString string);
void REALLockObject(HostObject object);
void REALUnlockObject(HostObject object);

HostObject PluginNewInstance(const char* className);
void* REALLoadObjectMethod(HostObject object, const char* declaration);

// The Integer and Int forms have the same signature but are separate services, each with its own
// table row, call count and planned failures.
std::uint8_t REALGetPropValueInteger(HostObject object, const char* name, std::int32_t* value);
std::uint8_t REALGetPropValueInt(HostObject object, const char* name, std::int32_t* value);
std::uint8_t REALSetPropValueInteger(HostObject object, const char* name, std::int32_t value);
std::uint8_t REALSetPropValueInt(HostObject object, const char* name, std::int32_t value);
std::uint8_t REALSetPropValueDouble(HostObject object, const char* name, double value);
std::uint8_t REALSetPropValueString(HostObject object, const char* name, HostString value);

void RuntimeRaiseException(HostObject exception);

// Records are passed by address, and RegisteredMembers decodes them after registration, so a
// record must outlive this call.
void PluginRegisterClassExtension(void* classDefinition);
void PluginRegisterMethod(void* methodDefinition);
void PluginRegisterModule(void* moduleDefinition);

HostString REALpathFromFolderItem(HostObject folderItem);

}  // namespace standin::services
