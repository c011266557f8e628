/* hardening_probe KIND: does what the shipped binaries' hardening must stop,
 * built with the same flags as they are. Each kind ends the process by a
 * signal when the hardening works, and returns 0 (or dies some other way)
 * when it does not:
 *   stack     overruns a local array (the stack protector aborts at return);
 *   fortify   copies past a buffer whose size only the run knows, into the
 *             allocator's slack (level 3 fortification aborts; level 2
 *             cannot see that size);
 *   clash     allocates on the stack past the guard gap above a mapping of
 *             its own (stack-clash probes fault in the gap; without them the
 *             stack lands in the mapping).
 * The sizes come from the command line, so that no compiler sees the fault. */
/* For MAP_ANONYMOUS. */
#define _DEFAULT_SOURCE /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static size_t size_from(const char *text) { return (size_t)strtoul(text, NULL, 10); }

static int overrun_stack(size_t n) {
  char buffer[16] = {0};
  char *volatile at = buffer;
  for (size_t i = 0; i < n; ++i) {
    at[i] = 'x';
  }
  return buffer[0] == 'x' ? 0 : 2;
}

static int overrun_heap(size_t size, size_t n) {
  char *const buffer = malloc(size);
  char *const source = calloc(n, 1);
  int result = 2;
  if (buffer != NULL && source != NULL) {
    /* The copy past the buffer is what fortification must stop. */
    /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
    memcpy(buffer, source, n);
    result = buffer[0] == 0 ? 0 : 2;
  }
  free(source);
  free(buffer);
  return result;
}

/* The stack pointer moves by n at once, onto what lies below the stack. */
static int use_stack(size_t n) {
  volatile char *const block = __builtin_alloca(n);
  block[0] = 'x';
  return block[0] == 'x' ? 0 : 2;
}

static int clash(size_t n) {
  /* A mapping that ends a quarter of n below this frame: the stack may not
   * grow within the kernel's guard gap (1 MiB by default) of it, and n
   * reaches into it. */
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  char here = 0;
  const uintptr_t top = ((uintptr_t)&here - n / 4) & ~(page - 1);
  const size_t length = n;
  /* An address below the stack is the point. */
  void *const below =
      mmap((void *)(top - length), /* NOLINT(performance-no-int-to-ptr) */
           length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (below == MAP_FAILED) {
    perror("hardening_probe: mmap below the stack");
    return 2;
  }
  return use_stack(n);
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "stack") == 0) {
    return overrun_stack(size_from(argv[2]));
  }
  if (argc == 4 && strcmp(argv[1], "fortify") == 0) {
    return overrun_heap(size_from(argv[2]), size_from(argv[3]));
  }
  if (argc == 3 && strcmp(argv[1], "clash") == 0) {
    return clash(size_from(argv[2]));
  }
  (void)fputs("usage: hardening_probe stack N | fortify SIZE N | clash N\n", stderr);
  return 2;
}
