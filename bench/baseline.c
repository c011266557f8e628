/* The same job as cli, written the obvious way in plain C: the yardstick
 * that the start-up benchmark compares cli with. Built with default flags. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef int64_t (*op)(int64_t, int64_t);

int main(void) {
  const char *names[] = {"Add", "Subtract", "Multiply", "Divide"};
  op ops[4];
  void *lib = dlopen("libvelk.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    printf("无法加载动态链接库: %s\n", dlerror());
    return 1;
  }
  for (int i = 0; i < 4; i++) {
    dlerror();
    ops[i] = (op)dlsym(lib, names[i]);
    const char *err = dlerror();
    if (err) {
      printf("无法找到函数: %s\n", err);
      return 1;
    }
  }
  for (int i = 0; i < 4; i++) {
    printf("%s(%d, %d) = %lld\n", names[i], 10, 5, (long long)ops[i](10, 5));
  }
  return 0;
}
