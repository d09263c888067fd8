// strzcpy: copies at most n bytes of a fixed-width field, stopping at a zero
// byte, terminates the copy and turns its trailing blanks into zero bytes.
// dst holds n + 1 bytes; an all-blank field gives an empty text.
#include "d/d.h"

void strzcpy(char* dst, const char* field, size_t n) {
  size_t len = 0;
  for (; len < n && field[len] != '\0'; ++len) dst[len] = field[len];
  dst[len] = '\0';
  while (len > 0 && dst[len - 1] == ' ') dst[--len] = '\0';
}
