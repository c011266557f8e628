/* Only opens libvelk.so: the floor under any program that does cli's job. */
#include <dlfcn.h>
#include <stddef.h>

int main(void) { return dlopen("libvelk.so", RTLD_NOW | RTLD_LOCAL) != NULL ? 0 : 1; }
