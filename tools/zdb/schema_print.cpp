// schema_print: the schema text of a dictionary, in the form schema_parse
// reads, so that printing and reading again gives the same dictionary.
#include "schema.h"

#include <cstring>

#include "d/d.h"

namespace zdb {
namespace {

// The header is written first, leaving out most values that the parser would fill in by itself,
// then the fields, then the key and index lines. Each field is compared with a Layout that has
// placed just the fields before it, the same replay the parser does, so an offset is written only
// where it differs from the automatic one. Fields and indexes must keep their order, since their
// numbers come from their positions.
std::string field_line(const FieldEntry& f, const Layout& layout, size_t name_width) {
  std::string line = "field ";
  std::string name(f.name, strnlen(f.name, sizeof f.name));
  line += name;
  line.append(name_width > name.size() ? name_width - name.size() : 0, ' ');
  line += ' ';

  const char* type = type_name(f.type);
  line += type != nullptr ? type : std::to_string(f.type);
  std::string count = f.element_count > 1 ? "[" + std::to_string(f.element_count) + "]" : "";
  // The parser demands a size for char and string; other types get one only when it differs from
  // their own. A count follows the size if there is one, as in "20[3]", else the type.
  bool sized = f.type == kTypeChar || f.type == kTypeString || f.element_size != dsizeof(f.type);
  if (sized) {
    line += " " + std::to_string(f.element_size) + count;
  } else {
    line += count;
  }
  if (f.length != f.element_size * f.element_count) line += " length " + std::to_string(f.length);
  if (f.offset != layout.automatic_offset(f.subfield_flag != 0)) line += " at " + std::to_string(f.offset);
  if (f.subfield_flag) line += " sub";
  return line + "\n";
}

std::string key_line(const char* keyword, const IndexRecord& r, const Dictionary& dict) {
  std::string line = keyword;
  for (int16_t number : r) {
    // Field numbers start at 1, so number 1 is dict.fields[0]; a zero slot ends the key.
    if (number < 1 || static_cast<size_t>(number) > dict.fields.size()) break;
    const FieldEntry& f = dict.fields[static_cast<size_t>(number) - 1];
    line += " ";
    line.append(f.name, strnlen(f.name, sizeof f.name));
  }
  return line + "\n";
}

}  // namespace

std::string print_schema(const Dictionary& dict, const std::string& file) {
  const DictionaryHeader& h = dict.header;
  std::string out = "file " + file + "\n";
  const char* access = h.access_method == kHashed    ? "hashed"
                       : h.access_method == kIndexed ? "indexed"
                                                     : "sequential";
  out += std::string("access ") + access + "\n";
  bool hashed = h.access_method == kHashed;
  if (hashed || h.record_count != 0) out += "records " + std::to_string(h.record_count) + "\n";
  if (hashed || h.hash_function != 0) {
    out += "hash ";
    out += h.hash_function == 0 ? "shift-add" : h.hash_function == 2 ? "rotate-xor" : std::to_string(h.hash_function);
    out += "\n";
  }
  if (hashed || h.probe_method != 0) {
    out += "probe ";
    out += h.probe_method == kProbeLinear      ? "linear"
           : h.probe_method == kProbeQuadratic ? "quadratic"
                                               : std::to_string(h.probe_method);
    out += "\n";
  }
  if (h.flags & kFlagReuse) out += "reuse\n";
  // The reuse bit has its own line above and is masked out here; the parser joins the two again
  // with OR.
  if (h.flags & ~kFlagReuse) out += "flags " + std::to_string(h.flags & ~kFlagReuse) + "\n";
  if (h.data_offset != 1) out += "data-offset " + std::to_string(h.data_offset) + "\n";

  size_t width = 0;
  for (const FieldEntry& f : dict.fields) width = std::max(width, strnlen(f.name, sizeof f.name));
  Layout layout;
  // Fields are collected apart because record-length is printed above them, yet can be judged only
  // once the layout has placed them all. With data offset 1 and fields ending at 60, a length of
  // 61 is left out and 64 is written.
  std::string fields;
  for (const FieldEntry& f : dict.fields) {
    fields += field_line(f, layout, width);
    layout.place(f);
  }
  if (h.record_length != h.data_offset + layout.end())
    out += "record-length " + std::to_string(h.record_length) + "\n";
  out += fields;

  for (size_t i = 0; i < dict.indexes.size(); ++i)
    out += key_line(i == 0 ? "key" : "index", dict.indexes[i], dict);
  return out;
}

}  // namespace zdb
