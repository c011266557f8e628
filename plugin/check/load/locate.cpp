// The checker's own file, found without /proc where there is none (a
// chroot, a build root, a container): the kernel's AT_EXECFN, the path the
// checker was started by; argv[0] when it holds a slash, or looked up along
// PATH as a shell does, where the kernel gives none.
// Only where none of them names a file is the configured install taken, so
// that an install moved elsewhere, or the build tree, uses its own helper.
#include "locate.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "check_paths.h"
#include "split.h"

namespace check {

namespace {

std::string from_proc() {
  std::array<char, PATH_MAX> self{};
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  return n > 0 ? std::string(self.data(), static_cast<std::size_t>(n)) : std::string();
}

// What a shell would have run for a bare name.
std::string from_path_variable(std::string_view name) {
  const char *const path = std::getenv("PATH");
  if (path == nullptr || name.empty()) {
    return {};
  }
  for (const std::string_view folder : split(path, ':')) {
    // An empty entry is the current folder, as for execvp.
    std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
    candidate.append("/").append(name);
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// The file itself, through any symbolic link to it: the helper is beside
// the file, not beside a link in another folder.
std::string resolved(const std::string &path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real != nullptr ? std::string(real.get()) : std::string();
}

std::string own_file(const char *argv0) {
  std::string self = from_proc();
  if (!self.empty()) {
    return self;
  }
  // getauxval gives every entry as an integer, AT_EXECFN's a pointer.
  const auto *execfn =
      reinterpret_cast<const char *>(::getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
  const std::string_view given = argv0 != nullptr ? argv0 : "";
  // The path execve was given: a bare name there is the current folder's
  // file, since execve searches no PATH.
  if (execfn != nullptr && *execfn != '\0') {
    self = resolved(execfn);
  }
  if (self.empty() && given.find('/') != std::string_view::npos) {
    self = resolved(std::string(given));
  }
  if (self.empty() && given.find('/') == std::string_view::npos) {
    self = resolved(from_path_variable(given));
  }
  return self;
}

}  // namespace

std::string find_helper(const char *argv0) {
  std::string self = own_file(argv0);
  if (self.empty()) {
    return kHelperInstalled;
  }
  self.erase(self.rfind('/') + 1);
  return self + kHelperFromChecker;
}

}  // namespace check
