// Case records with a `name` print as their names in test reports, and the tests made of them are named
// after them. GoogleTest shows a failing test's parameter through operator<<, which it looks up in the
// namespace of the record, so a test file brings this one into the namespace where its case records live:
//
//   namespace {
//   using case_names::operator<<;
//   struct ViewCase { const char* name; ... };   // printed as its name
//   INSTANTIATE_TEST_SUITE_P(Roads, ViewTest, ::testing::ValuesIn(kViewCases), case_names::ByName());
//
// A case described in words is named by Identifier: [](const auto& c) { return Identifier(c.param.name); }
#pragma once

#include <cctype>
#include <ostream>
#include <string>

namespace case_names {

// Any record with a `name` member.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
    return out << c.name;
}

// The name of each test of a parameterized suite: its case's name.
struct ByName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};

// The text as a test's name: each character that is not a letter or a digit, which GoogleTest does not take
// in a name, an underscore.
inline std::string Identifier(std::string text) {
    for (char& ch : text) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return text;
}

}  // namespace case_names
