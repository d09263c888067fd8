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

namespace {

// Length of text cut at max_len bytes (or at a NUL), less trailing blanks
// when strip_blanks.
std::size_t cut_length(const char* text, std::size_t max_len, bool strip_blanks) {
  std::size_t n = text ? strnlen(text, max_len) : 0;
  if (strip_blanks) {
    while (n > 0 && text[n - 1] == ' ') --n;
  }
  return n;
}

// The n bytes of text into block, terminated; "" when there is no block.
const char* fill(char* block, const char* text, std::size_t n) {
  if (!block) return "";
  if (n) std::memcpy(block, text, n);
  block[n] = '\0';
  return block;
}

}  // namespace

const char* scratch_copy(const char* text, std::size_t max_len, bool strip_blanks) {
  std::size_t n = cut_length(text, max_len, strip_blanks);
  return fill(scratch_alloc(n + 1), text, n);
}

const char* scratch_field_copy(const char* text, std::size_t width) {
  return fill(scratch_alloc(width + 1), text, cut_length(text, width, true));
}
