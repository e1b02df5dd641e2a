/*
 * Turns the flat list of registered declarations into date members of FolderItem, and answers what
 * role a single entry plays and how a global method is declared. FolderItemDateMembers walks the
 * class extensions first and the modules second, parses each declaration and gathers getters and
 * setters under the member's name through MemberNamed. The small predicates above it work on
 * parsed parameter texts such as "extends ref as FolderItem". No state is kept between calls, but
 * the members hold pointers into the RegisteredMembers they were read from, which must outlive
 * them.
 */
#include "tools/PluginMembers.h"

#include <cctype>

namespace filetime_tool {
namespace {

constexpr char kExtendedClass[] = "FolderItem";

// The length is compared first, so a text shorter than the prefix is simply no match. Prefixes are
// passed with their trailing space, which makes them match a whole word.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// With the space in the prefix "UTC as boolean" matches, while a parameter named UTCOffset does
// not.
bool HasUtcParameter(const standin::ParsedDeclaration& parsed) {
    for (const std::string& parameter : parsed.parameters) {
        if (StartsWithIgnoringCase(parameter, "UTC ")) return true;
    }
    return false;
}

// "assigns value as date" -> "date"
std::string AssignedType(const std::string& parameter) {
    // The last " as " counts, so one earlier in the text does no harm. In "assigns value as date"
    // it is found at 13, and the type starts four characters on, at 17. Without one the type is
    // empty, which IsDateType rejects.
    const std::size_t as = parameter.rfind(" as ");
    return as == std::string::npos ? std::string() : parameter.substr(as + 4);
}

// Only the first parameter is looked at, as that is where an extension method names its class.
bool ExtendsFolderItem(const standin::ParsedDeclaration& parsed) {
    if (parsed.parameters.empty()) return false;
    const std::string& first = parsed.parameters.front();
    return StartsWithIgnoringCase(first, "extends ") &&
           EqualsIgnoringCase(AssignedType(first), kExtendedClass);
}

bool IsDateType(const std::string& type) {
    return EqualsIgnoringCase(type, "date") || EqualsIgnoringCase(type, "DateTime");
}

// Finds the member or adds it at the end, so the list keeps the order in which names first appear.
// The returned reference holds only until the next call, since push_back may move the elements;
// the callers fetch a new one for each entry.
FolderItemDateMember& MemberNamed(std::vector<FolderItemDateMember>& members, const std::string& name) {
    for (FolderItemDateMember& member : members) {
        if (member.name == name) return member;
    }
    members.push_back(FolderItemDateMember{name, "", "", "", false, nullptr, nullptr});
    return members.back();
}

}  // namespace

// Compares byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// the negative values a plain char may have with bytes from 0x80 on.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t at = 0; at < a.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(a[at])) !=
            std::tolower(static_cast<unsigned char>(b[at])))
            return false;
    }
    return true;
}

bool FolderItemDateMember::isDateTime() const {
    return EqualsIgnoringCase(type, "DateTime");
}

std::vector<FolderItemDateMember> FolderItemDateMembers(const standin::RegisteredMembers& registered) {
    std::vector<FolderItemDateMember> members;
    // Direct: one record per member, the getter in `function`, the setter beside it.
    for (const standin::RegisteredClass& extension : registered.classes()) {
        if (!EqualsIgnoringCase(extension.name, kExtendedClass)) continue;
        for (const standin::RegisteredMethod& method : extension.methods) {
            const standin::ParsedDeclaration parsed = standin::ParseDeclaration(method.declaration);
            // Leaves out the methods of the class extension that yield something other than a
            // date.
            if (!IsDateType(parsed.returnType)) continue;
            FolderItemDateMember& member = MemberNamed(members, parsed.name);
            member.type = parsed.returnType;
            if (method.function) {
                member.getterDeclaration = method.declaration;
                member.getter = &method;
            }
            if (method.setter) {
                member.setterDeclaration = method.declaration;
                member.setter = &method;
            }
            member.takesUtc = HasUtcParameter(parsed);
        }
    }
    // Modules: a getter entry and a setter entry (the one that "assigns" the value) per member.
    for (const standin::RegisteredModule& module : registered.modules()) {
        for (const standin::RegisteredMethod& method : module.methods) {
            const standin::ParsedDeclaration parsed = standin::ParseDeclaration(method.declaration);
            if (!ExtendsFolderItem(parsed)) continue;
            // There is a last parameter to take: ExtendsFolderItem is false for an empty list. It
            // may be the "extends" parameter itself, for a getter without others.
            const std::string& last = parsed.parameters.back();
            if (StartsWithIgnoringCase(last, "assigns ")) {
                if (!IsDateType(AssignedType(last))) continue;
                FolderItemDateMember& member = MemberNamed(members, parsed.name);
                member.setterDeclaration = method.declaration;
                member.setter = &method;
                // The getter's return type has precedence: a setter only fills an empty type, and
                // a getter that comes later overwrites it.
                if (member.type.empty()) member.type = AssignedType(last);
            } else {
                if (!IsDateType(parsed.returnType)) continue;
                FolderItemDateMember& member = MemberNamed(members, parsed.name);
                member.getterDeclaration = method.declaration;
                member.getter = &method;
                member.type = parsed.returnType;
                member.takesUtc = HasUtcParameter(parsed);
            }
        }
    }
    return members;
}

std::vector<std::string> MemberRoles(const standin::RegisteredMethod& method, bool ofFolderItemExtension) {
    const standin::ParsedDeclaration parsed = standin::ParseDeclaration(method.declaration);
    // An "assigns" parameter settles the matter, whatever the entry extends or returns.
    if (!parsed.parameters.empty() && StartsWithIgnoringCase(parsed.parameters.back(), "assigns "))
        return {"setter"};
    const bool ofFolderItem = ofFolderItemExtension || ExtendsFolderItem(parsed);
    std::vector<std::string> roles;
    if (ofFolderItem && IsDateType(parsed.returnType)) roles.push_back("getter");
    if (method.setter) roles.push_back("setter");
    // The result is never empty; an entry that is neither getter nor setter is a plain method.
    if (roles.empty()) roles.push_back("method");
    return roles;
}

std::string GlobalMethodDeclaration(const standin::RegisteredMembers& registered, const std::string& name) {
    // Single global methods win over modules of the same name. The name is compared with its
    // letter case.
    for (const standin::RegisteredMethod& method : registered.globalMethods()) {
        if (standin::ParseDeclaration(method.declaration).name == name) return method.declaration;
    }
    for (const standin::RegisteredModule& module : registered.modules()) {
        for (const standin::RegisteredMethod& method : module.methods) {
            const standin::ParsedDeclaration parsed = standin::ParseDeclaration(method.declaration);
            // An extension method may share the name, but it is called on an item, so it does not
            // count as global.
            if (parsed.name == name && !ExtendsFolderItem(parsed)) return method.declaration;
        }
    }
    return {};
}

}  // namespace filetime_tool
