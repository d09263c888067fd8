// stat: `zdb stat [--format table|json] N` prints what data file N holds:
// its access method and record length; its records, active and deleted
// (and in a hashed file the slots never used, which new records take
// first); the sizes of its data, dictionary and index files; and per index
// its key, depth, nodes, entries and fill (entries over what its nodes
// could hold). It only reads, under the shared lock, and a missing index
// file is said, not made anew.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "d/d.h"
#include "d/drec.h"
#include "dx/dxstat.h"
#include "err/derror.h"
#include "file_state.h"
#include "json.h"

namespace zdb {
namespace {

// The command opens the file for reading, reads every record to count it by status, and gathers
// the counts, file sizes and index statistics in a Figures. That goes to as_table or as_json,
// which build the whole output as one string, so a failure while gathering prints no half result.
// The index part has three cases that both forms must treat alike: the file has no index file, it
// should have one but it is missing, or its statistics were read.
struct Counts {
  int64_t active = 0, deleted = 0, unused = 0, other = 0;
};

Counts count_records(FileControlBlock* f) {
  Counts c;
  int32_t n = dnrec(f);
  // Record numbers run from 1 to n inclusive. A record that can't be read counts as other and the
  // loop goes on, so one bad record does not hide the rest.
  for (int32_t r = 1; r <= n; ++r) {
    if (dread(f, r) == 0) {
      (void)derror();
      ++c.other;
      continue;
    }
    // The status is the first byte of the buffer that dread has just filled; it must be taken
    // before the next read.
    uint8_t s = f->record_buffer[0];
    if (s == kStatusActive) ++c.active;
    else if (s == kStatusDeleted) ++c.deleted;
    else if (s == kStatusUnused) ++c.unused;
    else ++c.other;
  }
  return c;
}

// Bytes of a file, -1 when it is not there.
int64_t size_of(const std::string& path) {
  // The word struct is needed because the type and the function share the name stat.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

const char* access_name(int method) {
  return method == kHashed ? "hashed" : method == kIndexed ? "indexed" : "sequential";
}

// The field names of an index's key.
std::vector<std::string> key_names(const Dictionary& d, int index) {
  std::vector<std::string> names;
  // The index number comes from the statistics, so it is checked against the dictionary; an
  // unknown one gives an empty key.
  if (index < 0 || static_cast<size_t>(index) >= d.indexes.size()) return names;
  for (int16_t number : d.indexes[static_cast<size_t>(index)]) {
    // Unused key slots hold 0, and the first of them ends the key.
    if (number < 1 || static_cast<size_t>(number) > d.fields.size()) break;
    const FieldEntry& fe = d.fields[static_cast<size_t>(number) - 1];
    names.emplace_back(fe.name, strnlen(fe.name, sizeof fe.name));
  }
  return names;
}

// Entries over the room of the index's nodes, in tenths of a percent.
int64_t fill_tenths(const dx::IndexStats& s) {
  // Adding half the room rounds to the nearest tenth: 130 entries in 3 blocks of capacity 50 give
  // (130000 + 75) / 150 = 867, shown as 86.7.
  int64_t room = s.blocks * s.capacity;
  return room > 0 ? (s.entries * 1000 + room / 2) / room : 0;
}

// Expects a value of 0 or more; a negative one would put a minus in both parts.
std::string tenths(int64_t t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }

// The pointer f is borrowed, so the ReadOpen that gave it must outlive this. The member index is
// filled only when has_index_file is true and index_missing is false.
struct Figures {
  std::string name;
  const FileControlBlock* f;
  Counts records;
  int64_t data_bytes, dict_bytes, index_bytes;  // -1: no such file
  bool has_index_file, index_missing;
  dx::IndexFileStats index;
};

std::string as_table(const Figures& s) {
  const FileControlBlock* f = s.f;
  std::string out;
  auto row = [&](const char* label, const std::string& value) {
    // Labels are padded to 12 columns. The buffer holds 15 characters and the longest label has
    // 10; a label over 15 would be cut.
    char b[16];
    std::snprintf(b, sizeof b, "%-12s", label);
    out += b + value + "\n";
  };
  row("file", s.name);
  row("access", access_name(f->access_method));
  row("record", std::to_string(f->record_length) + " bytes, data from byte " + std::to_string(f->data_offset));
  std::string records = std::to_string(s.records.active) + " active, " + std::to_string(s.records.deleted) + " deleted";
  if (f->access_method == kHashed)
    records += ", " + std::to_string(s.records.unused) + " of " + std::to_string(f->record_count) + " slots free";
  if (s.records.other > 0) records += ", " + std::to_string(s.records.other) + " unreadable or of no known status";
  row("records", records);
  row("data file", std::to_string(s.data_bytes) + " bytes");
  row("dictionary", std::to_string(s.dict_bytes) + " bytes");
  // Both early returns come before any use of s.index, which is empty in these cases.
  if (!s.has_index_file) {
    row("index file", "none");
    return out;
  }
  if (s.index_missing) {
    row("index file", "missing (zdb repair " + s.name + " makes it anew)");
    return out;
  }
  row("index file", std::to_string(s.index_bytes) + " bytes, " + std::to_string(s.index.blocks) + " blocks of 512 (" +
                        std::to_string(s.index.free_blocks) + " free)");
  out += "\n";
  // The headings are the first row of cells, so they count towards the column widths like the
  // figures.
  std::vector<std::vector<std::string>> cells = {{"index", "key", "depth", "blocks", "entries", "fill"}};
  for (const dx::IndexStats& i : s.index.indexes) {
    std::string key;
    for (const std::string& n : key_names(*f->dictionary, i.index)) key += (key.empty() ? "" : " ") + n;
    // An index without blocks has no room to compare with, so it shows a dash rather than 0.0%.
    cells.push_back({std::to_string(i.index), key, std::to_string(i.depth), std::to_string(i.blocks),
                     std::to_string(i.entries), i.blocks > 0 ? tenths(fill_tenths(i)) + "%" : "-"});
  }
  // One width for each of the six headings; a new column needs a larger count here.
  std::vector<size_t> width(6, 0);
  for (const auto& r : cells)
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  for (const auto& r : cells) {
    std::string line;
    for (size_t c = 0; c < r.size(); ++c) {
      std::string pad(width[c] - r[c].size(), ' ');
      if (c > 0) line += "  ";
      line += c == 1 ? r[c] + pad : pad + r[c];  // the key to the left, figures to the right
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string as_json(const Figures& s) {
  const FileControlBlock* f = s.f;
  // A size of -1 means that there is no such file and becomes null.
  auto num = [](int64_t v) { return v < 0 ? std::string("null") : std::to_string(v); };
  std::string out = "{\"file\":" + json_string(s.name) + ",\"access\":\"" + access_name(f->access_method) +
                    "\",\"record_length\":" + std::to_string(f->record_length) +
                    ",\"data_offset\":" + std::to_string(f->data_offset) +
                    ",\"active\":" + std::to_string(s.records.active) +
                    ",\"deleted\":" + std::to_string(s.records.deleted);
  if (f->access_method == kHashed)
    out += ",\"slots\":" + std::to_string(f->record_count) + ",\"free_slots\":" + std::to_string(s.records.unused);
  if (s.records.other > 0) out += ",\"unknown_status\":" + std::to_string(s.records.other);
  out += ",\"data_bytes\":" + num(s.data_bytes) + ",\"dictionary_bytes\":" + num(s.dict_bytes);
  // Each early return closes the object itself. A reader tells the cases apart by index_file, null
  // or "missing"; when the statistics are there, that member is absent and index_bytes stands in
  // its place.
  if (!s.has_index_file) return out + ",\"index_file\":null}\n";
  if (s.index_missing) return out + ",\"index_file\":\"missing\"}\n";
  out += ",\"index_bytes\":" + num(s.index_bytes) + ",\"index_blocks\":" + std::to_string(s.index.blocks) +
         ",\"free_blocks\":" + std::to_string(s.index.free_blocks) + ",\"indexes\":[";
  for (size_t k = 0; k < s.index.indexes.size(); ++k) {
    const dx::IndexStats& i = s.index.indexes[k];
    std::string key;
    for (const std::string& n : key_names(*f->dictionary, i.index)) key += (key.empty() ? "" : ",") + json_string(n);
    // The fill is a bare number such as 86.7, without the percent sign of the table, or null for
    // an index without blocks.
    out += std::string(k > 0 ? "," : "") + "{\"index\":" + std::to_string(i.index) + ",\"key\":[" + key +
           "],\"depth\":" + std::to_string(i.depth) + ",\"blocks\":" + std::to_string(i.blocks) +
           ",\"entries\":" + std::to_string(i.entries) + ",\"capacity\":" + std::to_string(i.capacity) +
           ",\"fill\":" + (i.blocks > 0 ? tenths(fill_tenths(i)) : "null") + "}";
  }
  return out + "]}\n";
}

}  // namespace

int stat_command(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    // The value may be the next argument or follow an equals sign; when the option is repeated,
    // the last one counts.
    if (a == "--format" && i + 1 < argc) value = argv[++i];
    else if (a.rfind("--format=", 0) == 0) value = a.substr(9);
    else {
      args.push_back(a);
      continue;
    }
    if (value != "table" && value != "json") return wrong_use("stat", "unknown stat format `" + value + "' (table or json)");
    json = value == "json";
  }
  if (args.size() != 1) return wrong_use("stat");
  // This object must stay in scope to the end, since f, path and state all come from it.
  ReadOpen file(args[0]);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  const std::string& path = file.path();
  const FileState& state = file.state();
  // The values are matched to the members by position, so a member added to Figures must be added
  // here in the same place.
  Figures s{args[0], f, count_records(f), size_of(path), size_of(path + ".d"), size_of(path + ".i"),
            dhasindex(f), state.index_missing, {}};
  // A return of 0 means failure. The call is skipped when there is no index file to read.
  if (s.has_index_file && !s.index_missing && dxstat(f, &s.index) == 0) {
    complain(args[0] + ".i: " + derrmsg() + " (zdb check tells more)");
    return 1;
  }
  const std::string text = json ? as_json(s) : as_table(s);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace zdb
