// Writes the large sources of the checker's bench cases, quicker than a
// CMake loop can: make_source exports|types COUNT OUT.
//   exports  an assembler file of COUNT exported functions that only
//            return: the exports beyond the four of a plugin that exports
//            too much, with none of a compiler's cost in making them
//   types    a C file of COUNT struct types of eight members, all used by
//            one variable: a compilation unit whose DWARF is large and
//            has nothing to do with the four entry points
#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char **argv) {
  if (argc != 4) {
    static_cast<void>(std::fputs("usage: make_source exports|types COUNT OUT\n", stderr));
    return 2;
  }
  const std::string_view mode = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  std::FILE *out = std::fopen(argv[3], "w");
  if (out == nullptr || count <= 0 || (mode != "exports" && mode != "types")) {
    static_cast<void>(std::fputs("make_source: bad mode, count or output file\n", stderr));
    return 1;
  }
  if (mode == "exports") {
    static_cast<void>(std::fprintf(out, ".text\n"));
    for (long i = 0; i < count; ++i) {
      static_cast<void>(std::fprintf(out,
                                     ".globl velk_bench_export_%ld\n.type velk_bench_export_%ld, @function\n"
                                     "velk_bench_export_%ld:\n ret\n",
                                     i, i, i));
    }
    static_cast<void>(std::fprintf(out, ".section .note.GNU-stack,\"\",@progbits\n"));
  } else {
    for (long i = 0; i < count; ++i) {
      static_cast<void>(std::fprintf(out, "struct velk_bench_t%ld {", i));
      for (const char *member :
           {"long a", "int b", "char c", "short d", "double e", "float f", "void *g", "unsigned h"}) {
        static_cast<void>(std::fprintf(out, " %s%ld;", member, i));
      }
      static_cast<void>(std::fprintf(out, " };\n"));
    }
    static_cast<void>(std::fprintf(out, "__attribute__((used)) static struct {\n"));
    for (long i = 0; i < count; ++i) {
      static_cast<void>(std::fprintf(out, "  struct velk_bench_t%ld m%ld;\n", i, i));
    }
    static_cast<void>(std::fprintf(out, "} velk_bench_all;\n"));
  }
  // A failed write shows in the stream, and so at the close.
  return std::fclose(out) == 0 ? 0 : 1;
}
