// scratch_text: the bump allocator behind ScratchText.
#include "values/scratch_text.h"

#include <cstring>

#include "values/value_env.h"

namespace {
char g_area[kScratchTextSize];
std::size_t g_used = 0;
}  // namespace

char* scratch_alloc(std::size_t n) {
  if (n >= kScratchTextSize - g_used) {
    values_warning("String space exhausted.\n");
    return nullptr;
  }
  char* block = g_area + g_used;
  g_used += n;
  return block;
}

void scratch_reset() { g_used = 0; }

std::size_t scratch_used() { return g_used; }

const char* scratch_copy(const char* text, std::size_t max_len, bool strip_blanks) {
  std::size_t n = 0;
  if (text) {
    while (n < max_len && text[n] != '\0') ++n;
  }
  if (strip_blanks) {
    while (n > 0 && text[n - 1] == ' ') --n;
  }
  char* copy = scratch_alloc(n + 1);
  if (!copy) return "";
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

