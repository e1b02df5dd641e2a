// The flag words of the definition records. Their bits mean what the host says; the plugin's tables carry
// the words below, and the flag rules move only the bits named here.
#pragma once

#include "registration/Definitions.h"

// --- Words of the plugin's tables
// Date members with a setter, and the FolderItem class record (hosts below kHostVersionMemberFlags308 get
// kPlainMemberFlag in their place: the 0x308 rule).
inline constexpr DefinitionWord kDateMemberFlags = 0x308;
// The date members without a setter (the added-to-directory dates).
inline constexpr DefinitionWord kGetterOnlyMemberFlags = 0x200;
// The DateTime members and the global method, and what the flag rules give a member they rewrite.
inline constexpr DefinitionWord kPlainMemberFlag = 0x4;
// The hidden Debugging property.
inline constexpr DefinitionWord kDebuggingPropertyFlags = 0x26;
// A module record: the generated modules, and a module registered with a flag word of 0.
inline constexpr DefinitionWord kModuleFlags = 4;

// --- Bits the flag rules read or move
// The 0x308 rule compares the bits under this mask with kDateMemberFlags.
inline constexpr DefinitionWord kDateMemberFlagsMask = 0x708;
// Asks for kPlainMemberFlag from kHostVersionFlagRequest on; always cleared.
inline constexpr DefinitionWord kPlainFlagRequest = 0x40000;
// A module member whose flag word has none of these bits is marked with kModuleMemberMark.
inline constexpr DefinitionWord kModuleMemberKindBits = 0xF0;
inline constexpr DefinitionWord kModuleMemberMark = 0x40;
// Added to the flag word of every entry of a generated module.
inline constexpr DefinitionWord kGeneratedEntryFlag = 0x10;
