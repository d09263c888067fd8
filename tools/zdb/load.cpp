// load: `zdb load [--unique] [--format csv|json|table] N FILE` inserts
// the records of a CSV file, or of JSON Lines or a table as `zdb dump
// --format json|table` writes them (`-`: the standard input), into data
// file N through the library, so every index is kept in step. A CSV file's
// first line (a table's header) names the fields (a name may carry a
// subscript: amount[2]); fields not named are left zero; a name given
// twice, or two names that share bytes of the record (a sub-field and its
// field), are refused. Each JSON line is one object that gives every field
// dump writes, each once, and no other. Every line is read and converted
// first (into a spool that spills into an unnamed file beside the data
// file, so the memory held does not grow with the input), so a bad value
// refuses the whole load and changes nothing. A file that is damaged (a
// partial last record, a missing index file, an index that does not agree
// with the data) is not written to. With --unique a row whose primary key
// is already in the file, or on an earlier row, refuses the load before
// anything is inserted.
//
// Into a sequential or indexed file that is not logged and has no deleted
// records for inserts to take, the load is all or nothing (load_whole): a
// failure, a signal or a kill anywhere leaves the file as it was. Its
// records go after the file's own, in batches (one write per batch), and
// their index is made beside the old one and renamed over it at the end:
// a copy of the old index that takes the new entries, or, into a file
// that held no records, an index built once from the records, bottom-up.
// Other files take the rows through dinsertn one at a time, in batches; an
// insert that fails stops such a load after the records already inserted,
// and says how many.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "csv.h"
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "file_state.h"
#include "beside.h"
#include "index_beside.h"
#include "load_journal.h"
#include "json.h"
#include "progress_input.h"
#include "record_json.h"
#include "row_spool.h"
#include "table.h"
#include "stop.h"
#include "sys/sysfile.h"
#include "dt/dt.h"

