// load_report against zasm's writer, its mirror: every table field survives
// the round trip, and every cut of the file is refused without reading past it.
#include "load_report.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "report_model.h"

namespace {

ReportModel full_model() {
  ReportModel m;
  m.main_entry = 3;
  // The word after 30 is the statement's line, so line_number at position 3 is 2. The 0 between
  // the two statements belongs to neither.
  m.code = {30, 1, 0, 30, 2};  // End of code at 0 and at 3
  // The last number starts the file's chain of variables: cust points at variable 1, whose link is
  // 2, and variable 2 ends the chain with -1. The third name fills all sixteen stored bytes, with
  // no room for a terminator.
  m.files = {{"_parmf", 0, 0, 0}, {"cust", 1, 5, 1}, {"sixteen_chars_ab", 2, 1, -1}};
  m.vars = {
      {"$page", -1, 0, 0x0000, 2, 2, 2, 1, -1, -1},
      {"custno", 2, 1, 0x0604, 9, 4, 4, 1, -1, 0},
      {"amounts", -1, 1, 0x0012, 5, 40, 8, 5, 1, -1},
  };
  m.procs = {{"first", 0}, {"second", 3}};
  m.strings = {"", "${ZARTESTDIR}/cust", "$ZARTESTUNSET/x"};
  m.constants = {0.0, -1.5, 1e300};
  return m;
}

TEST(LoadReport, EveryTableFieldRoundTrips) {
  // Both variables must be settled before the load, which expands the paths: the set one gives
  // /srv/cust, and the unset one vanishes, leaving /x.
  setenv("ZARTESTDIR", "/srv", 1);
  unsetenv("ZARTESTUNSET");
  ReportModel m = full_model();
  std::vector<uint8_t> bytes = write_report(m);
  ReportImage im;
  std::string message;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(im.magic, 2256);
  EXPECT_EQ(im.code_size, 5);
  EXPECT_EQ(im.main_entry, 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(im.code[i], m.code[i]);
  ASSERT_EQ(im.file_count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(im.files[i].name, m.files[i].name);
    EXPECT_EQ(im.files[i].path_index, m.files[i].path_index);
    EXPECT_EQ(im.files[i].flags, m.files[i].flags);
    EXPECT_EQ(im.files[i].var_link, m.files[i].var_link);
    // library_file, like offset and value of the variables below, is not filled by loading and
    // must still be empty here.
    EXPECT_EQ(im.files[i].library_file, nullptr);
  }
  EXPECT_STREQ(im.files[0].path, "");
  EXPECT_STREQ(im.files[1].path, "/srv/cust");
  EXPECT_STREQ(im.files[2].path, "/x");
  ASSERT_EQ(im.var_count, 3);
  for (int i = 0; i < 3; ++i) {
    const VarSymbol& v = im.vars[i];
    const ModelVar& w = m.vars[i];
    EXPECT_EQ(v.name, w.name);
    EXPECT_EQ(v.link, w.link);
    EXPECT_EQ(v.file, w.file);
    EXPECT_EQ(v.flags, w.flags);
    EXPECT_EQ(v.type, w.type);
    EXPECT_EQ(v.length, w.length);
    EXPECT_EQ(v.esize, w.esize);
    EXPECT_EQ(v.elements, w.elements);
    EXPECT_EQ(v.total, w.total);
    EXPECT_EQ(v.total_subscript, w.total_subscript);
    EXPECT_EQ(v.offset, 0);
    EXPECT_EQ(v.value, nullptr);
  }
  ASSERT_EQ(im.proc_count, 2);
  EXPECT_STREQ(im.procs[1].name, "second");
  EXPECT_EQ(im.procs[1].start, 3);
  // procedure_name takes a code position, not a table index: 3 finds "second", and position 1,
  // where no procedure starts, gives "undefined".
  EXPECT_STREQ(procedure_name(im, 0), "first");
  EXPECT_STREQ(procedure_name(im, 3), "second");
  EXPECT_STREQ(procedure_name(im, 1), "undefined");
  EXPECT_TRUE(is_procedure_start(im, 3));
  EXPECT_FALSE(is_procedure_start(im, 4));
  EXPECT_EQ(line_number(im, 3), 2);
  ASSERT_EQ(im.string_count, 3);
  // The string table keeps the text as stored, references included; only the files' own path
  // copies are expanded.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(im.strings[i], m.strings[i]);
  ASSERT_EQ(im.constant_count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(im.constants[i], m.constants[i]);
}

TEST(LoadReport, FilesSharingAPathEachHaveTheirOwnCopy) {
  ReportModel m;
  m.code = {30, 1};
  m.files = {{"a", 0, 0, -1}, {"b", 0, 0, -1}};
  m.strings = {"/same/path"};
  std::vector<uint8_t> bytes = write_report(m);
  ReportImage im;
  std::string message;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message));
  EXPECT_STREQ(im.files[0].path, "/same/path");
  EXPECT_STREQ(im.files[1].path, "/same/path");
  // Both entries use string 0, yet neither the other's path nor the table's text may be shared,
  // since changing or freeing one would then reach the others.
  EXPECT_NE(im.files[0].path, im.files[1].path);
  EXPECT_NE(im.files[0].path, im.strings[0]);
}

// A table with no entries is a null pointer, not an empty block, and procedure_name has to cope
// with that.
TEST(LoadReport, AbsentTablesStayAbsent) {
  ReportModel m;
  m.code = {30, 1};
  std::vector<uint8_t> bytes = write_report(m);
  ReportImage im;
  std::string message;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message));
  EXPECT_EQ(im.files, nullptr);
  EXPECT_EQ(im.vars, nullptr);
  EXPECT_EQ(im.procs, nullptr);
  EXPECT_EQ(im.strings, nullptr);
  EXPECT_EQ(im.constants, nullptr);
  EXPECT_STREQ(procedure_name(im, 0), "undefined");
}

