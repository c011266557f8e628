// Where a file's DWARF is, as the debuggers look for it: in the file, or in
// a separate file named by its build ID under the debug folder's
// .build-id/ (/usr/lib/debug by default, gdb's debug-file-directory), or
// by its .gnu_debuglink beside it, in .debug/ beside it, or under the
// debug folder. Files are mapped read-only (ELF_C_READ_MMAP): a
// writable private mapping of a huge file can be refused by the kernel's
// overcommit accounting, and libelf would then try to read it all.
#include "dwarf_file.h"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <elfutils/libdwelf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <cstdint>
#include <optional>
#include <string_view>

#include "regular_file.h"

namespace check {

namespace {

bool has_debug_info(Elf *elf) {
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) {
    return false;
  }
  for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    const char *name =
        gelf_getshdr(section, &header) != nullptr ? elf_strptr(elf, names, header.sh_name) : nullptr;
    if (name != nullptr && std::string_view(name).rfind(".debug_info", 0) == 0) {
      return true;
    }
  }
  return false;
}

// A file there that may be read: a regular one. Anything else there is
// told (unread) and never opened for reading, which might block.
bool exists(const std::string &path, std::string &unread) {
  std::string why;
  if (is_regular(path, why)) {
    return ::access(path.c_str(), R_OK) == 0;
  }
  if (why != "not found" && unread.empty()) {
    unread = path + " is " + why + ", which the checker does not read";
  }
  return false;
}

// What the debug sections inflate to, from their headers, without
// inflating any: SHF_COMPRESSED's header, or .zdebug's "ZLIB" and a
// big-endian size.
unsigned long long inflated_size(Elf *elf) {
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) {
    return 0;
  }
  unsigned long long total = 0;
  for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    const char *name =
        gelf_getshdr(section, &header) != nullptr ? elf_strptr(elf, names, header.sh_name) : nullptr;
    if (name == nullptr) {
      continue;
    }
    const std::string_view n(name);
    if ((header.sh_flags & SHF_COMPRESSED) != 0 && n.starts_with(".debug")) {
      GElf_Chdr chdr;
      if (gelf_getchdr(section, &chdr) != nullptr) {
        total += chdr.ch_size;
      }
    } else if (n.starts_with(".zdebug")) {
      Elf_Data *const raw = elf_rawdata(section, nullptr);
      constexpr std::size_t kHeader = 12;
      if (raw != nullptr && raw->d_size >= kHeader && std::string_view(static_cast<const char *>(raw->d_buf), 4) == "ZLIB") {
        const auto *bytes = static_cast<const unsigned char *>(raw->d_buf);
        unsigned long long size = 0;
        for (std::size_t i = 4; i < kHeader; ++i) {
          size = size << 8U | bytes[i];
        }
        total += size;
      }
    }
  }
  return total;
}

// The CRC-32 of .gnu_debuglink (zlib's, polynomial 0xedb88320, reflected).
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1U) != 0 ? 0xedb88320U ^ (c >> 1U) : c >> 1U;
    }
    table[n] = c;
  }
  return table;
}();

// The file's CRC, or nothing when it cannot be read to its end.
std::optional<std::uint32_t> file_crc(const std::string &path) {
  std::string why;
  const int fd = open_regular(path, why);
  if (fd < 0) {
    return std::nullopt;
  }
  std::uint32_t crc = 0xffffffffU;
  std::array<unsigned char, 65536> chunk{};
  ssize_t n = 0;
  while ((n = ::read(fd, chunk.data(), chunk.size())) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) {
      crc = kCrcTable[(crc ^ chunk[static_cast<std::size_t>(i)]) & 0xffU] ^ (crc >> 8U);
    }
  }
  ::close(fd);
  return n == 0 ? std::optional<std::uint32_t>(crc ^ 0xffffffffU) : std::nullopt;
}

std::string separate_file(Elf *elf, const std::string &path, const std::string &debug_dir,
                          std::vector<std::string> &stale, std::string &unread) {
  const void *id = nullptr;
  const ssize_t length = dwelf_elf_gnu_build_id(elf, &id);
  if (length > 1) {
    constexpr const char *kHex = "0123456789abcdef";
    const auto *bytes = static_cast<const unsigned char *>(id);
    std::string name = debug_dir + "/.build-id/";
    for (ssize_t i = 0; i < length; ++i) {
      name += kHex[bytes[i] >> 4U];
      name += kHex[bytes[i] & 0xfU];
      if (i == 0) {
        name += '/';
      }
    }
    name += ".debug";
    if (exists(name, unread)) {
      return name;
    }
  }
  GElf_Word crc = 0;
  const char *link = dwelf_elf_gnu_debuglink(elf, &crc);
  if (link == nullptr) {
    return "";
  }
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::array<std::string, 3> candidates = {dir + "/" + link, dir + "/.debug/" + link,
                                                 debug_dir + dir + "/" + link};
  for (const std::string &candidate : candidates) {
    if (candidate == path || !exists(candidate, unread)) {
      continue;
    }
    if (file_crc(candidate) == crc) {
      return candidate;
    }
    stale.push_back(candidate);  // and on to the next place, as gdb goes
  }
  return "";
}

