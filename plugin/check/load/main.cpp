// velk-plugin-load: opens a plugin as velk-cli does, for velk-plugin-check.
//
// A program of its own, linked like velk-cli against the C library alone,
// so that the plugin's references resolve against what they would meet in
// velk-cli, not against the checker's libelf and C++ runtime; and a process
// of its own, so that the plugin's constructors, whatever they do, run
// outside the checker, under what limits an unprivileged process can set.
//
//   velk-plugin-load MS PATH   opens PATH and resolves the four
//   velk-plugin-load MS        opens the bare name libvelk.so, as velk-cli
//
// MS: how long the open may take, in milliseconds. The report, whose words
// report.h gives, comes on descriptor 3 and is written once, at the
// end. Before the plugin is opened the report moves to a descriptor far
// from the low numbers a plugin might write to or close by mistake, and
// every other descriptor but 0, 1 and 2 is closed.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "defaults.h"
#include "report.h"

namespace {

using check::report::escape_of;
using check::report::kEnd;
using check::report::kEntryPoints;
using check::report::kHandedDescriptor;
using check::report::kSeparator;
namespace words = check::report;
constexpr int kUsage = 2;
constexpr int kLostReport = 4;  // the plugin closed or replaced the report channel

// The limits the plugin runs under (defaults.h says why).
constexpr rlim_t kMemoryBytes = rlim_t{check::kLoadMemoryMebibytes} << 20U;
constexpr rlim_t kFileBytes = rlim_t{check::kLoadFileMebibytes} << 20U;

int report_fd = -1;
struct stat report_stat {};

// The report, written in one piece at the end, or by the alarm's handler.
char report[65536];
std::size_t report_size = 0;

void put(std::string_view piece) {
  const std::size_t room = sizeof report - report_size;
  const std::size_t n = piece.size() < room ? piece.size() : room;
  std::memcpy(report + report_size, piece.data(), n);
  report_size += n;
}

void put_separator() { put({&kSeparator, 1}); }
void put_end() { put({&kEnd, 1}); }

// A field: any bytes, at most 8 KiB of them, on the report's one line.
void put_field(const char *text) {
  constexpr std::size_t kMaxField = 8192;
  std::size_t length = 0;
  for (const char *p = text; p != nullptr && *p != '\0' && length < kMaxField; ++p, ++length) {
    const char letter = escape_of(*p);
    if (letter != 0) {
      const char escape[] = {'\\', letter};
      put({escape, sizeof escape});
    } else {
      put({p, 1});
    }
  }
}

void put_number(unsigned value) {
  char digits[12];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  put({digits + at, sizeof digits - at});
}

bool report_is_ours() {
  struct stat now {};
  return ::fstat(report_fd, &now) == 0 && now.st_dev == report_stat.st_dev &&
         now.st_ino == report_stat.st_ino;
}

// Async-signal-safe: the alarm's handler sends the report this way too.
int send() {
  if (!report_is_ours()) {
    static constexpr char kLost[] =
        "velk-plugin-load: the plugin closed or replaced the report's descriptor\n";
    if (::write(STDERR_FILENO, kLost, sizeof kLost - 1) < 0) {
      return kLostReport;  // nothing more can be said
    }
    return kLostReport;
  }
  for (std::size_t at = 0; at < report_size;) {
    const ssize_t n = ::write(report_fd, report + at, report_size - at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return kLostReport;
    }
    at += static_cast<std::size_t>(n);
  }
  return 0;
}

// The head of the loader's list of objects, the program's own, taken
// before the plugin is opened (dlinfo, of the C library: the loader's own
// _r_debug would make the helper need ld.so by name).
const link_map *loaded_objects = nullptr;

// The libvelk.so the loader took, while its constructor has not returned:
// the loader lists an object before it runs the object's constructors, and
// nothing changes the list while a constructor hangs.
void on_alarm(int /*signal*/) {
  report_size = 0;
  put(words::kHung);
  put_separator();
  constexpr std::string_view kName = "/" VELK_PLUGIN_FILE_NAME;
  const char *file = "";
  for (const link_map *map = loaded_objects; map != nullptr; map = map->l_next) {
    const std::string_view name = map->l_name != nullptr ? map->l_name : "";
    if (name.size() >= kName.size() && name.substr(name.size() - kName.size()) == kName) {
      file = map->l_name;
    }
  }
  put_field(file);
  put_end();
  ::_exit(send());
}

// A number far from the low ones: the top of the descriptor limit, less a
// random step, so that no plugin meets it by chance.
int far_descriptor() {
  rlimit files{};
  rlim_t top = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    top = files.rlim_cur;
  }
  top = top > 65536 ? 65536 : top;
  unsigned step = 0;
  if (::getrandom(&step, sizeof step, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof step)) {
    step = static_cast<unsigned>(::getpid());
  }
  const rlim_t span = top / 4;
  return static_cast<int>(top - 1 - (span > 0 ? step % span : 0));
}