TEST(LoadReport, EveryCutIsRefused) {
  std::vector<uint8_t> bytes = write_report(full_model());
  // Cuts run from no bytes at all to one byte short, and each must give the same message; the
  // image is fresh each round so nothing carries over.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // A copy of exactly the cut length, so that a read past it is caught by
    // the address sanitizer.
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    ReportImage im;
    std::string message;
    EXPECT_FALSE(load_report(part.data(), part.size(), "cut.rpt", im, &message)) << cut;
    EXPECT_EQ(message, "cut.rpt is not a compiled report") << cut;
  }
}

TEST(LoadReport, MagicNumbers) {
  std::vector<uint8_t> bytes = write_report(full_model());
  std::string message;
  // The magic is stored low byte first, 2256 being 0x08D0. This makes it 2257, which asks for a
  // re-compile; 0xD2 below makes 2258, which is simply not a report.
  bytes[0] = 0xD1;
  {
    ReportImage im;
    EXPECT_FALSE(load_report(bytes.data(), bytes.size(), "old", im, &message));
    EXPECT_EQ(message, "old must be re-compiled with new compiler");
  }
  bytes[0] = 0xD2;
  {
    ReportImage im;
    EXPECT_FALSE(load_report(bytes.data(), bytes.size(), "x", im, &message));
    EXPECT_EQ(message, "x is not a compiled report");
  }
}

TEST(LoadReport, StoredNamesWithoutTerminatorAreCutAtSixteen) {
  ReportModel m = full_model();
  std::vector<uint8_t> bytes = write_report(m);
  ReportImage im;
  std::string message;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message));
  // The comparison reads up to a zero byte, so it needs the loaded name to have the terminator
  // that the sixteen stored bytes lack.
  EXPECT_STREQ(im.files[2].name, "sixteen_chars_ab");
}

}  // namespace
