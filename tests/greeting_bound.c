/* greeting_bound LIBRARY N: whether Greeting in LIBRARY reads exactly the
 * first N bytes of a long name, as greeting(3) says. A name that ends where
 * an inaccessible page begins shows it: N bytes there must be safe, and N - 1
 * must not be (the next byte read is inside that page). Each call runs in a
 * child of its own, since the unsafe one ends by a fault. */
/* For MAP_ANONYMOUS. */
#define _DEFAULT_SOURCE /* NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp) */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

typedef const char *greeting_fn(const char *);

/* Whether greeting returns for an unterminated name of n bytes before an
 * inaccessible page. */
static int returns_for(greeting_fn *greeting, size_t n) {
  const pid_t child = fork();
  if (child == 0) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char *const area = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED || mprotect(area + page, page, PROT_NONE) != 0) {
      _exit(2);
    }
    char *const name = area + page - n;
    for (size_t i = 0; i < n; ++i) {
      name[i] = 'g';
    }
    (void)greeting(name);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    perror("greeting_bound");
    exit(2);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    (void)fputs("usage: greeting_bound LIBRARY N\n", stderr);
    return 2;
  }
  void *const lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    (void)fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  greeting_fn *greeting = NULL;
  *(void **)&greeting = dlsym(lib, "Greeting");
  const size_t n = strtoul(argv[2], NULL, 10);
  if (greeting == NULL || n == 0 || n > 4096) {
    (void)fputs("greeting_bound: no Greeting, or no bound between 1 and 4096\n", stderr);
    return 2;
  }
  if (!returns_for(greeting, n)) {
    (void)printf("Greeting reads past the first %zu bytes of a name\n", n);
    return 1;
  }
  if (returns_for(greeting, n - 1)) {
    (void)printf("Greeting reads fewer than %zu bytes of a name: %zu are safe\n", n, n - 1);
    return 1;
  }
  return 0;
}
