// filetime members: what the plugin registered with the host, as the host read it.
#include <cstdio>
#include <ostream>

#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/Json.h"

namespace filetime_tool {
namespace {

// Gives the flags as upper-case hexadecimal without leading zeros, so 31 becomes "0x1F". The
// buffer has room to spare: a 32-bit value takes at most "0x", eight digits and the terminating
// null, 11 bytes.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Fills the flags up to seven columns so that what follows lines up: "0x1" gets four spaces. Flags
// of seven characters or more get one space instead, so they still stand apart from the
// declaration at the cost of the alignment.
std::string Padded(const std::string& flags) {
    return flags + std::string(flags.size() < 7 ? 7 - flags.size() : 1, ' ');
}

// For the text form only; the JSON form tests the optional itself and has no such sentence in it.
std::string VersionText(std::optional<double> version) {
    return version ? HostVersionText(*version) : "none (the host does not report one)";
}

// Any layout but Current is shown as "old".
const char* LayoutName(standin::RecordLayout layout) {
    return layout == standin::RecordLayout::Current ? "current" : "old";
}

// Tells by which route the members came. Class extensions and global methods count as direct, and
// one of either is enough; both routes at once are possible and are named together.
const char* PathName(const standin::RegisteredMembers& registered) {
    const bool direct = !registered.classes().empty() || !registered.globalMethods().empty();
    const bool modules = !registered.modules().empty();
    if (direct && modules) return "direct and modules";
    if (modules) return "modules";
    if (direct) return "direct";
    return "nothing registered";
}

// The separator goes before a role only once there is text, so {"getter", "setter"} gives "getter,
// setter" and a single role stands without a comma.
std::string RolesText(const std::vector<std::string>& roles) {
    std::string text;
    for (const std::string& role : roles) text += (text.empty() ? "" : ", ") + role;
    return text;
}

// Gives name="value" pairs joined by commas, in the order of the records; an empty list gives an
// empty text, which the callers test for beforehand so as not to print empty braces.
std::string AttributesText(const std::vector<standin::RegisteredAttribute>& attributes) {
    std::string text;
    for (const standin::RegisteredAttribute& attribute : attributes) {
        text += (text.empty() ? "" : ", ") + attribute.name + "=\"" + attribute.value + "\"";
    }
    return text;
}

// `what` is the singular noun; an "s" is added for every count but one, so an empty list still
// prints its heading, "0 methods:". `ofFolderItemExtension` must come from the caller, because a
// method of a class extension does not name the extended class in its declaration.
void WriteMethods(const std::vector<standin::RegisteredMethod>& methods, const char* what,
                  bool ofFolderItemExtension, std::ostream& out) {
    out << "  " << methods.size() << ' ' << what << (methods.size() == 1 ? "" : "s") << ":\n";
    for (const standin::RegisteredMethod& method : methods) {
        out << "    " << Padded(Hex(method.flags)) << method.declaration;
        out << "  [" << RolesText(MemberRoles(method, ofFolderItemExtension)) << "]";
        if (!method.attributes.empty()) out << "  {" << AttributesText(method.attributes) << "}";
        out << '\n';
    }
}

// Unlike WriteMethods, an empty list leaves no trace in the output, not even a heading.
void WriteProperties(const std::vector<standin::RegisteredProperty>& properties, std::ostream& out) {
    if (properties.empty()) return;
    out << "  " << properties.size() << " propert" << (properties.size() == 1 ? "y" : "ies") << ":\n";
    for (const standin::RegisteredProperty& property : properties) {
        out << "    " << Padded(Hex(property.flags)) << property.name << " as " << property.type;
        if (!property.attributes.empty()) out << "  {" << AttributesText(property.attributes) << "}";
        out << '\n';
    }
}

// An array of name and value pairs, not one object keyed by name, so that the order of
// registration shows and a name that occurs twice keeps both values.
JsonValue AttributesJson(const std::vector<standin::RegisteredAttribute>& attributes) {
    JsonValue list = JsonValue::EmptyArray();
    for (const standin::RegisteredAttribute& attribute : attributes) {
        JsonValue entry = JsonValue::EmptyObject();
        entry.Add("name", attribute.name);
        entry.Add("value", attribute.value);
        list.Append(std::move(entry));
    }
    return list;
}

// The JSON twin of WriteMethods, with the roles from the same MemberRoles call, so both forms
// agree on what an entry is. "attributes" is there for each method, as an empty array where the
// text form leaves the braces out.
JsonValue MethodsJson(const std::vector<standin::RegisteredMethod>& methods, bool ofFolderItemExtension) {
    JsonValue list = JsonValue::EmptyArray();
    for (const standin::RegisteredMethod& method : methods) {
        JsonValue entry = JsonValue::EmptyObject();
        entry.Add("declaration", method.declaration);
        entry.Add("flags", method.flags);
        JsonValue roles = JsonValue::EmptyArray();
        for (const std::string& role : MemberRoles(method, ofFolderItemExtension)) roles.Append(role);
        entry.Add("roles", std::move(roles));
        entry.Add("attributes", AttributesJson(method.attributes));
        list.Append(std::move(entry));
    }
    return list;
}

// Tells more than the text form: whether a getter and a setter are there. They go out as booleans,
// since the function pointers mean nothing outside this process.
JsonValue PropertiesJson(const std::vector<standin::RegisteredProperty>& properties) {
    JsonValue list = JsonValue::EmptyArray();
    for (const standin::RegisteredProperty& property : properties) {
        JsonValue entry = JsonValue::EmptyObject();
        entry.Add("name", property.name);
        entry.Add("type", property.type);
        entry.Add("flags", property.flags);
        entry.Add("getter", property.getter != nullptr);
        entry.Add("setter", property.setter != nullptr);
        entry.Add("attributes", AttributesJson(property.attributes));
        list.Append(std::move(entry));
    }
    return list;
}

// A class extension of FolderItem (a module's name is its own, never a class's).
template <typename Container>
bool ExtendsFolderItem(const Container& container) {
    // Letter case is ignored, as in FolderItemDateMembers, so the roles shown here fit the date
    // members the session finds.
    return EqualsIgnoringCase(container.name, "FolderItem");
}

// A class extension and a module are shown alike: name, flags, version, layout, methods and properties.
template <typename Container>
JsonValue ContainerJson(const Container& container) {
    JsonValue entry = JsonValue::EmptyObject();
    entry.Add("name", container.name);
    entry.Add("flags", container.flags);
    entry.Add("version", container.version);
    entry.Add("layout", LayoutName(container.layout));
    // Whether the container extends FolderItem is settled once here and handed down, since
    // MemberRoles sees single methods and not the class they belong to.
    entry.Add("methods", MethodsJson(container.methods, ExtendsFolderItem(container)));
    entry.Add("properties", PropertiesJson(container.properties));
    return entry;
}

// Takes the classes as well as the modules; with none registered the result is an empty array, so
// the key stays in the document.
template <typename Container>
JsonValue ContainersJson(const std::vector<Container>& containers) {
    JsonValue list = JsonValue::EmptyArray();
    for (const Container& container : containers) list.Append(ContainerJson(container));
    return list;
}

// Starts with a line break, so a blank line parts each container from what was printed before it.
// Any type with the name, flags, version, layout, methods and properties used here will do.
template <typename Container>
void WriteContainer(const char* kind, const Container& container, std::ostream& out) {
    out << '\n'
        << kind << ' ' << container.name << "  (flags " << Hex(container.flags) << ", version "
        << container.version << ", " << LayoutName(container.layout) << " layout)\n";
    WriteMethods(container.methods, "method", ExtendsFolderItem(container), out);
    WriteProperties(container.properties, out);
}

// Where the Debugging property came with: the names of the classes and modules that carry it.
std::vector<std::string> DebuggingCarriers(const standin::RegisteredMembers& registered) {
    std::vector<std::string> carriers;
    // A generic lambda, because classes() and modules() yield different element types. Classes are
    // asked first, so their names lead the list.
    auto addCarriers = [&carriers](const auto& containers) {
        for (const auto& container : containers) {
            for (const standin::RegisteredProperty& property : container.properties) {
                // The name must match in letter case too. One name is added per matching property,
                // without a search for duplicates.
                if (property.name == "Debugging") carriers.push_back(container.name);
            }
        }
    };
    addCarriers(registered.classes());
    addCarriers(registered.modules());
    return carriers;
}

}  // namespace

// Writes either one JSON document or the text report, never both: the JSON branch returns before
// the text begins. A value added to one form has to be added to the other by hand.
void RunMembers(PluginSession& session, bool json, std::ostream& out) {
    const standin::RegisteredMembers& registered = session.registered();
    const std::optional<std::int32_t> level = session.host().announcedApiLevel();
    const std::vector<std::string> carriers = DebuggingCarriers(registered);
    // Null when the plugin registered no such property; both forms test it before they read the
    // type, flags or attributes.
    const standin::RegisteredProperty* debugging = registered.findProperty("Debugging");

    if (json) {
        JsonValue document = JsonValue::EmptyObject();
        document.Add("library", session.libraryPath());
        // Both arms are spelled as JsonValue because the conditional operator needs a common type
        // for them.
        document.Add("hostVersion", session.hostVersion() ? JsonValue(HostVersionText(*session.hostVersion()))
                                                          : JsonValue());
        document.Add("apiLevel", level ? JsonValue(*level) : JsonValue());
        document.Add("path", PathName(registered));
        document.Add("classExtensions", ContainersJson(registered.classes()));
        // A global method belongs to no class extension, hence false. MemberRoles still recognises
        // one whose first parameter extends FolderItem by its declaration.
        document.Add("globalMethods", MethodsJson(registered.globalMethods(), false));
        document.Add("modules", ContainersJson(registered.modules()));
        JsonValue debuggingEntry = JsonValue::EmptyObject();
        // "registered" and "with" are written in either case, while "type", "flags" and
        // "attributes" follow only when the property exists, so a reader of the JSON should look
        // at "registered" first.
        debuggingEntry.Add("registered", debugging != nullptr);
        JsonValue carrierList = JsonValue::EmptyArray();
        for (const std::string& carrier : carriers) carrierList.Append(carrier);
        debuggingEntry.Add("with", std::move(carrierList));
        if (debugging) {
            debuggingEntry.Add("type", debugging->type);
            debuggingEntry.Add("flags", debugging->flags);
            debuggingEntry.Add("attributes", AttributesJson(debugging->attributes));
        }
        document.Add("debugging", std::move(debuggingEntry));
        JsonValue problems = JsonValue::EmptyArray();
        // The key is written even without problems, with an empty array; the text form drops its
        // whole section then.
        for (const std::string& problem : registered.problems()) problems.Append(problem);
        document.Add("problems", std::move(problems));
        out << document.Text();
        return;
    }

    // The conditional needs its parentheses, since << binds tighter than ?:, and "none" is made a
    // std::string to match the type of std::to_string.
    out << "Host version " << VersionText(session.hostVersion())
        << "; API level announced: " << (level ? std::to_string(*level) : std::string("none")) << '\n';
    out << "Registration: " << PathName(registered) << '\n';
    for (const standin::RegisteredClass& extension : registered.classes())
        WriteContainer("Class extension", extension, out);
    // Tested here because WriteMethods would print "0 methods:" under the heading for an empty
    // list.
    if (!registered.globalMethods().empty()) {
        out << "\nGlobal methods\n";
        WriteMethods(registered.globalMethods(), "method", false, out);
    }
    for (const standin::RegisteredModule& module : registered.modules())
        WriteContainer("Module", module, out);
    out << "\nDebugging: ";
    if (!debugging) {
        out << "not registered with a host of this version\n";
    } else {
        out << debugging->type << ", flags " << Hex(debugging->flags);
        if (!debugging->attributes.empty()) out << ", " << AttributesText(debugging->attributes);
        out << "; registered with";
        for (const std::string& carrier : carriers) out << ' ' << carrier;
        out << '\n';
    }
    if (!registered.problems().empty()) {
        out << "\nWhat the host did not expect in the records:\n";
        for (const std::string& problem : registered.problems()) out << "  " << problem << '\n';
    }
}

}  // namespace filetime_tool
