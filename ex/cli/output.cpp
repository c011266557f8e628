// cli's lines go to a private copy of the standard output it was started
// with; the library keeps the C library's own stdout on descriptor 1, as
// any program has it. Before each line of cli's, the library's stdout is
// flushed, so that its text comes first, and text that the C library
// could not write there for it is a failed write, as a line of cli's is;
// the same holds for what the library prints at exit.
#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <velk/plugin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace output {
namespace {

constexpr std::string_view kWriteFailed = "无法写入标准输出: ";
constexpr std::string_view kCannotReserve = "无法打开 /dev/null: ";
// The reasons for a copy of standard output that is no longer cli's, or
// that a line of cli's could no longer be trusted to.
constexpr std::string_view kCopyClosed = "copy of standard output closed by the library";
constexpr std::string_view kCopyReplaced = "copy of standard output replaced by the library";
constexpr std::string_view kCopyMovedBack = "copy of standard output reopened or rewound by the library";
constexpr std::string_view kAppendCleared = "standard output no longer appends: its append flag was cleared";
constexpr std::string_view kLockHeld = "stdout locked by another thread, which does not let go";
// The reason for a run that the library ended before cli's last line,
// with a status that would have read as success.
constexpr std::string_view kEndedEarly = "the library ended the run ";

// Where cli's lines go: descriptor 1 until prepare takes its copy.
int standard_output = STDOUT_FILENO;

// What cli's copy is, taken when it is made: the file, by device and
// inode; whether its open file description appended; and where cli's
// last line ended, for a file with an offset. The status flags are the
// description's, which anyone holding it may change: only appending is
// kept, since a line written where appending was cleared can land over
// another holder's text.
struct Identity {
  bool taken = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool appending = false;
  off_t end_of_last_line = -1;
};
Identity kept;

// Whether the text the library prints at exit is to be checked: from the
// copy's making until a failure has been reported.
bool watching_exit = false;

// How far the run has got, for the line at exit when the library ends it
// early: a stage, and the lines put out so far. A thread of the library's
// may end the process, so they are read by whichever thread runs the exit
// handlers.
std::atomic<Stage> stage{Stage::Opening};
std::atomic<std::size_t> lines_out{0};

// The functions whose lines make a whole run, in their order: the kit's
// list, which only a macro can turn into names.
#define CLI_FUNCTION_NAME(name) #name,
constexpr std::string_view kFunctions[] = {VELK_PLUGIN_ENTRY_POINTS(CLI_FUNCTION_NAME)};
#undef CLI_FUNCTION_NAME

// How long cli waits for stdout's lock before it gives up: a thread that
// ended while it held the lock, or that never lets go, would otherwise
// hang it. Only the time in which standard output would take bytes
// counts, so that a thread whose write through stdout waits for room, as
// cli's own would, is waited for however long that takes.
constexpr int kLockWaitMs = CLI_LOCK_WAIT_SECONDS * 1000;
constexpr int kLockRetryMs = 1;

// Waits until fd, non-blocking and full, takes bytes again.
bool wait_writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Drops the first n bytes of parts, and the parts they empty.
std::span<iovec> drop_front(std::span<iovec> parts, std::size_t n) {
  while (!parts.empty() && n >= parts.front().iov_len) {
    n -= parts.front().iov_len;
    parts = parts.subspan(1);
  }
  if (n > 0) {
    parts.front().iov_base = static_cast<char *>(parts.front().iov_base) + n;
    parts.front().iov_len -= n;
  }
  return parts;
}

// Hands every byte of parts to fd, in order: a short write goes on with the
// rest, an interrupted one is retried, and one that would block waits for
// room. In the ordinary case this is one writev. On a failure, errno says
// why.
bool write_whole(int fd, std::span<iovec> parts) {
  static_assert(EAGAIN == EWOULDBLOCK);
  // Empty parts go first, so that a write of nothing is never taken for a
  // full device below.
  parts = drop_front(parts, 0);
  while (!parts.empty()) {
    const ssize_t n = ::writev(fd, parts.data(), static_cast<int>(parts.size()));
    if (n < 0) {
      if (errno == EINTR || (errno == EAGAIN && wait_writable(fd))) {
        continue;
      }
      return false;
    }
    // Nothing taken from a non-empty write: a full device, as the usual
    // tools take it, rather than a loop that spins on it.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    parts = drop_front(parts, static_cast<std::size_t>(n));
  }
  return true;
}

// The C library's text for error, untranslated, as the loader's text is: a
// library may have set a locale for the process.
std::string_view reason(int error) {
  const char *const text = ::strerrordesc_np(error);
  return text != nullptr ? text : "Unknown error";
}

// Once a failure is reported, the run ends, and nothing more is checked.
// The reason is why, then the pieces of more.
void report_write_failure(std::string_view why, std::span<const std::string_view> more = {}) {
  watching_exit = false;
  iovec line[6] = {piece(kWriteFailed), piece(why)};
  std::size_t used = 2;
  for (const std::string_view text : more.first(std::min(more.size(), std::size(line) - used - 1))) {
    line[used++] = piece(text);
  }
  line[used++] = piece("\n");
  static_cast<void>(write_whole(STDERR_FILENO, std::span(line, used)));
}

// Whether file is the file cli's copy was made of: its device and its
// inode (every pipe is on one device).
bool is_kept_file(const struct stat &file) { return file.st_dev == kept.device && file.st_ino == kept.inode; }

// Whether fd is the file that cli's lines go to: a library that points its
// stdout or descriptor 1 at a file of its own writes there at its own risk.
// Before the copy is taken, standard output is descriptor 1 itself.
bool is_standard_output(int fd) {
  struct stat theirs {};
  if (!kept.taken) {
    return fd == STDOUT_FILENO;
  }
  return ::fstat(fd, &theirs) == 0 && is_kept_file(theirs);
}

// The offset of fd's open file description, or -1 for a file that has
// none (a pipe, a terminal, a socket: ESPIPE).
off_t offset_of(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

// Why cli's copy of standard output is no longer safe for a line, or
// empty while it is. A library that closed it, or put a descriptor of its
// own in its place (closing every descriptor from 3 up and opening a log,
// or dup2 over it), must not get cli's lines; nor may a copy whose offset
// is now before the end of cli's last line, which only another open file
// description of the file (the file opened anew) or a rewind can give,
// and where the next line would land over text already written. What
// anyone sharing the description may change is no failure (appending
// turned on, non-blocking either way: a write that would block waits for
// room), except appending turned off on a file with an offset. Close-on-
// exec, cleared, is set again: the copy is cli's own, not for programs
// the library starts. The reason of a call that fails otherwise is its
// own errno's.
std::string_view copy_changed() {
  if (!kept.taken) {
    return {};
  }
  const int descriptor_flags = ::fcntl(standard_output, F_GETFD);
  if (descriptor_flags < 0) {
    return errno == EBADF ? kCopyClosed : reason(errno);
  }
  const int status_flags = ::fcntl(standard_output, F_GETFL);
  struct stat file {};
  if (status_flags < 0 || ::fstat(standard_output, &file) != 0) {
    return reason(errno);
  }
  if (!is_kept_file(file)) {
    return kCopyReplaced;
  }
  const bool appends = (status_flags & O_APPEND) != 0;
  if (const off_t offset = offset_of(standard_output); offset >= 0) {
    if (kept.appending && !appends) {
      return kAppendCleared;
    }
    if (!appends && offset < kept.end_of_last_line) {
      return kCopyMovedBack;
    }
  }
  if ((descriptor_flags & FD_CLOEXEC) == 0 &&
      ::fcntl(standard_output, F_SETFD, descriptor_flags | FD_CLOEXEC) != 0) {
    return reason(errno);
  }
  return {};
}

// Takes stdout's lock, as the C library's own stdio calls do, waiting for
// it at most kLockWaitMs of time in which standard output takes bytes.
// False when it was not had.
bool lock_library_stdout(FILE *stream) {
  int waited_ms = 0;
  while (::ftrylockfile(stream) != 0) {
    if (waited_ms >= kLockWaitMs) {
      return false;
    }
    // Ready, or an error that cli's own write would meet at once.
    pollfd output{standard_output, POLLOUT, 0};
    const bool takes_bytes = ::poll(&output, 1, 0) != 0;
    static_cast<void>(::poll(nullptr, 0, kLockRetryMs));
    if (takes_bytes) {
      waited_ms += kLockRetryMs;
    }
  }
  return true;
}

// Brings out what the library has printed through the C library's stdout.
// False, with errno, when some of its text did not reach cli's standard
// output: the flush failed, or an earlier write of the C library's for it
// did, which the stream's error flag keeps (its errno is gone by then, so
// EIO stands for it). A stdout that the library closed, or pointed at
// another file, is its own business. The caller holds the stream's lock,
// or at exit has given up waiting for it.
bool flush_library_text(FILE *stream) {
  const int fd = ::fileno(stream);
  if (fd < 0) {
    return true;
  }
  errno = 0;
  const bool flushed = ::fflush_unlocked(stream) == 0;
  const int error = errno;
  if ((flushed && ::ferror_unlocked(stream) == 0) || !is_standard_output(fd)) {
    return true;
  }
  errno = flushed || error == 0 ? EIO : error;
  return false;
}

// Whether fd is closed: only a descriptor that is not open has no
// descriptor flags. One opened with O_PATH is open, though poll, asked of
// it, reports POLLNVAL as for a closed one.
bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Fills fd with /dev/null when it is closed. 0, or the errno of the call
// that failed.
int reserve(int fd) {
  if (!is_closed(fd)) {
    return 0;
  }
  // Each open's flags are a constant, which fortification checks when
  // compiling rather than at every run. The lowest free descriptor is fd
  // itself, the ones below being open; were it another, fd would still be
  // closed, and so the reason is EBADF's.
  const int opened = fd == STDIN_FILENO ? ::open("/dev/null", O_WRONLY) : ::open("/dev/null", O_RDONLY);
  if (opened < 0) {
    return errno;
  }
  return opened == fd ? 0 : EBADF;
}

// A descriptor that stays closed could become a file of the library's, so
// cli does not go on. A closed standard output is then the usual write
// failure, on standard error; otherwise standard output says what failed.
bool reserve_standard_descriptors() {
  int error = reserve(STDIN_FILENO);
  if (error == 0) {
    error = reserve(STDOUT_FILENO);
  }
  if (error == 0) {
    error = reserve(STDERR_FILENO);
  }
  if (error == 0) {
    return true;
  }
  if (is_closed(STDOUT_FILENO)) {
    report_write_failure(reason(EBADF));
  } else {
    iovec line[] = {piece(kCannotReserve), piece(reason(error)), piece("\n")};
    static_cast<void>(put(line));
  }
  return false;
}

// cli's own copy of standard output, closed in any program the library
// starts, and what it is, so that a descriptor of the library's in its
// place is told from it.
bool keep_standard_output() {
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int status_flags = copy < 0 ? -1 : ::fcntl(copy, F_GETFL);
  struct stat file {};
  if (status_flags < 0 || ::fstat(copy, &file) != 0) {
    report_write_failure(reason(errno));
    return false;
  }
  standard_output = copy;
  kept = {true, file.st_dev, file.st_ino, (status_flags & O_APPEND) != 0, offset_of(copy)};
  return true;
}

// On a full non-blocking pipe the C library gives up and drops the text it
// held. So a non-blocking pipe on descriptor 1 is opened anew, through
// /proc, as a blocking one in the same place; cli's copy keeps the
// original and waits for room itself. Opening a pipe for writing alone
// waits for a reader unless it is non-blocking, hence the two steps.
// Where this cannot be done (no /proc, no reader), descriptor 1 stays as it
// was, and text the C library drops there is reported as a failed write.
void make_library_stdout_blocking() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  struct stat file {};
  if (flags < 0 || (flags & O_NONBLOCK) == 0 || ::fstat(STDOUT_FILENO, &file) != 0 ||
      !S_ISFIFO(file.st_mode)) {
    return;
  }
  const int again = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (again < 0) {
    return;
  }
  // dup2 leaves descriptor 1 without close-on-exec, as it was.
  if (::fcntl(again, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    static_cast<void>(::dup2(again, STDOUT_FILENO));
  }
  static_cast<void>(::close(again));
}

// Where a run that ended before cli's last line ended, in pieces after
// kEndedEarly: "in Add before its line", say.
using Where = std::array<std::string_view, 3>;
Where where_the_run_ended() {
  switch (stage.load()) {
    case Stage::Opening:
      return {"while it was being opened"};
    case Stage::Resolving:
      return {"while its functions were looked up"};
    case Stage::Calling:
      break;
  }
  return {"in ", kFunctions[std::min(lines_out.load(), std::size(kFunctions) - 1)], " before its line"};
}

// What the library prints after cli's last line, in its destructors and
// exit handlers, is flushed by the C library after every exit handler has
// run, and nobody would look at the outcome. So this handler brings it out
// itself and checks it as it does during the run. It runs after every
// other exit handler and after the library's destructors: the loader's
// destructor pass is the first exit handler the C library registers (in
// __libc_start_main), this one is registered before it, and handlers run
// in the reverse order of their registering. An on_exit handler belongs
// to no object, so the pass over cli's own destructors, which runs the
// atexit handlers registered by cli's code, leaves it alone.
//
// The C library's last flush takes no lock, so neither does this one
// when a thread of the library's still holds stdout's lock after the
// bounded wait: it flushes as that last flush would have. A run that the
// library ended before cli's last line, with a status the parent would
// read as success (its low byte 0, as for exit(256)), is a failure too.
// A failure ends the process with the status it was ending with, or 1
// where that reads as 0, after flushing the library's other streams, as
// the C library's last flush would have done (fcloseall is that flush,
// and takes no lock either).
void check_text_at_exit(int status, void * /*unused*/) {
  if (!watching_exit) {
    return;
  }
  FILE *const stream = stdout;
  const bool locked = lock_library_stdout(stream);
  const bool flushed = flush_library_text(stream);
  const int error = errno;
  if (locked) {
    ::funlockfile(stream);
  }
  constexpr int kStatusSeen = 0377;
  const bool whole = stage.load() == Stage::Calling && lines_out.load() >= std::size(kFunctions);
  if (!flushed) {
    report_write_failure(reason(error));
  } else if (!whole && (status & kStatusSeen) == 0) {
    report_write_failure(kEndedEarly, where_the_run_ended());
  } else {
    return;
  }
  static_cast<void>(::fcloseall());
  ::_exit((status & kStatusSeen) != 0 ? status : 1);
}

// Whether check_text_at_exit is registered: it can only fail for lack of
// memory, which the first few registrations never need.
bool exit_check_registered = false;

// Called by the loader before the C library starts the program, and so
// before __libc_start_main registers the loader's destructor pass.
void register_exit_check(int /*argc*/, char ** /*argv*/, char ** /*envp*/) {
  exit_check_registered = ::on_exit(check_text_at_exit, nullptr) == 0;
}

// The only code of cli's that runs before the C library's start.
using PreinitFunction = void (*)(int, char **, char **);
[[gnu::used, gnu::section(".preinit_array")]] const PreinitFunction kRegisterExitCheck = register_exit_check;

}  // namespace

bool prepare() {
  // Past the file size limit, a write fails with EFBIG, reported as any
  // failed write is; the bytes up to the limit stay written.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  if (!reserve_standard_descriptors() || !keep_standard_output()) {
    return false;
  }
  if (!exit_check_registered) {
    report_write_failure(reason(ENOMEM));
    return false;
  }
  watching_exit = true;
  make_library_stdout_blocking();
  return true;
}

void reached(Stage next) { stage.store(next); }

bool put(std::span<iovec> parts) {
  // stdout's lock, held across the flush and the line's write, keeps the
  // library's threads from writing through stdout between the two: each
  // of cli's lines lands between two of their writes, never inside one.
  FILE *const stream = stdout;
  if (!lock_library_stdout(stream)) {
    report_write_failure(kLockHeld);
    return false;
  }
  // The library's text first: it was printed before this line.
  std::string_view why = flush_library_text(stream) ? copy_changed() : reason(errno);
  if (why.empty() && !write_whole(standard_output, parts)) {
    why = reason(errno);
  }
  if (why.empty() && kept.taken) {
    kept.end_of_last_line = offset_of(standard_output);
  }
  // Counted under the lock, so that a thread ending the run in the
  // meantime sees the line as out or not out, never half.
  if (why.empty()) {
    lines_out.fetch_add(1);
  }
  ::funlockfile(stream);
  if (why.empty()) {
    return true;
  }
  report_write_failure(why);
  return false;
}

}  // namespace output