// The debug sections the signature check reads: the units, their
// abbreviations, strings and addresses, and what finds a unit by address.
// libdw inflates every compressed debug section it knows when it begins,
// those it is never asked for too (a Go plugin's line tables, frames and
// locations are most of its DWARF).
bool read_by_the_check(std::string_view name) {
  constexpr std::string_view kRead[] = {".debug_info",     ".debug_abbrev",      ".debug_str",
                                        ".debug_line_str", ".debug_str_offsets", ".debug_addr",
                                        ".debug_aranges",  ".debug_ranges",      ".debug_rnglists",
                                        ".debug_types",    ".debug_cu_index",    ".debug_tu_index"};
  return std::any_of(std::begin(kRead), std::end(kRead), [&](std::string_view r) {
    return name == r || name == std::string(".z") + std::string(r.substr(2));
  });
}

bool compressed(const GElf_Shdr &header, std::string_view name) {
  return (header.sh_flags & SHF_COMPRESSED) != 0 || name.starts_with(".zdebug");
}

// The file opened again, read rather than mapped, with the compressed
// debug sections the check does not read nameless, which libdw then
// skips. In memory only: nothing is written. Where none is compressed,
// or the file cannot be so read, it stays as it was.
void skip_unread_sections(DwarfFile &file) {
  // Read, not mapped, the sections libdw takes are copied into memory:
  // only where they are of a bounded size.
  const auto unread_compressed = [](Elf *elf, bool rename) {
    std::size_t names = 0;
    bool any = false;
    unsigned long long taken = 0;
    if (elf_getshdrstrndx(elf, &names) != 0) {
      return false;
    }
    for (Elf_Scn *section = elf_nextscn(elf, nullptr); section != nullptr; section = elf_nextscn(elf, section)) {
      GElf_Shdr header;
      const char *name = gelf_getshdr(section, &header) != nullptr ? elf_strptr(elf, names, header.sh_name) : nullptr;
      if (name == nullptr ||
          !(std::string_view(name).starts_with(".debug") || std::string_view(name).starts_with(".zdebug"))) {
        continue;
      }
      if (read_by_the_check(name)) {
        taken += header.sh_size;
        if (taken > kMaxInflatedBytes) {
          return false;
        }
        continue;
      }
      if (!compressed(header, name)) {
        continue;
      }
      any = true;
      if (rename) {
        header.sh_name = 0;
        if (gelf_update_shdr(section, &header) == 0) {
          return false;
        }
      }
    }
    return any;
  };
  if (!unread_compressed(file.elf, false)) {
    return;
  }
  Elf *const read = elf_begin(file.fd, ELF_C_READ, nullptr);
  if (read == nullptr) {
    return;
  }
  if (!unread_compressed(read, true)) {
    elf_end(read);
    return;
  }
  elf_end(file.elf);
  file.elf = read;
}

DwarfFile open_elf(const std::string &path) {
  DwarfFile file;
  std::string why;
  file.fd = open_regular(path, why);
  if (file.fd >= 0) {
    elf_version(EV_CURRENT);
    file.elf = elf_begin(file.fd, ELF_C_READ_MMAP, nullptr);
  }
  return file;
}

}  // namespace

DwarfFile open_dwarf(const std::string &path, const std::string &debug_dir) {
  DwarfFile file = open_elf(path);
  if (file.elf == nullptr) {
    file.corrupt = file.fd < 0 ? "it cannot be opened" : elf_errmsg(-1);
    return file;
  }
  if (!has_debug_info(file.elf)) {
    std::vector<std::string> stale;
    std::string unread;
    const std::string separate = separate_file(file.elf, path, debug_dir, stale, unread);
    close_dwarf(file);
    if (!separate.empty()) {
      file = open_elf(separate);
      if (file.elf == nullptr || !has_debug_info(file.elf)) {
        close_dwarf(file);
        file.corrupt = separate + " holds no DWARF";
      }
    }
    file.stale = std::move(stale);
    file.unread = std::move(unread);
    if (file.elf == nullptr) {
      return file;  // no DWARF anywhere, or none readable
    }
  }
  if (const unsigned long long size = inflated_size(file.elf); size > kMaxInflatedBytes) {
    file.unread = "its compressed debug sections would inflate to " + std::to_string(size >> 20U) +
                  " MiB, more than the checker inflates (" + std::to_string(kMaxInflatedBytes >> 20U) + " MiB)";
    return file;
  }
  skip_unread_sections(file);
  file.dwarf = dwarf_begin_elf(file.elf, DWARF_C_READ, nullptr);
  if (file.dwarf == nullptr) {
    file.corrupt = dwarf_errmsg(-1);
  }
  return file;
}

void close_dwarf(DwarfFile &file) {
  if (file.dwarf != nullptr) {
    dwarf_end(file.dwarf);
  }
  if (file.elf != nullptr) {
    elf_end(file.elf);
  }
  if (file.fd >= 0) {
    ::close(file.fd);
  }
  file = DwarfFile{};
}

}  // namespace check
