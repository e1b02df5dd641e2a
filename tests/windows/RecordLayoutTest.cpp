// The records the plugin shares with the host are the host's 32-bit layout in this build: proven at compile
// time, byte for byte, as the host reads them.
#include <cstddef>
#include <cstdint>

#include "hostapi/HostStringRecord.h"
#include "registration/Definitions.h"

// The sizes and offsets below hold only with four-byte pointers, so a 64-bit build stops here with
// the plain reason.
static_assert(sizeof(void*) == 4 && UINTPTR_MAX == 0xFFFFFFFFu, "the Windows plugin is a 32-bit library");

static_assert(sizeof(AttributeDefinition) == 8);
// The current record is 8 bytes longer than the old one: attributeCount at 16 and attributes at 20
// begin just where the 16 bytes of the old size end.
static_assert(sizeof(MethodDefinition) == 24 && sizeof(OldMethodDefinition) == 16);
// The same 8 bytes again: attributeCount lies at 40, the size of the old record.
static_assert(sizeof(PropertyDefinition) == 48 && sizeof(OldPropertyDefinition) == 40);
static_assert(sizeof(ConstantDefinition) == 20 && sizeof(OldConstantDefinition) == 12);
static_assert(sizeof(StructureDefinition) == 24 && sizeof(OldStructureDefinition) == 16);
static_assert(sizeof(EnumDefinition) == 28 && sizeof(OldEnumDefinition) == 20);
static_assert(sizeof(EventDefinition) == 16 && sizeof(OldEventDefinition) == 8);
static_assert(sizeof(ClassDefinition) == 100);
// Here the gap is wider, 60 bytes; enumCount at 44 closes the first 48, the old record's size.
static_assert(sizeof(ModuleDefinition) == 108 && sizeof(OldModuleDefinition) == 48);
static_assert(sizeof(StringDataRecord) == 20);

// The byte offsets of the fields the host and the converters rely on.
static_assert(offsetof(MethodDefinition, declaration) == 8 && offsetof(MethodDefinition, flags) == 12);
static_assert(offsetof(MethodDefinition, attributeCount) == 16 &&
              offsetof(MethodDefinition, attributes) == 20);
// Sizes alone would miss two four-byte fields that change places: the total stays the same while
// the host reads the wrong one. The offsets catch that.
static_assert(offsetof(PropertyDefinition, name) == 4 && offsetof(PropertyDefinition, flags) == 12);
static_assert(offsetof(PropertyDefinition, getter) == 16 && offsetof(PropertyDefinition, setter) == 20);
static_assert(offsetof(PropertyDefinition, attributeCount) == 40);
static_assert(offsetof(EnumDefinition, flags) == 8);
static_assert(offsetof(ClassDefinition, name) == 4 && offsetof(ClassDefinition, properties) == 28);
// A pointer to a table and its count are neighbours, here 36 and 40, as sharedMethods and
// sharedMethodCount are at 92 and 96.
static_assert(offsetof(ClassDefinition, methods) == 36 && offsetof(ClassDefinition, methodCount) == 40);
static_assert(offsetof(ClassDefinition, events) == 44 && offsetof(ClassDefinition, constants) == 72);
static_assert(offsetof(ClassDefinition, flags) == 80 && offsetof(ClassDefinition, sharedProperties) == 84);
// The count at 96 fills the last four bytes of the 100 asserted above, so a field added at the end
// shows up in the size.
static_assert(offsetof(ClassDefinition, sharedMethods) == 92 &&
              offsetof(ClassDefinition, sharedMethodCount) == 96);
static_assert(offsetof(ModuleDefinition, methods) == 8 && offsetof(ModuleDefinition, properties) == 24);
static_assert(offsetof(ModuleDefinition, enums) == 40 && offsetof(ModuleDefinition, enumCount) == 44);
static_assert(offsetof(ModuleDefinition, flags) == 96);
static_assert(offsetof(StringDataRecord, length) == 4);