namespace zdb {
namespace {

// The bytes of records a batch of the insert holds (at least one record).
constexpr size_t kBatchBytes = size_t(64) << 10;

// The directory part of a path, "." when it has none.
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes of the record's primary key, read from a whole record.
std::string key_bytes(const FileControlBlock* f, const uint8_t* record) {
  std::string k;
  for (const KeyPart& p : f->key_lists[0])
    k.append(reinterpret_cast<const char*>(record + f->data_offset + p.offset), p.length);
  return k;
}

// The primary key of a whole record as text, its parts separated by commas.
// A whole record built from a caller's buffer laid out by the field list.
std::vector<uint8_t> as_record(const FileControlBlock* f, const std::vector<uint8_t>& buffer) {
  std::vector<uint8_t> rec(f->record_length, 0);
  for (const FieldMap& m : *f->field_list)
    if (m.record_offset + m.length <= rec.size())
      std::memcpy(rec.data() + m.record_offset, buffer.data() + m.buffer_offset, m.length);
  return rec;
}

// Refuses a row whose key is in the file or on an earlier row. True when
// every key is new.
bool keys_are_new(FileControlBlock* f, const std::string& csv, RowSpool& rows) {
  std::map<std::string, long> seen;  // key bytes -> line, 0 for the file
  int32_t count = dnrec(f);
  for (int32_t r = 1; r <= count; ++r) {
    if (dread(f, r) == 0) {
      (void)derror();
      continue;
    }
    if (f->record_buffer[0] == kStatusActive) seen.emplace(key_bytes(f, f->record_buffer.data()), 0);
  }
  Row row;
  if (!rows.rewind()) return true;  // the caller tells the spool's failure
  while (rows.next(&row)) {
    std::vector<uint8_t> rec = as_record(f, row.buffer);
    auto [at, added] = seen.emplace(key_bytes(f, rec.data()), row.line);
    if (added) continue;
    complain(csv + ": line " + std::to_string(row.line) + ": primary key `" + record_key_text(f, rec.data()) + "' " +
             (at->second == 0 ? std::string("is already in the file")
                              : "is on line " + std::to_string(at->second) + " too") +
             " (--unique)");
    return false;
  }
  return true;
}

// Refuses a header that names a field twice or two fields sharing bytes.
bool header_is_sound(const FileControlBlock* f, const std::string& csv, const std::vector<std::string>& header) {
  const std::vector<FieldMap>& map = *f->field_list;
  for (size_t i = 0; i < header.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (header[i] == header[j]) {
        complain(csv + ": line 1: field " + header[i] + " is named twice");
        return false;
      }
      const FieldMap &a = map[i], &b = map[j];
      if (a.record_offset < b.record_offset + b.length && b.record_offset < a.record_offset + a.length) {
        complain(csv + ": line 1: fields " + header[j] + " and " + header[i] +
                 " share bytes of the record (a field and a part of it); name one of them");
        return false;
      }
    }
  }
  return true;
}

// Makes the header's names, in its order, the field list of f: the size of
// the buffer a row is converted into, or -1 (said) when a name is no field
// of f or the header is not sound.
int32_t list_header(FileControlBlock* f, const std::string& source, const std::vector<std::string>& header) {
  const int32_t size = list_fields(f, header);
  if (size < 0) {
    complain(source + ": line 1: " + derrmsg());
    return -1;
  }
  return header_is_sound(f, source, header) ? size : -1;
}

// Reads JSON Lines into rows, laid out by the field list of dump's names.
bool read_json_rows(std::istream& in, FileControlBlock* f, const std::string& source,
                    const std::vector<DumpField>& fields, int32_t size, RowSpool& rows) {
  const std::vector<FieldMap>& map = *f->field_list;
  std::vector<size_t> first_map(fields.size());
  for (size_t k = 0, m = 0; k < fields.size(); m += static_cast<size_t>(fields[k].elements), ++k) first_map[k] = m;
  std::string text, error;
  JsonObject members;
  for (long line = 1; std::getline(in, text); ++line) {
    auto fail = [&](const std::string& why) {
      complain(source + ": line " + std::to_string(line) + ": " + why);
      return false;
    };
    if (text.find('\0') != std::string::npos) return fail("a NUL byte");
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;  // a blank line
    if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (!parse_json_object(text, members, error)) return fail(error);
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    std::vector<bool> given(fields.size(), false);
    for (const auto& [name, value] : members) {
      size_t k = 0;
      while (k < fields.size() && fields[k].name != name) ++k;
      if (k == fields.size()) return fail("field `" + name + "' is not in the dictionary");
      if (given[k]) return fail("field " + name + " is given twice");
      given[k] = true;
      const DumpField& d = fields[k];
      if (d.array && value.kind == JsonValue::kArray) {
        if (value.items.size() != static_cast<size_t>(d.elements))
          return fail("field " + name + ": " + std::to_string(value.items.size()) + " elements, the array has " +
                      std::to_string(d.elements));
        for (int e = 0; e < d.elements; ++e) {
          const FieldMap& m = map[first_map[k] + static_cast<size_t>(e)];
          if (!json_to_field(value.items[static_cast<size_t>(e)], m.type, m.length, b.data() + m.buffer_offset, error))
            return fail("field " + name + "[" + std::to_string(e + 1) + "]: " + error);
        }
      } else if (d.array && value.kind != JsonValue::kNull) {
        return fail("field " + name + ": wants an array of " + std::to_string(d.elements) + ", not " +
                    json_kind_name(value.kind));
      } else {
        for (int e = 0; e < d.elements; ++e) {
          const FieldMap& m = map[first_map[k] + static_cast<size_t>(e)];
          if (!json_to_field(value, m.type, m.length, b.data() + m.buffer_offset, error))
            return fail("field " + name + ": " + error);
        }
      }
    }
    for (size_t k = 0; k < fields.size(); ++k)
      if (!given[k]) return fail("field " + fields[k].name + " is missing");
    rows.push_back({line, std::move(b)});
  }
  if (in.bad()) {
    complain("can't read " + source + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Reads a CSV file into rows: its header sets the field list.
bool read_csv_rows(std::istream& in, FileControlBlock* f, const std::string& source, RowSpool& rows) {
  // A byte-order mark before the header is no part of it.
  if (in.peek() == 0xEF) {
    char bom[3] = {};
    in.read(bom, 3);
    if (in.gcount() != 3 || std::memcmp(bom, "\xEF\xBB\xBF", 3) != 0) {
      in.clear();
      for (std::streamsize i = in.gcount(); i > 0; --i) in.unget();
    }
  }
  std::vector<std::string> header, row;
  std::string error;
  long lines = 0;
  CsvReader csv(in);
  size_t fields = 0;
  if (!csv.next(header, &fields, error, &lines) || fields == 0) {
    complain(source + ": line 1: " + (error.empty() ? "no header line naming the fields" : error));
    return false;
  }
  header.resize(fields);
  const int32_t size = list_header(f, source, header);
  if (size < 0) return false;
  const std::vector<FieldMap>& map = *f->field_list;
  Row converted{0, std::vector<uint8_t>(static_cast<size_t>(size))};
  while (true) {
    const long line = lines + 1;
    if (!csv.next(row, &fields, error, &lines)) {
      if (!error.empty()) {
        complain(source + ": line " + std::to_string(line) + ": " + error);
        return false;
      }
      break;
    }
    if (fields == 0) continue;  // a blank line
    if (fields != header.size()) {
      complain(source + ": line " + std::to_string(line) + ": " + std::to_string(fields) +
               " fields, the header names " + std::to_string(header.size()));
      return false;
    }
    std::fill(converted.buffer.begin(), converted.buffer.end(), 0);
    for (size_t i = 0; i < fields; ++i) {
      const FieldMap& m = map[i];
      if (!text_to_field(row[i], m.type, m.length, converted.buffer.data() + m.buffer_offset, error)) {
        complain(source + ": line " + std::to_string(line) + ": field " + header[i] + ": " + error);
        return false;
      }
    }
    converted.line = line;
    rows.push_back(converted);
  }
  if (in.bad()) {
    complain("can't read " + source + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

// Reads a table as dump --format table writes it: its header sets the
// field list.
bool read_table_rows(std::istream& in, FileControlBlock* f, const std::string& source, RowSpool& rows) {
  TableReader table(in);
  std::vector<std::string> header, row;
  std::string error;
  if (!table.header(header, error)) {
    complain(source + ": line " + std::to_string(table.line()) + ": " + error);
    return false;
  }
  const int32_t size = list_header(f, source, header);
  if (size < 0) return false;
  const std::vector<FieldMap>& map = *f->field_list;
  while (table.record(row, error)) {
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < row.size(); ++i) {
      const FieldMap& m = map[i];
      if (!text_to_field(row[i], m.type, m.length, b.data() + m.buffer_offset, error)) {
        complain(source + ": line " + std::to_string(table.line()) + ": field " + header[i] + ": " + error);
        return false;
      }
    }
    rows.push_back({table.line(), std::move(b)});
  }
  if (!error.empty()) {
    complain(source + ": line " + std::to_string(table.line()) + ": " + error);
    return false;
  }
  return true;
}

// True when every record of a load goes after the last one: a sequential
// or indexed file, not logged, without a chain of deleted records that
// inserts take from. Such a load changes no byte the file held before.
bool only_adds_at_the_end(FileControlBlock* f) {
  if ((f->access_method != kSequential && f->access_method != kIndexed) || f->log_flag != 0) return false;
  if ((f->flags & kFlagReuse) == 0 || f->data_offset + 4u > f->record_length) return true;
  if (dread(f, 0) == 0) {
    (void)derror();  // no control record yet: the first insert makes it
    return true;
  }
  return f->record_buffer[0] != kStatusActive;
}

// A load that only adds records at the end, all or nothing: under the
// journal of load_journal.h the records go after the old ones, and their
// index is made beside the old index (a copy of it that takes the new
// entries one by one, or, for a file that held no records, an index built
// once from the records, bottom-up) and put in its place at the end. A
// failure, a signal or running out of memory anywhere puts the file back
// as it was; so does the next zdb command after a kill.
int load_whole(const std::string& name, OpenFile& file, RowSpool& records, size_t per_batch) {
  FileControlBlock* f = file.get();
  const std::string path = f->name;
  const size_t total = records.size(), size = records.row_size();
  const int32_t existing = dnrec(f);
  const bool indexed = dhasindex(f);
  const bool rebuild = indexed && existing == 0;
  const int64_t size_before = sys::file_size(f->data_handle);
  std::string error;
  if (existing < 0 || size_before < 0) {
    complain(name + ": " + derrmsg() + " (nothing was loaded)");
    return 1;
  }
  if (!begin_load_journal(path, size_before, error)) {
    complain(name + ": " + error + " (nothing was loaded)");
    return 1;
  }
  // Running out of memory unwinds through here: the file is put back as it
  // was before the program says so.
  struct Undo {
    OpenFile& file;
    const std::string& path;
    bool armed = true;
    ~Undo() {
      if (!armed) return;
      try {
        if (file.get() != nullptr) (void)dclose(file.release());
        std::string ignored;
        (void)undo_cut_load(path, ignored);
      } catch (...) {
      }
    }
  } undo{file, path};
  // Closes the file if it is still open and puts it back as it was; what
  // is said after `name: `.
  auto give_up = [&](const std::string& what) {
    undo.armed = false;
    if (file.get() != nullptr) (void)dclose(file.release());
    std::string undo_error;
    if (undo_cut_load(path, undo_error) == CutLoad::Failed)
      complain(name + ": " + what + "; the load could not be undone yet (" + undo_error +
               "): the next zdb command on the file undoes it");
    else
      complain(name + ": " + what + " (nothing was loaded)");
    return 1;
  };
  auto stopped = [&](size_t done) {
    return give_up(std::string(stopped_by()) + " after " + std::to_string(done) + " of " + std::to_string(total) +
                   " records");
  };
  if (indexed && !open_index_beside(f, !rebuild, error)) return give_up(error);
  std::vector<uint8_t> batch(per_batch * size);
  std::vector<long> lines(per_batch);
  tools::Progress inserting("load " + name, "records", total);
  for (size_t i = 0; i < total;) {
    inserting.update(i);
    if (stop_requested()) return stopped(i);
    size_t k = 0;
    const size_t want = std::min(per_batch, total - i);
    while (k < want && records.next(&lines[k], batch.data() + k * size, size)) ++k;
    const int32_t added = k == 0 ? 0
                          : rebuild ? dappendn(batch.data(), size, static_cast<int32_t>(k), f)
                                    : dinsertn(batch.data(), size, static_cast<int32_t>(k), f);
    if (added < static_cast<int32_t>(k))
      return give_up("record of line " + std::to_string(lines[static_cast<size_t>(added)]) + ": " + derrmsg());
    i += k;
    if (k < want) return give_up(records.failed());
  }
  inserting.finish();
  // The records start on their way to the disk while the index is made.
  start_writeback(f->data_handle);
  if (indexed) {
    if (!put_index_beside_in_place(file.release(), rebuild, error, stop_requested))
      return error.empty() ? stopped(total) : give_up(error);
  } else {
    if (dclose(file.release()) != 1) return give_up(derrmsg());
    if (!sync_file(path, error)) return give_up(error);
    if (stop_requested()) return stopped(total);
  }
  // The load stands from here on.
  undo.armed = false;
  if (!end_load_journal(path, indexed, error)) {
    complain(name + ": " + error + " (the records were loaded)");
    return 1;
  }
  return 0;
}

// Standard input can be read: open, and not the write-only stand-in the
// program put on it when it was started closed. False with errno set.
bool standard_input_readable() {
  const int flags = fcntl(0, F_GETFL);
  if (flags < 0) return false;
  if ((flags & O_ACCMODE) == O_WRONLY) {
    errno = EBADF;
    return false;
  }
  return true;
}

}  // namespace

int load_command(int argc, char** argv) {
  bool unique = false;
  std::string format = "csv";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--unique") {
      unique = true;
      continue;
    }
    if (a == "--format" && i + 1 < argc) format = argv[++i];
    else if (a.rfind("--format=", 0) == 0) format = a.substr(9);
    else {
      args.push_back(a);
      continue;
    }
    if (format != "csv" && format != "json" && format != "table") {
      return wrong_use("load", "unknown load format `" + format + "' (csv, json or table)");
    }
  }
  if (args.size() != 2) {
    return wrong_use("load");
  }
  const std::string name = args[0], source = args[1] == "-" ? "standard input" : args[1];
  std::ifstream file_in;
  std::istream* input = &std::cin;
  if (args[1] != "-") {
    file_in.open(args[1], std::ios::binary);
    if (!file_in) {
      complain("can't read " + source + ": " + std::strerror(errno));
      return 1;
    }
    input = &file_in;
  } else if (!standard_input_readable()) {
    complain("can't read " + source + ": " + std::strerror(errno));
    return 1;
  }
  // The writer's lock first: nothing of the file is read before it is held.
  // SIGINT and SIGTERM from here on end a wait for it, or the load at the
  // next record boundary.
  arm_stop_signals();
  FileLockHold lock;
  if (!hold_file_lock(name, Use::Change, lock)) return 1;
  FileState state = inspect_files(data_path_of(name));
  std::string refusal = refusal_before_open(name, state);
  if (!refusal.empty()) {
    complain(refusal);
    return 1;
  }
  OpenFile file(name.c_str(), Use::Change, &lock);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  if (unique && f->highest_index < 0) {
    complain(name + " has no primary key for --unique to compare");
    return 1;
  }
  RowSpool records(directory_of(f->name));
  ProgressInput reading("load " + name, args[1], *input);
  if (format == "json") {
    const std::vector<DumpField> fields = dump_fields(*f->dictionary);
    const int32_t size = list_fields(f, dump_names(fields));
    if (size < 0) {
      complain(name + ": " + derrmsg());
      return 1;
    }
    if (!read_json_rows(*input, f, source, fields, size, records)) return 1;
  } else if (format == "table") {
    if (!read_table_rows(*input, f, source, records)) return 1;
  } else if (!read_csv_rows(*input, f, source, records)) {
    return 1;
  }
  reading.finish();
  if (!records.failed().empty()) {
    complain(name + ": " + records.failed() + " (nothing was loaded)");
    return 1;
  }
  refusal = refusal_after_open(name, f);
  if (!refusal.empty()) {
    complain(refusal);
    return 1;
  }
  if (unique && !keys_are_new(f, source, records)) return 1;
  if (!records.rewind()) {
    complain(name + ": " + records.failed() + " (nothing was loaded)");
    return 1;
  }
  const size_t total = records.size(), size = records.row_size();
  const size_t per_batch = std::max<size_t>(1, kBatchBytes / std::max<size_t>({size, f->record_length, 1}));
  if (total > 0 && only_adds_at_the_end(f)) return load_whole(name, file, records, per_batch);
  // One record at a time through the library (a hashed or logged file, or
  // one whose deleted records are taken again): in batches, each record
  // with its index entries.
  std::vector<uint8_t> batch(per_batch * size);
  std::vector<long> lines(per_batch);
  tools::Progress inserting("load " + name, "records", total);
  for (size_t i = 0; i < total;) {
    inserting.update(i);
    if (stop_requested()) {
      // Between two batches: the file is closed whole, with its indexes.
      bool closed = dclose(file.release()) == 1;
      complain(name + ": " + stopped_by() + " after " + std::to_string(i) + " of " + std::to_string(total) +
               " records loaded" + (closed ? "; the file is closed and sound" : std::string("; ") + derrmsg()));
      return 1;
    }
    size_t k = 0;
    const size_t want = std::min(per_batch, total - i);
    while (k < want && records.next(&lines[k], batch.data() + k * size, size)) ++k;
    const int32_t added = k == 0 ? 0 : dinsertn(batch.data(), size, static_cast<int32_t>(k), f);
    if (added < static_cast<int32_t>(k)) {
      complain(name + ": record of line " + std::to_string(lines[static_cast<size_t>(added)]) + ": " + derrmsg() +
               " (" + std::to_string(i + static_cast<size_t>(added)) + " records loaded before it)");
      return 1;
    }
    i += k;
    if (k < want) {
      complain(name + ": " + records.failed() + " (" + std::to_string(i) + " records loaded before it)");
      return 1;
    }
  }
  // The close writes out what the library still holds: its failure is the
  // load's failure.
  if (dclose(file.release()) != 1) {
    complain(name + ": " + derrmsg() + " (the records were inserted; `zdb check' tells whether the indexes need `zdb reindex')");
    return 1;
  }
  return 0;
}

}  // namespace zdb
