/* A C program using the installed greeting library. */
#include <greeting.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char *text = Greeting("World");
  const int32_t sum = Add(INT32_MAX, 1);
  printf("%s %ld\n", text, (long)sum);
  return strcmp(text, "Hello, World!") == 0 && sum == INT32_MIN ? 0 : 1;
}
