// A small JSON document for --json output: values built in order, written with two-space indentation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace filetime_tool {

class JsonValue {
  public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;  // keys in the order added

    JsonValue() = default;  // null
    JsonValue(bool value) : value_(value) {}
    JsonValue(std::int64_t value) : value_(value) {}
    JsonValue(std::int32_t value) : value_(static_cast<std::int64_t>(value)) {}
    JsonValue(std::uint32_t value) : value_(static_cast<std::int64_t>(value)) {}
    JsonValue(double value) : value_(value) {}
    JsonValue(std::string value) : value_(std::move(value)) {}
    JsonValue(const char* value) : value_(std::string(value)) {}
    JsonValue(Array value) : value_(std::move(value)) {}
    JsonValue(Object value) : value_(std::move(value)) {}

    static JsonValue EmptyObject() { return JsonValue(Object{}); }
    static JsonValue EmptyArray() { return JsonValue(Array{}); }

    // Add appends a member to an object, Append an element to an array; each returns the value added.
    JsonValue& Add(std::string key, JsonValue value);
    JsonValue& Append(JsonValue value);

    std::string Text() const;  // the document, ending in a newline

  private:
    void Write(std::string& out, int depth) const;
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> value_ = nullptr;
};

// A JSON string literal of UTF-8 text (the caller makes sure the text is UTF-8).
std::string JsonQuoted(std::string_view utf8);

}  // namespace filetime_tool
