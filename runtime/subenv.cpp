// subenv: expands environment references in a data file's path name.
#include "subenv.h"

#include <cstdlib>

namespace {
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string subenv(const char* text) {
  std::string out;
  int budget = kSubenvLimit;  // characters still allowed in the output
  const char* p = text;
  while (*p) {
    if (budget == 0) break;
    if (*p != '$') {
      out += *p++;
      --budget;
      continue;
    }
    --budget;  // the reference itself
    ++p;
    bool brace = (*p == '{');
    if (brace) ++p;
    const char* start = p;
    while (is_name_char(*p)) ++p;
    std::string name(start, p);
    if (const char* value = name.empty() ? nullptr : std::getenv(name.c_str())) {
      for (; *value; ++value) {
        if (budget == 0) return out;
        out += *value;
        --budget;
      }
    }
    if (brace && *p == '}') ++p;
  }
  return out;
}
