// sort_prefixes: how many leading keys of a sort order each ordered
// key of the file delivers by its own order, and which keys deliver all.
//
// A sort order is a run of entries ended by kSortEnd: kind (51 field,
// 52 array element followed by its subscript expression), VAR index,
// order (1 ascending, 2 descending). Only fields in ascending order can be
// given by an index; the first other entry ends the count.
#include "opcodes.h"
#include "report_image.h"
#include "select/key_analysis.h"

void compute_sort_prefixes(const ReportImage& image, KeyDescriptor* keys, int count, int order_at) {
  if (order_at <= 0) return;
  int pos = order_at;
  int n = 0;
  for (;;) {
    const int16_t kind = image.code[pos++];
    if (kind == kSortEnd) break;
    ++n;
    const int16_t var = image.code[pos++];
    if (kind != static_cast<int16_t>(Code::Variable)) return;
    if (image.code[pos++] != kSortAscending) return;
    bool gained = false;
    for (int i = 0; i < count; ++i) {
      KeyDescriptor& d = keys[i];
      if (d.ordered && d.components >= n && n <= kKeyComponents && d.component[n - 1] == var) {
        ++d.sort_prefix;
        gained = true;
      }
    }
    if (!gained) return;
  }
  for (int i = 0; i < count; ++i)
    if (n > 0 && keys[i].sort_prefix == n) keys[i].flags = static_cast<int16_t>(keys[i].flags | kKeyDeliversSort);
}
