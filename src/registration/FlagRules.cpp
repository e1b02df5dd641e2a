/*
 * Rewrites flag words in place to suit the running host. One function applies the version rules to
 * a single word; the class and module functions run it over their records' lists, and a separate
 * pass marks module members. Module registration marks first and adjusts afterwards. Adjusting a
 * word twice changes nothing more, which matters because entries of a generated extension module
 * go through both the class and the module adjustment.
 */
#include "registration/FlagRules.h"

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "registration/FlagWords.h"

namespace {

// A list is walked only when it has an address and a count above zero, read as a signed 32-bit number.
template <typename Record>
void AdjustList(Record* list, DefinitionWord count) {
    if (!list || SignedCount(count) <= 0) return;
    for (std::int32_t i = 0; i < SignedCount(count); ++i) AdjustFlagsForHost(list[i].flags);
}

template <typename Record>
void MarkList(Record* list, DefinitionWord count, const char* nilListError) {
    // A zero count returns before the null check, so an empty list without an address logs no
    // error.
    if (LowWord(count) == 0) return;
    if (!list) {
        DebugLogMessage(nilListError);
        return;
    }
    for (std::uint32_t i = 0; i < LowWord(count); ++i) {
        // A word of 0x4 becomes 0x44, while 0x14 stays as it is; generated entries already carry
        // 0x10.
        if ((list[i].flags & kModuleMemberKindBits) == 0) list[i].flags |= kModuleMemberMark;
    }
}

}  // namespace

void AdjustFlagsForHost(DefinitionWord& flags) {
    // The mask also covers 0x400: 0x30C matches and becomes 0x4, but 0x708 does not match and
    // stays.
    if (HostVersion < kHostVersionMemberFlags308 && (flags & kDateMemberFlagsMask) == kDateMemberFlags) {
        flags &= ~kDateMemberFlags;
        flags |= kPlainMemberFlag;
    }
    if (flags & kPlainFlagRequest) {
        flags &= ~kPlainFlagRequest;
        if (HostVersion >= kHostVersionFlagRequest) flags |= kPlainMemberFlag;
    }
}

void AdjustClassFlags(ClassDefinition* classDefinition) {
    AdjustFlagsForHost(classDefinition->flags);
    AdjustList(classDefinition->methods, classDefinition->methodCount);
    AdjustList(classDefinition->sharedMethods, classDefinition->sharedMethodCount);
    AdjustList(classDefinition->properties, classDefinition->propertyCount);
    AdjustList(classDefinition->sharedProperties, classDefinition->sharedPropertyCount);
}

void AdjustModuleFlags(ModuleDefinition* moduleDefinition) {
    AdjustList(moduleDefinition->methods, moduleDefinition->methodCount);
    AdjustList(moduleDefinition->properties, moduleDefinition->propertyCount);
}

void MarkModuleMembers(ModuleDefinition* moduleDefinition) {
    MarkList(moduleDefinition->methods, moduleDefinition->methodCount,
             "Error: method array is nil while count is not zero!");
    MarkList(moduleDefinition->properties, moduleDefinition->propertyCount,
             "Error: property array is nil while count is not zero!");
    MarkList(moduleDefinition->enums, moduleDefinition->enumCount,
             "Error: enum array is nil while count is not zero!");
}
