/* Asks the loader for libvelk.so along its search path, as cli does, and
 * prints the loader's text if that fails: the reference for what cli must
 * carry where a search gives other words than an open by full path. */
#include <dlfcn.h>
#include <stdio.h>

int main(void) {
  if (dlopen("libvelk.so", RTLD_NOW | RTLD_LOCAL) != NULL) {
    return 0;
  }
  (void)fputs(dlerror(), stdout);
  return 1;
}
