// C++ names, for findings that show a symbol as its author wrote it.
#pragma once

#include <string>
#include <string_view>

namespace check {

// What a mangled symbol stands for: the function's name without scopes or
// parameters ("Add" for _Z3Addll and _ZN4Calc3AddEll), with its scopes
// ("Calc::Add"), and the whole demangled text; all empty for a name that
// is not a C++ function's.
struct Demangled {
  std::string base;
  std::string qualified;
  std::string text;
};

Demangled demangle(const std::string &symbol);

// Any C++ symbol's demangled text, data's and type information's too
// ("typeinfo for char" for _ZTIc); empty for a name that is none.
std::string demangled_text(const std::string &symbol);

// The last plain identifier of a mangled name's leading (nested) name,
// read without demangling: "Add" for _Z3Addll and _ZN4Calc3AddEll; empty
// where the name is not of that simple form (operators, constructors,
// templates). Cheap enough to run over every symbol of a large library, so
// that only the few names it lets through are demangled.
std::string_view mangled_base(std::string_view symbol);

}  // namespace check