// The report's descriptor moved far away, and all others but 0, 1 and 2
// closed: what the checker's parent left open is none of the plugin's.
bool take_report() {
  if (::fstat(kHandedDescriptor, &report_stat) != 0 || !S_ISFIFO(report_stat.st_mode)) {
    return false;
  }
  const int target = far_descriptor();
  report_fd = ::fcntl(kHandedDescriptor, F_DUPFD_CLOEXEC,
                      target > kHandedDescriptor ? target : kHandedDescriptor + 1);
  if (report_fd < 0) {
    report_fd = kHandedDescriptor;  // no higher number free: the one handed over
  } else {
    ::close(kHandedDescriptor);
  }
  const auto fd = static_cast<unsigned>(report_fd);
  if (::close_range(3, fd - 1, 0) != 0 || ::close_range(fd + 1, ~0U, 0) != 0) {
    for (int other = 3; other < 65536; ++other) {
      if (other != report_fd) {
        ::close(other);
      }
    }
  }
  return true;
}

// A sanitizer's runtime in this process (the sanitized build) maps far
// more address space than any memory limit would allow.
bool sanitizer_loaded() { return ::dlsym(RTLD_DEFAULT, "__sanitizer_set_report_path") != nullptr; }

// No capability left, none that a program it runs could gain (the
// bounding set emptied), so that a plugin checked by root has root's files
// but not root's power over other processes: it cannot trace the checker
// or open its descriptors. The load needs none.
void drop_capabilities() {
  for (int capability = 0; capability <= CAP_LAST_CAP; ++capability) {
    static_cast<void>(::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0));
  }
  static_cast<void>(::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0));
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> none{};
  static_cast<void>(::syscall(SYS_capset, &header, none.data()));
}

// What an unprivileged process can take from itself, each skipped where
// the system refuses it: no gain of privileges through exec, limits on CPU
// time, memory, file size and core dumps, and, where unprivileged user
// namespaces are allowed, a user namespace with a network and a PID
// namespace of its own: no network, and no process that outlives the
// load (its processes end with the namespace's first). True when the PID
// namespace was made.
bool confine(unsigned ms) {
  static_cast<void>(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0));
  const rlim_t seconds = (ms + 999) / 1000 + 1;  // the time limit and a second
  const rlimit cpu{seconds, seconds + 1};
  static_cast<void>(::setrlimit(RLIMIT_CPU, &cpu));
  const rlimit file{kFileBytes, kFileBytes};
  static_cast<void>(::setrlimit(RLIMIT_FSIZE, &file));
  const rlimit core{0, 0};
  static_cast<void>(::setrlimit(RLIMIT_CORE, &core));
  if (!sanitizer_loaded()) {
    const rlimit memory{kMemoryBytes, kMemoryBytes};
    static_cast<void>(::setrlimit(RLIMIT_AS, &memory));
  }
  // Root may have the namespaces without a user namespace of its own.
  const bool own_pids = ::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWPID) == 0 ||
                        ::unshare(CLONE_NEWNET | CLONE_NEWPID) == 0;
  if (!own_pids) {
    static_cast<void>(::unshare(CLONE_NEWUSER | CLONE_NEWNET));
  }
  drop_capabilities();
  return own_pids;
}

