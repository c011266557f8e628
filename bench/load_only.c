/* Loads the library named by argv[1] and nothing else, with immediate
 * binding, or lazy binding when argv[2] is "lazy". */
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    return 2;
  }
  const int mode = (argc > 2 && strcmp(argv[2], "lazy") == 0) ? RTLD_LAZY : RTLD_NOW;
  return dlopen(argv[1], mode | RTLD_LOCAL) != NULL ? 0 : 1;
}
