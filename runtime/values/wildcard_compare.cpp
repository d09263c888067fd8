// wildcard_compare: matches a text against a pattern whose only wildcard is
// "*", letters compared without regard to case.
//
// Up to the first "*" the result is the signed difference of the first
// pair of characters that differ (the text's minus the pattern's). Past it
// only match or no match matters, so the rest is matched with the usual
// backtracking over the last "*" seen, which takes time proportional to
// the product of the lengths whatever the number of stars.
#include "values/operators.h"

namespace {

int fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

int signed_difference(char t, char p) {
  return static_cast<signed char>(t) - static_cast<signed char>(p);
}

// Whether text matches pattern in full, "*" matching any run.
bool glob_match(const char* text, const char* pattern) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern && fold(*pattern) == fold(*text)) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

int wildcard_compare(const char* text, const char* pattern) {
  while (*pattern != '*') {
    if (fold(*text) != fold(*pattern)) return signed_difference(*text, *pattern);
    if (*text == '\0') return 0;
    ++text;
    ++pattern;
  }
  return glob_match(text, pattern) ? 0 : -'*';
}

