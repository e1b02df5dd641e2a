/*
 * Fills a tree of JSON values and writes it out as indented text. Add and Append grow objects and
 * arrays in place; Text starts the recursive Write at depth 0, and Write passes keys and strings
 * through JsonQuoted. Members come out in the order they were added.
 */
#include "tools/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace filetime_tool {
namespace {

void Indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

// A null value does not become an object by itself: start from EmptyObject, or this throws. Keys
// are not compared, so adding one twice writes it twice. The returned reference holds only until
// the next Add, which may move the members.
JsonValue& JsonValue::Add(std::string key, JsonValue value) {
    auto* object = std::get_if<Object>(&value_);
    if (!object) throw std::logic_error("JsonValue::Add on a value that is not an object");
    object->emplace_back(std::move(key), std::move(value));
    return object->back().second;
}

// Needs a value made as an array, and its returned reference may likewise be invalidated by the
// next Append.
JsonValue& JsonValue::Append(JsonValue value) {
    auto* array = std::get_if<Array>(&value_);
    if (!array) throw std::logic_error("JsonValue::Append on a value that is not an array");
    array->push_back(std::move(value));
    return array->back();
}

// The final newline is added here and not in Write, which also runs for every nested value.
std::string JsonValue::Text() const {
    std::string out;
    Write(out, 0);
    out += '\n';
    return out;
}

// The caller has already indented the line on which the value starts, so depth serves only for the
// children, one level deeper, and the closing bracket.
void JsonValue::Write(std::string& out, int depth) const {
    if (std::holds_alternative<std::nullptr_t>(value_)) {
        out += "null";
    } else if (const bool* flag = std::get_if<bool>(&value_)) {
        out += *flag ? "true" : "false";
    } else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value_)) {
        out += std::to_string(*integer);
    } else if (const double* real = std::get_if<double>(&value_)) {
        if (!std::isfinite(*real)) {
            out += "null";  // JSON has no spelling for these
        } else {
            char text[40] = "";
            // The shortest text that reads back as the same double, so 2020.02 stays 2020.02.
            for (int digits = 1; digits <= 17; ++digits) {
                // 2020.02 takes six rounds: five digits give 2020, six give 2020.02, which reads
                // back equal. Seventeen digits are enough for any double, so the loop ends with a
                // match.
                std::snprintf(text, sizeof text, "%.*g", digits, *real);
                if (std::strtod(text, nullptr) == *real) break;
            }
            out += text;
        }
    } else if (const std::string* text = std::get_if<std::string>(&value_)) {
        out += JsonQuoted(*text);
    } else if (const Array* array = std::get_if<Array>(&value_)) {
        // Without this case an empty array would be spread over two lines.
        if (array->empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t at = 0; at < array->size(); ++at) {
            Indent(out, depth + 1);
            (*array)[at].Write(out, depth + 1);
            // The comma goes between elements only, as JSON allows none after the last.
            out += at + 1 < array->size() ? ",\n" : "\n";
        }
        Indent(out, depth);
        out += ']';
    } else if (const Object* object = std::get_if<Object>(&value_)) {
        if (object->empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t at = 0; at < object->size(); ++at) {
            Indent(out, depth + 1);
            out += JsonQuoted((*object)[at].first);
            out += ": ";
            (*object)[at].second.Write(out, depth + 1);
            out += at + 1 < object->size() ? ",\n" : "\n";
        }
        Indent(out, depth);
        out += '}';
    }
}

std::string JsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
        // control characters below.
        const auto unit = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unit);
                    out += escaped;
                } else {
                    // Bytes of multi-byte UTF-8 characters are copied unchanged, so text that is
                    // not UTF-8 stays so.
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace filetime_tool
