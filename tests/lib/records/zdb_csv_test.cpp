// CSV quoting through the built zdb: texts holding the characters CSV gives
// a meaning (quote, comma, line end, carriage return), blanks at either
// end and an empty text come out of `zdb dump` quoted where they must be,
// and a dump loaded into a fresh file dumps the same again.
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "recfixture.h"
#include "zdb_dir_test.h"

namespace {

std::string schema(const std::string& name) {
  return "file " + name +
         "\n"
         "access indexed\n"
         "field code char 6\n"
         "field text string 40\n"
         "key code\n";
}

class ZdbCsv : public rectest::ZdbDirTest {};

TEST_F(ZdbCsv, SpecialCharactersRoundTripThroughDumpAndLoad) {
  // Each record as dump must write it: a text is quoted when it holds a
  // quote (doubled inside), a comma, a line end or a carriage return.
  struct Case {
    const char* code;
    const char* text;  // the stored text
    const char* csv;   // its field in the dump
  } cases[] = {
      {"Q1", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"Q2", "\"", "\"\"\"\""},
      {"Q3", "\"lead", "\"\"\"lead\""},
      {"C1", "a,b", "\"a,b\""},
      {"C2", ",", "\",\""},
      {"N1", "line\nend", "\"line\nend\""},
      {"N2", "\n", "\"\n\""},
      {"R1", "cr\rhere", "\"cr\rhere\""},
      {"R2", "crlf\r\ninside", "\"crlf\r\ninside\""},
      {"R3", "ends in cr\r", "\"ends in cr\r\""},
      {"B1", "  blanks both ends  ", "  blanks both ends  "},
      {"B2", "   ", "   "},
      {"E1", "", ""},
      {"M1", "all: \", \n \r", "\"all: \"\", \n \r\""},
  };
  std::string csv = "code,text\n";
  for (const Case& c : cases) csv += std::string(c.code) + "," + c.csv + "\n";
  write("notes.schema", schema("notes"));
  ASSERT_EQ(zdb("create notes.schema"), 0) << err_;
  write("in.csv", csv);
  ASSERT_EQ(zdb("load notes in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump notes"), 0) << err_;
  EXPECT_EQ(out_, csv);
  const std::string dump = out_;

  // The values stored are the texts themselves, read back by the library.
  FileControlBlock* f = dopen((dir_ + "/notes").c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  std::vector<uint8_t> b(f->record_length, 0);
  int32_t r = dfind(b.data(), f);
  for (const Case& c : cases) {
    ASSERT_GT(r, 0) << c.code;
    const char* text = reinterpret_cast<const char*>(b.data() + 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 2), c.code);
    EXPECT_EQ(std::string(text, strnlen(text, 40)), c.text) << c.code;
    r = dfindn(b.data(), f);
  }
  EXPECT_LE(r, 0);
  dclose(f);

  // The dump loaded into a fresh file gives the same dump.
  write("copy.schema", schema("copy"));
  ASSERT_EQ(zdb("create copy.schema"), 0) << err_;
  write("dump.csv", dump);
  ASSERT_EQ(zdb("load copy dump.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump copy"), 0) << err_;
  EXPECT_EQ(out_, dump);
}

}  // namespace
