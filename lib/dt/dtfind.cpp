// dtfind: a copy of the field of a name, or nullptr. A subscript, as in
// amount[3], gives that one element of an array field. The copy lives until
// the next dtfind.
#include "dt/dt.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Longest name looked up; no field name can match a longer one.
constexpr size_t kNameMax = 199;

// The subscript text (after "[") read as a decimal number: leading blanks
// and a sign allowed, reading stops at the first other character. Values
// too large for the element count come out above it.
long subscript_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 100000) value = 100000;  // far above any element count
  }
  return negative ? -value : value;
}

}  // namespace

const FieldEntry* dtfind(const Dictionary* dict, const char* name) {
  static FieldEntry copy;
  if (dict == nullptr || name == nullptr) return nullptr;
  std::string_view whole(name, strnlen(name, kNameMax + 1));
  if (whole.size() > kNameMax) return nullptr;

  size_t bracket = whole.find('[');
  std::string_view base = whole.substr(0, bracket);
  const FieldEntry* found = nullptr;
  for (const FieldEntry& f : dict->fields) {
    if (base == std::string_view(f.name, strnlen(f.name, sizeof f.name))) {
      found = &f;
      break;
    }
  }
  if (found == nullptr) return nullptr;
  copy = *found;
  if (bracket == std::string_view::npos) return &copy;

  std::string_view subscript = whole.substr(bracket + 1);
  if (subscript.find(']') == std::string_view::npos) return nullptr;
  long value = subscript_value(subscript);
  if (value < 1 || value > found->element_count) return nullptr;
  copy.length = found->element_size;
  copy.offset = static_cast<uint16_t>(found->offset + found->element_size * (value - 1));
  copy.element_count = 1;
  return &copy;
}
