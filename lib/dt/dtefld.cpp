// dtefld: the field number of the named field's base field: the nearest
// entry at or before the field that is not a sub-field. -1 when the name is
// not in the dictionary or no such entry exists. A subscript is ignored.
#include "dt/dt.h"

#include <cstring>
#include <string_view>

namespace {

constexpr size_t kNameMax = 15;  // longest field name; longer never matches

}  // namespace

int dtefld(const Dictionary* dict, const char* name) {
  if (dict == nullptr || name == nullptr) return -1;
  std::string_view base(name, strnlen(name, 256));
  base = base.substr(0, base.find('['));
  if (base.size() > kNameMax) return -1;

  for (size_t i = 0; i < dict->fields.size(); ++i) {
    const FieldEntry& f = dict->fields[i];
    if (base != std::string_view(f.name, strnlen(f.name, sizeof f.name))) continue;
    for (size_t j = i + 1; j-- > 0;) {
      if (dict->fields[j].subfield_flag == 0) return dict->fields[j].number;
    }
    return -1;
  }
  return -1;
}
