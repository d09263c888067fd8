// strbcpy: copies a zero-terminated text into an n-byte field, cut at n bytes
// and blank-filled; writes no terminator.
#include "d/d.h"

void strbcpy(char* dst, const char* text, size_t n) {
  size_t i = 0;
  for (; i < n && text[i] != '\0'; ++i) dst[i] = text[i];
  for (; i < n; ++i) dst[i] = ' ';
}
