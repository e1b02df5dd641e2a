// The plugin's members as this program uses them, found in what the plugin registered, whichever way it
// registered them: directly (a class extension of FolderItem and single global methods) or as generated
// modules (extension methods whose first parameter is "extends ref as FolderItem", and a globals module).
#pragma once

#include <string>
#include <vector>

#include "standin/RegisteredMembers.h"

namespace filetime_tool {

// One date member of FolderItem, with the declarations the host calls it by.
struct FolderItemDateMember {
    std::string name;               // "ModificationDateXKZ"
    std::string type;               // as declared: "date" or "DateTime"
    std::string getterDeclaration;  // empty when none was registered
    std::string setterDeclaration;  // empty when none was registered
    bool takesUtc = false;          // the getter has the UTC parameter
    // The registered entries behind the declarations, null with an empty one; they live as long as the
    // RegisteredMembers read.
    const standin::RegisteredMethod* getter = nullptr;
    const standin::RegisteredMethod* setter = nullptr;
    bool isDateTime() const;
};

// In the order the plugin registered them.
std::vector<FolderItemDateMember> FolderItemDateMembers(const standin::RegisteredMembers& registered);

// The declaration of a global method of that name (single or in a module that does not extend a class);
// empty when there is none.
std::string GlobalMethodDeclaration(const standin::RegisteredMembers& registered, const std::string& name);

// What an entry is to the host: the getter and/or the setter of a member, or a method. A setter entry of a
// module assigns its last parameter; a FolderItem entry that yields a date (in a class extension, or an
// extension method of FolderItem) is a getter, also with the setter of a direct record beside it.
std::vector<std::string> MemberRoles(const standin::RegisteredMethod& method, bool ofFolderItemExtension);

bool EqualsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace filetime_tool
