// table_dump: prints the FILE, VAR, PROC, string and constant tables, the
// code size and the MAIN entry point through the trace printer.
#include "table_dump.h"

#include "messages.h"
#include "runtime.h"

// Walks kOrder in print order, not bit order, so 0x0105 gives "wut": 0x0100, then 0x0001, then
// 0x0004. Bits without an entry print nothing, and flags of 0 leave an empty string.
void flag_letters(unsigned flags, char* out) {
  static constexpr struct {
    unsigned bit;
    char letter;
  } kOrder[] = {{0x0002, 'b'}, {0x0100, 'w'}, {0x0001, 'u'}, {0x0200, 'k'}, {0x0400, 'i'},
                {0x0004, 't'}, {0x0008, 'r'}, {0x0080, 'c'}, {0x0010, 'a'}, {0x0020, 'm'}};
  for (const auto& f : kOrder)
    if (flags & f.bit) *out++ = f.letter;
  *out = '\0';
}

const char* type_name(int type) {
  // Codes 2 and 9 share one printed name. The empty entry at 0 lets a code serve directly as the
  // index.
  static constexpr const char* kNames[] = {"",     "char",    "integer", "real", "date",
                                           "money", "boolean", "string",  "time", "integer"};
  return type >= 1 && type <= 9 ? kNames[type] : "";
}

// Each section prints its heading even when its count is 0. A row is built from several trace
// calls and only the last one ends the line, so output added between them would split the row.
void table_dump(const Runtime& rt) {
  const ReportImage& im = rt.image;
  trace(rt, "\tReport writer tables\n\n");
  trace(rt, "File#\tFile name\tPath name\tVar Link\n");
  for (int i = 0; i < im.file_count; ++i) {
    const FileSymbol& f = im.files[i];
    trace(rt, "%2d\t%-16s", i, f.name);
    // A null path must become "", because %s needs a valid string.
    trace(rt, "%-16s", f.path ? f.path : "");
    trace(rt, "%3d\n", f.var_link);
  }
  trace(rt, "\nVar#\tVariable name\tLink\tFlags\tType\t#elem\tEsize\tOffset\tTotal\n");
  for (int i = 0; i < im.var_count; ++i) {
    const VarSymbol& v = im.vars[i];
    // Ten letters plus the terminator, the most flag_letters can write.
    char letters[11];
    flag_letters(v.flags, letters);
    trace(rt, "%3d\t%-16s%3d", i, v.name, v.link);
    trace(rt, "\t%s", letters);
    trace(rt, "\t%s\t%2d", type_name(v.type), v.elements);
    trace(rt, "\t%2d\t%3d", v.esize, v.offset);
    trace(rt, "\t%3d\n", v.total);
  }
  trace(rt, "\nProc#\tProc name\tStart address\n");
  for (int i = 0; i < im.proc_count; ++i) trace(rt, "%2d\t%-16s%4d\n", i, im.procs[i].name, im.procs[i].start);
  trace(rt, "\nStrings\n");
  for (int i = 0; i < im.string_count; ++i) trace(rt, "  [%d]\t\"%s\"\n", i, im.strings[i]);
  trace(rt, "\nConstants\n");
  for (int i = 0; i < im.constant_count; ++i) trace(rt, "  [%d]\t%g\n", i, im.constants[i]);
  trace(rt, "\nCode size: %d\nMAIN entry point: %d", im.code_size, im.main_entry);
  trace(rt, "\n\f");
}
