// What the plugin registered, as the host reads it: every record handed to the registration services,
// decoded word by word (word n at byte offset n * sizeof(void*)) in the layout that the announced API level
// implies, and every member callable by its declaration exactly as the host calls it.
//
//   standin::RegisteredMembers members{host};              // after REALPluginMain(host.resolver())
//   HostObject date = members.callGetter(
//       "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date", item, 1);
//   members.setBoolean("Debugging", 1);
//
// Layout: API level 9 is the old layout (no attribute pairs; a module is its first twelve words), 10 and up
// the current one. Class extensions and modules are read at the announced level, or at their own version
// word when nothing was announced; single methods at the announced level, or in the current layout.
// Anything a host would not expect (a reserved word that is not zero, a version word that differs from the
// announced level, a count without a list, a 32-bit field with bits above its low half) is reported in
// problems() instead of stopping the reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "StandInHost.h"

namespace standin {

enum class RecordLayout { Current, Old };

struct RegisteredAttribute {
    std::string name;
    std::string value;
};

// How a declaration is called: its parameters besides the extended object (passed as self) and an assigned
// value, whether it assigns a value and whether it returns one.
struct CallForm {
    std::size_t arguments = 0;
    bool assigns = false;
    bool returnsValue = false;
};

struct RegisteredMethod {
    const void* record = nullptr;
    void* function = nullptr;  // for a member with a setter, the getter
    void* setter = nullptr;
    std::string declaration;
    std::uint32_t flags = 0;
    std::vector<RegisteredAttribute> attributes;  // always empty in the old layout
    CallForm form;                                // of the declaration, read once
};

struct RegisteredProperty {
    const void* record = nullptr;
    std::string name;
    std::string type;
    std::uint32_t flags = 0;
    void* getter = nullptr;
    void* setter = nullptr;
    std::vector<RegisteredAttribute> attributes;
};

struct RegisteredClass {
    const void* record = nullptr;
    RecordLayout layout = RecordLayout::Current;
    std::uint32_t version = 0;
    std::string name;
    std::uint32_t flags = 0;
    const void* methodList = nullptr;  // the address the record's methods word holds
    std::vector<RegisteredMethod> methods;
    std::vector<RegisteredMethod> sharedMethods;
    std::vector<RegisteredProperty> properties;
    std::vector<RegisteredProperty> sharedProperties;
    std::uint32_t eventCount = 0;
    std::uint32_t constantCount = 0;
};

struct RegisteredModule {
    const void* record = nullptr;
    RecordLayout layout = RecordLayout::Current;
    std::uint32_t version = 0;
    std::string name;
    std::uint32_t flags = 0;  // the old layout has no flag word: 0
    const void* methodList = nullptr;
    std::vector<RegisteredMethod> methods;
    std::vector<RegisteredProperty> properties;
    std::uint32_t constantCount = 0;
    std::uint32_t structureCount = 0;
    std::uint32_t enumCount = 0;
};

// The size in bytes of a record of each kind in each layout, on this platform's word size.
std::size_t MethodRecordSize(RecordLayout layout);
std::size_t PropertyRecordSize(RecordLayout layout);

class RegisteredMembers {
  public:
    // Reads everything the host has been handed so far; the records must still be alive.
    explicit RegisteredMembers(const StandInHost& host);

    // In the order of registration, per kind.
    const std::vector<RegisteredClass>& classes() const { return classes_; }
    const std::vector<RegisteredMethod>& globalMethods() const { return globalMethods_; }
    const std::vector<RegisteredModule>& modules() const { return modules_; }
    const std::vector<std::string>& problems() const { return problems_; }

    // Lookup by the exact registered text, over class methods, single global methods and module entries;
    // null when nothing carries it.
    const RegisteredMethod* findMethod(std::string_view declaration) const;
    // The first property of that name, of a class or a module.
    const RegisteredProperty* findProperty(std::string_view name) const;
    // The same, or std::out_of_range when nothing carries it.
    const RegisteredMethod& method(std::string_view declaration) const;

    // Calls as the host makes them, with the types of the binary interface. A member is found by its
    // declaration; the call must fit it (a getter form is not called as a setter, a declaration with a UTC
    // parameter is called with one): std::invalid_argument otherwise, std::out_of_range when no member has
    // the declaration.
    //
    // Getter: a method's function. Setter: a direct record's setter, or the function of a module entry whose
    // last parameter "assigns" the value.
    HostObject callGetter(std::string_view declaration, HostObject self, std::uint32_t utc) const;
    HostObject callGetter(std::string_view declaration, HostObject self) const;
    void callSetter(std::string_view declaration, HostObject self, std::uint32_t utc, HostObject value) const;
    std::int32_t callFunction(std::string_view declaration, HostObject first, HostObject second) const;
    // The same with the member found already (by findMethod), for a caller that calls it many times.
    HostObject callGetter(const RegisteredMethod& found, HostObject self, std::uint32_t utc) const;
    HostObject callGetter(const RegisteredMethod& found, HostObject self) const;
    void callSetter(const RegisteredMethod& found, HostObject self, std::uint32_t utc,
                    HostObject value) const;
    std::uint8_t getBoolean(std::string_view property) const;
    void setBoolean(std::string_view property, std::uint8_t value) const;

  private:
    const RegisteredProperty& booleanProperty(std::string_view name) const;

    std::vector<RegisteredClass> classes_;
    std::vector<RegisteredMethod> globalMethods_;
    std::vector<RegisteredModule> modules_;
    std::vector<std::string> problems_;
};

// A declaration taken apart: "Name(a as x, b as y) as t" into the name, the parameters and the return type
// (empty for none). Only what the calls above need to tell the forms apart.
struct ParsedDeclaration {
    std::string name;
    std::vector<std::string> parameters;
    std::string returnType;
};
ParsedDeclaration ParseDeclaration(std::string_view declaration);
CallForm CallFormOf(std::string_view declaration);

}  // namespace standin
