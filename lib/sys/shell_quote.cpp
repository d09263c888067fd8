// shell_quote: a text as one shell word; returns the quoted form's length.
#include <cstring>

#include "sys/syscmd.h"

namespace sys {
namespace {

bool plain(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("/._-+,:@%=", c) != nullptr;
}

bool needs_quotes(const char* text) {
  if (*text == '\0') return true;  // an empty word must still be a word
  for (const char* p = text; *p != '\0'; ++p)
    if (!plain(*p)) return true;
  return false;
}

// Appends bytes to out while room is left; counts them all.
struct Writer {
  char* out;
  size_t size;
  size_t length = 0;
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i, ++length)
      if (length + 1 < size) out[length] = s[i];
  }
};

}  // namespace

size_t shell_quote(char* out, size_t size, const char* text) {
  Writer w{out, size};
  if (!needs_quotes(text)) {
    w.put(text, std::strlen(text));
  } else {
    w.put("'", 1);
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p == '\'') w.put("'\\''", 4);
      else w.put(p, 1);
    }
    w.put("'", 1);
  }
  if (size > 0) out[w.length < size ? w.length : size - 1] = '\0';
  return w.length;
}

}  // namespace sys
