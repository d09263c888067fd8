// load_report: reads a compiled report, part by part in file order, into the
// ReportImage. Each part has one function (load_code, load_file_table, ...),
// mirrored by zasm's writer.
#include "load_report.h"

#include <cstring>

#include "code_check.h"
#include "guarded_alloc.h"
#include "report_format.h"
#include "subenv.h"

namespace {

// Reads through the file's bytes; every read checks the remaining length.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  bool has(size_t n) const { return n <= size - pos; }
  bool word(int16_t* out) {
    if (!has(2)) return false;
    *out = get_le16(data + pos);
    pos += 2;
    return true;
  }
  // A count followed by count entries of entry_bytes each, all present.
  bool count(int16_t* out, size_t entry_bytes) {
    return word(out) && *out >= 0 && has(static_cast<size_t>(*out) * entry_bytes);
  }
  const uint8_t* bytes(size_t n) {
    const uint8_t* p = data + pos;
    pos += n;
    return p;
  }
};

void copy_name(char* dest, const uint8_t* src) {
  std::memcpy(dest, src, kStoredNameBytes);
  dest[kStoredNameBytes] = '\0';
}

bool load_code(Reader& r, ReportImage& image) {
  int16_t n, main_entry;
  if (!r.word(&n) || !r.word(&main_entry) || n < 0 || !r.has(static_cast<size_t>(n) * 2)) return false;
  image.code_size = n;
  image.main_entry = main_entry;
  image.code.reset(guarded_array<int16_t>(n, "pcode"));
  for (int i = 0; i < n; ++i) r.word(&image.code[i]);
  return true;
}

// A count, then that many entries of entry_bytes each, decoded one by one
// into a new zero-filled table ("purpose"); a count of 0 leaves the table
// absent.
template <class T, class Decode>
bool load_table(Reader& r, size_t entry_bytes, const char* purpose, int& count, Owned<T[]>& table,
                Decode decode) {
  int16_t n;
  if (!r.count(&n, entry_bytes)) return false;
  count = n;
  if (n == 0) return true;
  table.reset(guarded_array<T>(n, purpose));
  for (int i = 0; i < n; ++i) decode(r.bytes(entry_bytes), table[i]);
  return true;
}

bool load_file_table(Reader& r, ReportImage& image) {
  return load_table(r, kFileEntryBytes, "FILE symbol table", image.file_count, image.files,
                    [](const uint8_t* e, FileSymbol& f) {
                      copy_name(f.name, e + kFileNameAt);
                      f.path_index = get_le16(e + kFilePathAt);
                      f.flags = e[kFileFlagsAt];
                      f.reserved_byte = e[kFileReserved2At];
                      f.var_link = get_le16(e + kFileVarLinkAt);
                      f.reserved_words[0] = get_le16(e + kFileReserved3At);
                      f.reserved_words[1] = get_le16(e + kFileReserved3At + 2);
                    });
}

bool load_var_table(Reader& r, ReportImage& image) {
  return load_table(r, kVarEntryBytes, "field, variable, parameter table", image.var_count, image.vars,
                    [](const uint8_t* e, VarSymbol& v) {
                      copy_name(v.name, e + kVarNameAt);
                      v.link = get_le16(e + kVarLinkAt);
                      v.file = get_le16(e + kVarFileAt);
                      v.flags = static_cast<uint16_t>(get_le16(e + kVarFlagsAt));
                      v.type = get_le16(e + kVarTypeAt);
                      v.length = get_le16(e + kVarLengthAt);
                      v.esize = get_le16(e + kVarEsizeAt);
                      v.elements = get_le16(e + kVarElementsAt);
                      v.total = get_le16(e + kVarTotalAt);
                      v.total_subscript = get_le16(e + kVarTotalSubAt);
                    });
}

bool load_proc_table(Reader& r, ReportImage& image) {
  return load_table(r, kProcEntryBytes, "procedure table", image.proc_count, image.procs,
                    [](const uint8_t* e, ProcSymbol& p) {
                      copy_name(p.name, e + kProcNameAt);
                      p.start = get_le16(e + kProcStartAt);
                    });
}

