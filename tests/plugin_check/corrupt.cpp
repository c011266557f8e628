// Makes the damaged ELF files of velk-plugin-check's bad-input cases from a
// good 64-bit one: corrupt MODE IN OUT, where MODE is
//   truncated         the first half of the file only
//   dwarf             every byte of .debug_info made 0xff
//   odd-names         each velk_XnameYescZdelWsurQQQ in the file
//                     (fixtures/odd_names.c) made velk_<newline>name<ESC>
//                     esc<0xff>del<DEL>sur and a UTF-16 surrogate encoded
//                     as UTF-8 (ED A0 80), a name the assembler cannot write
//   machine           the machine made EM_MIPS, one the checker names by
//                     its <elf.h> name
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool damage_dwarf(std::vector<char> &bytes) {
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (std::strcmp(bytes.data() + names.sh_offset + s.sh_name, ".debug_info") == 0) {
      std::memset(bytes.data() + s.sh_offset, 0xff, s.sh_size);
      return true;
    }
  }
  return false;
}

// Every occurrence, symbol tables and string tables alike; the names keep
// their length, so nothing else moves.
bool odd_names(std::vector<char> &bytes) {
  constexpr std::string_view kFrom = "velk_XnameYescZdelWsurQQQ";
  constexpr std::string_view kTo =
      "velk_\nname\x1b"
      "esc\xff"
      "del\x7f"
      "sur\xed\xa0\x80";
  static_assert(kFrom.size() == kTo.size());
  bool any = false;
  for (auto at = std::search(bytes.begin(), bytes.end(), kFrom.begin(), kFrom.end()); at != bytes.end();
       at = std::search(at, bytes.end(), kFrom.begin(), kFrom.end())) {
    at = std::copy(kTo.begin(), kTo.end(), at);
    any = true;
  }
  return any;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    static_cast<void>(std::fputs("usage: corrupt truncated|dwarf|odd-names|machine IN OUT\n", stderr));
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr) || bytes[EI_CLASS] != ELFCLASS64) {
    static_cast<void>(std::fputs("corrupt: IN is no 64-bit ELF file\n", stderr));
    return 1;
  }
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (mode == "truncated") {
    bytes.resize(bytes.size() / 2);
  } else if (mode == "odd-names") {
    if (!odd_names(bytes)) {
      static_cast<void>(std::fputs("corrupt: no velk_XnameYescZ to rename\n", stderr));
      return 1;
    }
  } else if (mode == "machine") {
    header.e_machine = EM_MIPS;
  } else if (mode != "dwarf" || !damage_dwarf(bytes)) {
    static_cast<void>(std::fputs("corrupt: unknown MODE, or no .debug_info to damage\n", stderr));
    return 1;
  }
  if (mode != "truncated" && mode != "dwarf" && mode != "odd-names") {
    std::memcpy(bytes.data(), &header, sizeof header);
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
