// Case records print as their names in test reports: GoogleTest shows a failing test's parameter through
// operator<<, which it looks up in the namespace of the record, so a test file brings this one into the
// namespace where its case records live:
//
//   namespace {
//   using case_names::operator<<;
//   struct ViewCase { const char* name; ... };   // printed as its name
#pragma once

#include <ostream>

namespace case_names {

// Any record with a `name` member.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
    return out << c.name;
}

}  // namespace case_names