bool load_string_table(Reader& r, ReportImage& image) {
  int16_t n;
  if (!r.count(&n, 2)) return false;  // at least the length words must follow
  if (n == 0) return true;
  image.strings.reset(guarded_array<char*>(n, "string table"));
  for (int i = 0; i < n; ++i) {
    int16_t length;  // counts the stored terminating zero
    if (!r.word(&length) || length < 1 || !r.has(static_cast<size_t>(length))) return false;
    const uint8_t* text = r.bytes(length);
    if (text[length - 1] != 0) return false;
    image.strings[i] = static_cast<char*>(guarded_alloc(length, "string constant"));
    image.string_count = i + 1;  // from here on the table owns this text
    std::memcpy(image.strings[i], text, length);
  }
  return true;
}

bool load_constant_table(Reader& r, ReportImage& image) {
  return load_table(r, 8, "constant table", image.constant_count, image.constants,
                    [](const uint8_t* e, double& x) { x = get_le_double(e); });
}

bool var_index_or_none(int16_t index, const ReportImage& image) {
  return index == -1 || (index >= 0 && index < image.var_count);
}

// A chain of fields from first, through Link, must end at -1 within V steps.
bool chain_ends(int16_t first, const ReportImage& image) {
  int steps = 0;
  for (int16_t v = first; v != -1; v = image.vars[v].link)
    if (++steps > image.var_count) return false;
  return true;
}

// Every entry of a FILE entry's chain belongs to that entry, so no entry is
// on two chains (each file's fields have one place in one record layout).
bool chain_is_own(int file, const ReportImage& image) {
  for (int16_t v = image.files[file].var_link; v != -1; v = image.vars[v].link)
    if (image.vars[v].file != file) return false;
  return true;
}

// Table indexes that later steps follow without checking.
bool check_tables(const ReportImage& image) {
  for (int i = 0; i < image.var_count; ++i) {
    const VarSymbol& v = image.vars[i];
    if (!var_index_or_none(v.link, image)) return false;
    if (v.file < 0 || v.file >= image.file_count) return false;
    if (v.total >= image.var_count) return false;
  }
  for (int i = 0; i < image.file_count; ++i) {
    const FileSymbol& f = image.files[i];
    if (f.path_index < 0 || f.path_index >= image.string_count) return false;
    if (!var_index_or_none(f.var_link, image) || !chain_ends(f.var_link, image)) return false;
    if (!chain_is_own(i, image)) return false;
  }
  for (int i = 0; i < image.proc_count; ++i)
    if (image.procs[i].start < 0 || image.procs[i].start >= image.code_size) return false;
  return true;
}

void expand_paths(ReportImage& image) {
  for (int i = 0; i < image.file_count; ++i) {
    FileSymbol& f = image.files[i];
    f.path = guarded_text_copy(subenv(image.strings[f.path_index]).c_str());
  }
}

std::string with_name(const char* name, const char* text) { return std::string(name) + text; }

}  // namespace

namespace {

bool load(const uint8_t* data, size_t size, const char* name, ReportImage& image, std::string* message,
          bool check_code) {
  Reader r{data, size};
  int16_t magic;
  if (r.word(&magic) && magic == kMagicPrevious) {
    *message = with_name(name, " must be re-compiled with new compiler");
    return false;
  }
  *message = with_name(name, " is not a compiled report");
  if (r.pos == 0 || magic != kMagicCurrent) return false;
  image.magic = magic;
  if (!load_code(r, image) || !load_file_table(r, image) || !load_var_table(r, image) ||
      !load_proc_table(r, image) || !load_string_table(r, image) || !load_constant_table(r, image))
    return false;
  if (!check_tables(image)) return false;
  if (check_code && !check_report_code(code_view(image), image.main_entry).ok) return false;
  expand_paths(image);
  message->clear();
  return true;
}

}  // namespace

bool load_report(const uint8_t* data, size_t size, const char* name, ReportImage& image, std::string* message) {
  return load(data, size, name, image, message, true);
}

bool load_report_tables(const uint8_t* data, size_t size, const char* name, ReportImage& image,
                        std::string* message) {
  return load(data, size, name, image, message, false);
}
