// Rewriting of a class extension's declarations into the extension-method form of a generated module:
//   "ModificationDateXKZ(UTC as boolean = false) as date"
//   getter: "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false) as date"
//   setter: "ModificationDateXKZ(extends ref as FolderItem, UTC as boolean = false, assigns value as date)"
// A rewritten text is composed in a 1000-byte buffer; one that does not fit makes the rewrite fail rather
// than yield a cut declaration.
#pragma once

#include <cstddef>

inline constexpr std::size_t kDeclarationCapacity = 1000;

// The declaration with the class as its first parameter "extends ref as <class>": a new heap text owned by
// the caller, or null.
char* AddExtendsClause(const char* declaration, const char* className);

// The setter form of a text made by AddExtendsClause: the return type becomes a last parameter "assigns
// value". Always releases the text it is given; returns a new heap text, or null.
char* AddAssignsClause(char* text);
