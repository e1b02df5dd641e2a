/*
 * Turns the raw records a plugin registered into C++ descriptions and calls the functions they
 * point to. The constructor goes through the host's registrations once; a RecordReader picks words
 * out of each record by index, and the layout, settled first, decides the record sizes and whether
 * attributes are read. Oddities go to one problem list while reading goes on. Later calls look a
 * member up by declaration or property name, check that it fits the kind of call, and only then
 * cast the stored pointer to a function type. The results keep addresses in the plugin's memory,
 * so the plugin must stay loaded while they are used.
 */
#include "RegisteredMembers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace standin {
namespace {

// Each field fills a whole pointer-sized word, even a 32-bit one: word 3 starts at byte 24 with
// 8-byte pointers and at byte 12 with 4-byte ones.
constexpr std::size_t kWord = sizeof(void*);
// A list longer than this is taken for a layout fault and not walked.
constexpr std::uint32_t kMaxListCount = 4096;

// Record sizes in words, used as the stride through an array. The current method and property
// records are two words longer than the old ones: an attribute count and its list, at words 4 and
// 5 of a method and 10 and 11 of a property.
constexpr std::size_t kMethodWords = 6;
constexpr std::size_t kOldMethodWords = 4;
constexpr std::size_t kPropertyWords = 12;
constexpr std::size_t kOldPropertyWords = 10;
constexpr std::size_t kAttributeWords = 2;

std::string Hex(std::uintptr_t value) {
    // Room for "0x", two digits per byte and the closing zero: 2 + 16 + 1 = 19 characters for an
    // 8-byte value.
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads records word by word and notes what a host would not expect.
class RecordReader {
  public:
    explicit RecordReader(std::vector<std::string>& problems) : problems_(problems) {}

    static std::uintptr_t word(const void* record, std::size_t n) {
        std::uintptr_t value;
        // Copying the bytes lets a record of any struct type be read without breaking the aliasing
        // rules, and asks nothing of its alignment.
        std::memcpy(&value, static_cast<const unsigned char*>(record) + n * kWord, kWord);
        return value;
    }
    static const void* address(const void* record, std::size_t n) {
        return reinterpret_cast<const void*>(word(record, n));
    }
    static void* entry(const void* record, std::size_t n) { return reinterpret_cast<void*>(word(record, n)); }

    // A count, flag word or version: a 32-bit value in the low half of its word.
    std::uint32_t value(const void* record, std::size_t n, const std::string& what) {
        const std::uintptr_t full = word(record, n);
        const auto low = static_cast<std::uint32_t>(full);
        // Stray upper bits are reported and then dropped: 0x100000002 is read as 2. Where words
        // are 32 bits wide the two values are always equal.
        if (full != low) problem(what + " has bits above its low 32: " + Hex(full));
        return low;
    }
    std::string text(const void* record, std::size_t n, const std::string& what) {
        const char* chars = static_cast<const char*>(address(record, n));
        // Building a std::string from a null pointer is undefined, so null is reported and read as
        // empty text. Otherwise the characters are copied up to the closing zero.
        if (!chars) {
            problem(what + " is null");
            return {};
        }
        return chars;
    }
    void expectZero(const void* record, std::size_t first, std::size_t last, const std::string& what) {
        // Both ends are included: first 6 and last 9 check four words, and equal ends check one.
        for (std::size_t n = first; n <= last; ++n) {
            if (word(record, n) != 0)
                problem(what + ": reserved word " + std::to_string(n) + " is " + Hex(word(record, n)));
        }
    }
    // The list a (list, count) pair describes, or null when it is not to be walked.
    const unsigned char* list(const void* record, std::size_t listWord, std::size_t countWord,
                              const std::string& what, std::uint32_t& count) {
        const auto* start = static_cast<const unsigned char*>(address(record, listWord));
        count = value(record, countWord, what + " count");
        // A zero count is a valid empty list whatever the list word holds, so this test comes
        // before the one for null. After a refusal further down, count still holds the number
        // read, which is why the callers' loops test the returned pointer as well as the index.
        if (count == 0) return nullptr;
        if (!start) {
            problem(what + ": count " + std::to_string(count) + " without a list");
            return nullptr;
        }
        // The count comes straight from the record, and a wrong one would lead the walk beyond the
        // array. 4096 is still accepted, 4097 is not.
        if (count > kMaxListCount) {
            problem(what + ": count " + std::to_string(count) + " is not believable");
            return nullptr;
        }
        return start;
    }

    std::vector<RegisteredAttribute> attributes(const void* record, std::size_t countWord,
                                                const std::string& what) {
        std::vector<RegisteredAttribute> result;
        std::uint32_t count = 0;
        // Here the list word follows the count word, the reverse of the method and property lists,
        // where the list comes first: a count at word 4 has its list at word 5.
        const unsigned char* start = list(record, countWord + 1, countWord, what + " attributes", count);
        for (std::uint32_t i = 0; start && i < count; ++i) {
            const void* attribute = start + i * kAttributeWords * kWord;
            const std::string where = what + " attribute " + std::to_string(i);
            result.push_back({text(attribute, 0, where + " name"), text(attribute, 1, where + " value")});
        }
        return result;
    }

    RegisteredMethod method(const void* record, RecordLayout layout, const std::string& what) {
        RegisteredMethod method;
        method.record = record;
        method.function = entry(record, 0);
        method.setter = entry(record, 1);
        // The declaration is read ahead of the flags and attributes so that problems found in them
        // can quote it. The call form is derived from the same text, and the calls further down
        // rely on it.
        method.declaration = text(record, 2, what + " declaration");
        method.form = CallFormOf(method.declaration);
        const std::string where = what + " \"" + method.declaration + "\"";
        method.flags = value(record, 3, where + " flags");
        // One of the two is enough. A module entry that assigns a value keeps its setter in the
        // function word and leaves the setter word null.
        if (!method.function && !method.setter) problem(where + " has neither function nor setter");
        // An old record ends with word 3. In an array of old records, words 4 and 5 already belong
        // to the next one and would be misread as a count and a list.
        if (layout == RecordLayout::Current) method.attributes = attributes(record, 4, where);
        return method;
    }
    std::vector<RegisteredMethod> methods(const void* record, std::size_t listWord, std::size_t countWord,
                                          RecordLayout layout, const std::string& what) {
        std::vector<RegisteredMethod> result;
        std::uint32_t count = 0;
        const unsigned char* start = list(record, listWord, countWord, what, count);
        // Records lie back to back, so the stride must match the layout: the second record starts
        // 6 words in for the current layout and 4 words in for the old one.
        const std::size_t stride = MethodRecordSize(layout);
        for (std::uint32_t i = 0; start && i < count; ++i)
            result.push_back(method(start + i * stride, layout, what + " " + std::to_string(i)));
        return result;
    }

    RegisteredProperty property(const void* record, RecordLayout layout, const std::string& what) {
        RegisteredProperty property;
        property.record = record;
        property.name = text(record, 1, what + " name");
        const std::string where = what + " \"" + property.name + "\"";
        property.type = text(record, 2, where + " type");
        property.flags = value(record, 3, where + " flags");
        property.getter = entry(record, 4);
        property.setter = entry(record, 5);
        expectZero(record, 0, 0, where);
        // Both layouts contain these words, since an old property record ends with word 9. Only
        // the attribute pair at words 10 and 11 depends on the layout.
        expectZero(record, 6, 9, where);
        if (layout == RecordLayout::Current) property.attributes = attributes(record, 10, where);
        return property;
    }
    std::vector<RegisteredProperty> properties(const void* record, std::size_t listWord,
                                               std::size_t countWord, RecordLayout layout,
                                               const std::string& what) {
        std::vector<RegisteredProperty> result;
        std::uint32_t count = 0;
        // An empty or refused list gives null and so an empty result; the reader has noted the
        // reason if there was one.
        const unsigned char* start = list(record, listWord, countWord, what, count);
        const std::size_t stride = PropertyRecordSize(layout);
        for (std::uint32_t i = 0; start && i < count; ++i)
            result.push_back(property(start + i * stride, layout, what + " " + std::to_string(i)));
        return result;
    }

    void problem(std::string text) { problems_.push_back(std::move(text)); }

  private:
    std::vector<std::string>& problems_;
};

// The layout of a record with a version word: the announced level decides, else the record's own word.
RecordLayout LayoutOf(RecordReader& reader, const void* record, std::optional<std::int32_t> announced,
                      const std::string& what, std::uint32_t& version) {
    version = reader.value(record, 0, what + " version");
    // The version is unsigned and the announced level signed. Comparing them as 64-bit values
    // keeps an announced -1 from matching a version word of 0xFFFFFFFF.
    if (announced && static_cast<std::int64_t>(version) != *announced)
        reader.problem(what + " has version " + std::to_string(version) + ", the announced API level is " +
                       std::to_string(*announced));
    const std::int64_t level = announced ? *announced : static_cast<std::int64_t>(version);
    // With 9 announced, a record whose own word says 10 is reported and still read in the old
    // layout. With nothing announced, the same record is read in the current one.
    return level >= 10 ? RecordLayout::Current : RecordLayout::Old;
}

// The layout must be known before any member list is walked, because it sets the stride. The class
// record itself is read at the same word positions in both layouts. Words 11 and 18 are passed
// over without a check.
RegisteredClass ReadClass(RecordReader& reader, const void* record, std::optional<std::int32_t> announced) {
    RegisteredClass result;
    result.record = record;
    result.layout = LayoutOf(reader, record, announced, "class extension", result.version);
    result.name = reader.text(record, 1, "class extension name");
    const std::string what = "class " + result.name;
    reader.expectZero(record, 2, 6, what);
    result.properties = reader.properties(record, 7, 8, result.layout, what + " property");
    // The raw address is kept even if the count is zero or the list is refused, so it can be
    // non-null while methods is empty.
    result.methodList = RecordReader::address(record, 9);
    result.methods = reader.methods(record, 9, 10, result.layout, what + " method");
    result.eventCount = reader.value(record, 12, what + " event count");
    reader.expectZero(record, 13, 17, what);
    result.constantCount = reader.value(record, 19, what + " constant count");
    result.flags = reader.value(record, 20, what + " flags");
    result.sharedProperties = reader.properties(record, 21, 22, result.layout, what + " shared property");
    result.sharedMethods = reader.methods(record, 23, 24, result.layout, what + " shared method");
    return result;
}

// Works like ReadClass, but the module record itself differs in length between the layouts. Words
// 4, 8 and 10 are passed over without a check.
RegisteredModule ReadModule(RecordReader& reader, const void* record, std::optional<std::int32_t> announced) {
    RegisteredModule result;
    result.record = record;
    result.layout = LayoutOf(reader, record, announced, "module", result.version);
    result.name = reader.text(record, 1, "module name");
    const std::string what = "module " + result.name;
    result.methodList = RecordReader::address(record, 2);
    result.methods = reader.methods(record, 2, 3, result.layout, what + " method");
    result.constantCount = reader.value(record, 5, what + " constant count");
    result.properties = reader.properties(record, 6, 7, result.layout, what + " property");
    result.structureCount = reader.value(record, 9, what + " structure count");
    result.enumCount = reader.value(record, 11, what + " enum count");
    // An old module record ends with word 11, so reading any of these words from it would run past
    // its end.
    if (result.layout == RecordLayout::Current) {
        reader.expectZero(record, 12, 23, what);
        result.flags = reader.value(record, 24, what + " flags");
        reader.expectZero(record, 25, 26, what);
    }
    return result;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is defined only for unsigned char values and EOF; a plain char may be
        // negative, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A text of nothing but spaces, or an empty one, has no first character to keep; substr with
    // npos as its start would throw. Only spaces are stripped, not tabs.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Never returns, so the callers use it as a guard: code after a Misfit runs only if the member
// fits the call.
[[noreturn]] void Misfit(std::string_view declaration, const char* why) {
    throw std::invalid_argument("\"" + std::string(declaration) + "\": " + why);
}

}  // namespace

std::size_t MethodRecordSize(RecordLayout layout) {
    return (layout == RecordLayout::Current ? kMethodWords : kOldMethodWords) * kWord;
}

std::size_t PropertyRecordSize(RecordLayout layout) {
    return (layout == RecordLayout::Current ? kPropertyWords : kOldPropertyWords) * kWord;
}

// Counts what the caller must pass besides self and the assigned value. "F(extends ref as
// FolderItem, UTC as boolean) as date" has two parameters; the first is skipped, so the form is
// one argument, no assignment, a return value. "F(extends ref as FolderItem, UTC as boolean,
// assigns d as date)" also has one argument, but assigns and returns nothing.
CallForm CallFormOf(std::string_view declaration) {
    const ParsedDeclaration parsed = ParseDeclaration(declaration);
    CallForm form;
    for (const std::string& parameter : parsed.parameters) {
        if (StartsWith(parameter, "extends ")) continue;
        if (StartsWith(parameter, "assigns ")) {
            form.assigns = true;
            continue;
        }
        ++form.arguments;
    }
    form.returnsValue = !parsed.returnType.empty();
    return form;
}

ParsedDeclaration ParseDeclaration(std::string_view declaration) {
    ParsedDeclaration parsed;
    // The name ends at the first parenthesis or space: "Count as integer" gives "Count" and leaves
    // " as integer". With neither present the whole text is the name, and rest is set to empty
    // because substr with npos as its start would throw.
    const std::size_t nameEnd = declaration.find_first_of("( ");
    parsed.name = std::string(declaration.substr(0, nameEnd));
    std::string_view rest =
        nameEnd == std::string_view::npos ? std::string_view{} : declaration.substr(nameEnd);
    if (!rest.empty() && rest.front() == '(') {
        // The list ends at the first closing parenthesis. If there is none, everything after the
        // opening one is parameters and no return type remains.
        const std::size_t close = rest.find(')');
        std::string_view list =
            rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view{} : rest.substr(close + 1);
        // Splits at each comma and trims the pieces, so "a as x, b as y" gives "a as x" and "b as
        // y". Empty parentheses give no parameter at all, which keeps the argument count at 0.
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            parsed.parameters.push_back(Trimmed(list.substr(0, comma)));
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
    }
    const std::string tail = Trimmed(rest);
    // The tail is trimmed already, so a lone "as " has shrunk to two characters and gives no type.
    // The keyword matches in any case, while the type keeps its spelling: " As Date" gives "Date".
    if (tail.size() > 3 && EqualsIgnoringCase(std::string_view(tail).substr(0, 3), "as "))
        parsed.returnType = Trimmed(std::string_view(tail).substr(3));
    return parsed;
}

RegisteredMembers::RegisteredMembers(const StandInHost& host) {
    // The reader writes through a reference to problems_, so its findings remain here after it is
    // gone.
    RecordReader reader(problems_);
    const std::optional<std::int32_t> announced = host.announcedApiLevel();
    for (const Registration& registration : host.registrations()) {
        if (!registration.record) continue;  // the host reported it already
        switch (registration.kind) {
            case RegistrationKind::ClassExtension:
                classes_.push_back(ReadClass(reader, registration.record, announced));
                break;
            case RegistrationKind::Method: {
                // A single method record has no version word of its own, since word 0 is its
                // function. Without an announced level the layout can only be assumed.
                const RecordLayout layout =
                    announced && *announced < 10 ? RecordLayout::Old : RecordLayout::Current;
                globalMethods_.push_back(reader.method(registration.record, layout, "global method"));
                break;
            }
            case RegistrationKind::Module:
                modules_.push_back(ReadModule(reader, registration.record, announced));
                break;
        }
    }
}

// The first match wins: the methods and then the shared methods of each class in turn, then global
// methods, then modules. The pointer leads into this object's vectors, which are filled in the
// constructor and not changed later, so it is good for as long as the object lives.
const RegisteredMethod* RegisteredMembers::findMethod(std::string_view declaration) const {
    auto in = [&](const std::vector<RegisteredMethod>& methods) -> const RegisteredMethod* {
        for (const RegisteredMethod& method : methods) {
            if (method.declaration == declaration) return &method;
        }
        return nullptr;
    };
    for (const RegisteredClass& registered : classes_) {
        if (auto* found = in(registered.methods)) return found;
        if (auto* found = in(registered.sharedMethods)) return found;
    }
    if (auto* found = in(globalMethods_)) return found;
    for (const RegisteredModule& module : modules_) {
        if (auto* found = in(module.methods)) return found;
    }
    return nullptr;
}

// Searches in the same order as findMethod, without the global methods. The name must match
// exactly, including case. If two classes share a property name, the one registered first is
// found.
const RegisteredProperty* RegisteredMembers::findProperty(std::string_view name) const {
    auto in = [&](const std::vector<RegisteredProperty>& properties) -> const RegisteredProperty* {
        for (const RegisteredProperty& property : properties) {
            if (property.name == name) return &property;
        }
        return nullptr;
    };
    for (const RegisteredClass& registered : classes_) {
        if (auto* found = in(registered.properties)) return found;
        if (auto* found = in(registered.sharedProperties)) return found;
    }
    for (const RegisteredModule& module : modules_) {
        if (auto* found = in(module.properties)) return found;
    }
    return nullptr;
}

const RegisteredMethod& RegisteredMembers::method(std::string_view declaration) const {
    const RegisteredMethod* found = findMethod(declaration);
    if (!found)
        throw std::out_of_range("no registered member is declared \"" + std::string(declaration) + "\"");
    return *found;
}

// Guards the casts in getBoolean and setBoolean, which assume one-byte accessors. The type text
// may be in any case, so "boolean" passes as well; any other type is refused before a pointer is
// touched.
const RegisteredProperty& RegisteredMembers::booleanProperty(std::string_view name) const {
    const RegisteredProperty* found = findProperty(name);
    if (!found) throw std::out_of_range("no registered property is named \"" + std::string(name) + "\"");
    if (!EqualsIgnoringCase(found->type, "Boolean"))
        throw std::invalid_argument("property \"" + std::string(name) + "\" is of type " + found->type);
    return *found;
}

HostObject RegisteredMembers::callGetter(std::string_view declaration, HostObject self,
                                         std::uint32_t utc) const {
    return callGetter(method(declaration), self, utc);
}

HostObject RegisteredMembers::callGetter(const RegisteredMethod& found, HostObject self,
                                         std::uint32_t utc) const {
    const std::string_view declaration = found.declaration;
    const CallForm& form = found.form;
    // The stored pointer carries no type, so this test on the declaration is all that stands
    // before the cast; a call through the wrong function type is undefined. One declared argument
    // makes two C++ parameters, since self is not counted.
    if (form.assigns || !form.returnsValue || form.arguments != 1)
        Misfit(declaration, "is not a getter with one argument");
    if (!found.function) Misfit(declaration, "has no function");
    return reinterpret_cast<HostObject (*)(HostObject, std::uint32_t)>(found.function)(self, utc);
}

HostObject RegisteredMembers::callGetter(std::string_view declaration, HostObject self) const {
    return callGetter(method(declaration), self);
}

HostObject RegisteredMembers::callGetter(const RegisteredMethod& found, HostObject self) const {
    const std::string_view declaration = found.declaration;
    const CallForm& form = found.form;
    // With no declared argument, self is the only parameter. A declaration with a UTC parameter
    // counts 1 and is refused here.
    if (form.assigns || !form.returnsValue || form.arguments != 0)
        Misfit(declaration, "is not a getter without arguments");
    if (!found.function) Misfit(declaration, "has no function");
    return reinterpret_cast<HostObject (*)(HostObject)>(found.function)(self);
}

void RegisteredMembers::callSetter(std::string_view declaration, HostObject self, std::uint32_t utc,
                                   HostObject value) const {
    callSetter(method(declaration), self, utc, value);
}

void RegisteredMembers::callSetter(const RegisteredMethod& found, HostObject self, std::uint32_t utc,
                                   HostObject value) const {
    const std::string_view declaration = found.declaration;
    const CallForm& form = found.form;
    void* setter = nullptr;
    // A setter is found in one of two places. A form that assigns has it in the function word and
    // must leave the setter word null. Otherwise the declaration is the getter's, its return type
    // stands for the type of the value, and the setter word is used.
    if (form.assigns) {
        // A module entry of the setter form: its function takes the assigned value last.
        if (form.returnsValue || found.setter) Misfit(declaration, "mixes the setter form with a getter");
        setter = found.function;
    } else {
        if (!form.returnsValue) Misfit(declaration, "declares no type to assign");
        setter = found.setter;
    }
    // The assigned value is not part of the count, so both forms arrive here with 1, the utc
    // argument. A setter without it does not fit the cast below.
    if (form.arguments != 1) Misfit(declaration, "does not take one argument besides the value");
    if (!setter) Misfit(declaration, "has no setter");
    reinterpret_cast<void (*)(HostObject, std::uint32_t, HostObject)>(setter)(self, utc, value);
}

std::int32_t RegisteredMembers::callFunction(std::string_view declaration, HostObject first,
                                             HostObject second) const {
    const RegisteredMethod& found = method(declaration);
    const CallForm& form = found.form;
    // Both objects are declared parameters here, so two arguments make two C++ parameters. A
    // member that extends an object and takes one more argument counts only 1 and is refused.
    if (form.assigns || !form.returnsValue || form.arguments != 2)
        Misfit(declaration, "is not a function of two arguments");
    if (!found.function) Misfit(declaration, "has no function");
    return reinterpret_cast<std::int32_t (*)(HostObject, HostObject)>(found.function)(first, second);
}

std::uint8_t RegisteredMembers::getBoolean(std::string_view property) const {
    const RegisteredProperty& found = booleanProperty(property);
    if (!found.getter) Misfit(property, "has no getter");
    // The accessor is called without an object. Its byte is returned as it came, not reduced to 0
    // or 1.
    return reinterpret_cast<std::uint8_t (*)()>(found.getter)();
}

void RegisteredMembers::setBoolean(std::string_view property, std::uint8_t value) const {
    const RegisteredProperty& found = booleanProperty(property);
    if (!found.setter) Misfit(property, "has no setter");
    // The byte is passed on unchanged, so a value other than 0 or 1 reaches the plugin as it is.
    reinterpret_cast<void (*)(std::uint8_t)>(found.setter)(value);
}

}  // namespace standin
