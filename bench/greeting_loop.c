/* Loads the library named by argv[1] and calls its Greeting argv[3] times
 * with a name of argv[2] bytes: the per-call cost is the difference between
 * two counts of this program. Built with default flags. */
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef const char *(*greeting_fn)(const char *);

int main(int argc, char **argv) {
  if (argc < 4) {
    return 2;
  }
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    return 1;
  }
  greeting_fn greeting = (greeting_fn)dlsym(lib, "Greeting");
  size_t length = strtoul(argv[2], NULL, 10);
  long calls = strtol(argv[3], NULL, 10);
  char *name = malloc(length + 1);
  if (!greeting || !name) {
    return 1;
  }
  memset(name, 'n', length);
  name[length] = '\0';
  /* A volatile sink keeps every call. */
  const char *volatile text = NULL;
  for (long i = 0; i < calls; i++) {
    text = greeting(name);
  }
  (void)text;
  free(name);
  return 0;
}
