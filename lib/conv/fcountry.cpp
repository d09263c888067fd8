// fcountry: selects the current country set by code. Returns 0, or -2 when
// no set has the code (the current set stays as it was). Also holds the
// module's state: the current set and whether a selection has succeeded.
#include "conv/conv.h"
#include "conv/convint.h"

#include <cstdlib>
#include <cstring>

namespace conv {
namespace {

struct CountryState {
  CountryFormat current{};
  detail::NameLengths lengths{};
  bool selected = false;
  bool from_file = false;  // the current set came from the country file
  bool initialised = false;
  uint32_t generation = 0;  // counts the changes of current
};

// The lengths of the current set's names, kept beside it for the writers.
void measure(CountryState& s) {
  const CountryFormat& f = s.current;
  for (int i = 0; i < 12; ++i) {
    s.lengths.months[i] = static_cast<uint8_t>(strnlen(f.months[i], 19));
    s.lengths.monabbr[i] = static_cast<uint8_t>(strnlen(f.monabbr[i], 3));
  }
  for (int i = 0; i < 7; ++i) {
    s.lengths.days[i] = static_cast<uint8_t>(strnlen(f.days[i], 19));
    s.lengths.dayabbr[i] = static_cast<uint8_t>(strnlen(f.dayabbr[i], 3));
  }
}

void make_current(CountryState& s, const CountryFormat& f) {
  s.current = f;
  measure(s);
  ++s.generation;
}

CountryState& state() {
  static CountryState s;
  if (!s.initialised) {
    CountryFormat first;
    fcload("01", &first);
    make_current(s, first);
    s.initialised = true;
  }
  return s;
}

CountryFormat set_one() {
  CountryFormat f;
  fcload("01", &f);
  return f;
}

}  // namespace

int fcountry(const char* code) {
  CountryState& s = state();
  if (code == nullptr || code[0] == '\0') {
    code = std::getenv("COUNTRY");
    if (code == nullptr || code[0] == '\0') code = "01";
  }
  const bool builtin = code[0] >= '0' && code[0] <= '9';
  CountryFormat found;
  if (fcload(code, &found) != 0) {
    // A failed file lookup reuses the record area, so a set that came from
    // the file is gone: built-in set 1 takes its place.
    if (!builtin && s.from_file) {
      make_current(s, set_one());
      s.from_file = false;
    }
    return -2;
  }
  make_current(s, found);
  s.from_file = !builtin;
  s.selected = true;
  return 0;
}

void fcreset() {
  CountryState& s = state();
  make_current(s, set_one());
  s.selected = false;
  s.from_file = false;
}

namespace detail {

const CountryFormat& country() {
  CountryState& s = state();
  if (!s.selected) fcountry(nullptr);
  return s.current;
}

const NameLengths& name_lengths() { return state().lengths; }

const CountryFormat& country_unselected() { return state().current; }

uint32_t country_generation() { return state().generation; }

const CountryFormat& country(const NameLengths** lengths) {
  CountryState& s = state();
  if (!s.selected) fcountry(nullptr);
  *lengths = &s.lengths;
  return s.current;
}

// 12 texts of up to 19 characters with their terminators: the largest list
// a country set holds.
namespace {
char g_result[240];
const char* g_result_ptr[12];
}  // namespace

const char* result_text(const char* text) {
  size_t n = strnlen(text, sizeof g_result - 1);
  std::memcpy(g_result, text, n);
  g_result[n] = '\0';
  return g_result;
}

const char* const* result_list(const char* first, int width, int count) {
  char* p = g_result;
  for (int i = 0; i < count && i < 12; ++i) {
    const char* t = first + i * width;
    size_t n = strnlen(t, width - 1);
    std::memcpy(p, t, n);
    p[n] = '\0';
    g_result_ptr[i] = p;
    p += n + 1;
  }
  return g_result_ptr;
}

}  // namespace detail
}  // namespace conv