// The helper's end, as the load's process ended (its status or its
// signal), which the namespace's first process tells on told.
[[noreturn]] void end_as_the_load(pid_t first, int told) {
  int status = kUsage << 8;
  int first_status = 0;
  while (::waitpid(first, &first_status, 0) < 0 && errno == EINTR) {
  }
  ssize_t n = 0;
  while ((n = ::read(told, &status, sizeof status)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof status)) {
    status = kUsage << 8;
  }
  if (WIFSIGNALED(status)) {
    static_cast<void>(::signal(WTERMSIG(status), SIG_DFL));
    static_cast<void>(::raise(WTERMSIG(status)));
    ::_exit(128 + WTERMSIG(status));
  }
  ::_exit(WEXITSTATUS(status));
}
// The load in a process of the new PID namespace that is not its first:
// the first, which the kernel spares signals it sends itself, only waits.
// It ends when the load's process does, and every process of the
// namespace with it; the helper takes on how the load's process ended, its
// status or its signal, for the checker to read. Returns only in the
// load's process; false where no process could be started, and the load
// is made in the helper itself.
bool enter_own_pids() {
  std::array<int, 2> told{};
  if (::pipe2(told.data(), O_CLOEXEC) != 0) {
    return false;
  }
  const pid_t first = ::fork();
  if (first < 0) {
    return false;
  }
  if (first == 0) {
    // The namespace's first process: its end ends the rest.
    static_cast<void>(::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0));
    ::close(told[0]);
    const pid_t load = ::fork();
    if (load == 0) {
      ::close(told[1]);
      return true;
    }
    int status = 0;
    if (load > 0) {
      pid_t ended = 0;
      while ((ended = ::waitpid(-1, &status, 0)) != load && (ended > 0 || errno == EINTR)) {
      }
    } else {
      status = kUsage << 8;
    }
    // The helper reads a short write as a failed load.
    ::_exit(::write(told[1], &status, sizeof status) == static_cast<ssize_t>(sizeof status) ? 0 : kUsage);
  }
  ::close(told[1]);
  ::close(report_fd);  // the load's process writes the report
  end_as_the_load(first, told[0]);
}

// The open, under an alarm for the constructor that never returns.
void *open_timed(const char *name, unsigned ms) {
  link_map *head = nullptr;
  if (void *const self = ::dlopen(nullptr, RTLD_NOW);
      self != nullptr && ::dlinfo(self, RTLD_DI_LINKMAP, &head) == 0) {
    loaded_objects = head;
  }
  struct sigaction action {};
  action.sa_handler = on_alarm;
  static_cast<void>(::sigaction(SIGALRM, &action, nullptr));
  const itimerval timer{{0, 0}, {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)}};
  static_cast<void>(::setitimer(ITIMER_REAL, &timer, nullptr));
  void *const lib = ::dlopen(name, VELK_PLUGIN_OPEN_MODE);  // velk-cli's
  const itimerval off{};
  static_cast<void>(::setitimer(ITIMER_REAL, &off, nullptr));
  return lib;
}

void put_open_failed() {
  put(words::kOpenFailed);
  put_separator();
  put_field(::dlerror());
  put_end();
}

// The file the loader took for the bare name, as velk-cli's search finds it.
void which(unsigned ms) {
  void *const lib = open_timed(VELK_PLUGIN_FILE_NAME, ms);
  link_map *map = nullptr;
  if (lib == nullptr || ::dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    put_open_failed();
    return;
  }
  put(words::kOpened);
  put_separator();
  put_field(map->l_name);
  put_end();
}

void resolve(const char *path, unsigned ms) {
  void *const lib = open_timed(path, ms);
  if (lib == nullptr) {
    put_open_failed();
    return;
  }
  put(words::kOpened);
  put_end();
  for (const char *name : kEntryPoints) {
    ::dlerror();
    void *const address = ::dlsym(lib, name);
    Dl_info info{};
    void *entry = nullptr;  // dladdr1's RTLD_DL_SYMENT: the symbol's ElfW(Sym)
    if (::dlerror() != nullptr) {
      put(words::kMissing);
    } else if (address == nullptr) {
      put(words::kNull);
    } else if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0) {
      put(words::kOutside);
    } else {
      put(words::kFound);
      put_separator();
      put(name);
      put_separator();
      const auto *symbol = static_cast<const ElfW(Sym) *>(entry);
      put_number(symbol != nullptr ? ELF64_ST_TYPE(symbol->st_info) : STT_NOTYPE);
      put_separator();
      put_field(info.dli_fname);
      put_end();
      continue;
    }
    put_separator();
    put(name);
    put_end();
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3 || !take_report()) {
    return kUsage;
  }
  char *end = nullptr;
  // The checker's own limit: a larger one is no checker's call.
  constexpr unsigned long kMaxMs = check::kMaxTimeoutSeconds * 1000UL;
  const unsigned long ms = std::strtoul(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || ms == 0 || ms > kMaxMs) {
    return kUsage;
  }
  if (confine(static_cast<unsigned>(ms))) {
    static_cast<void>(enter_own_pids());
  }
  if (argc == 3) {
    resolve(argv[2], static_cast<unsigned>(ms));
  } else {
    which(static_cast<unsigned>(ms));
  }
  return send();
}
