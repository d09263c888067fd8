// The work-file line read straight from the record's bytes against the
// line from the loaded fields, over keys of every type, each alone and all
// together, in both orders; and the keys that must go the loaded way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/data_fixture.h"
#include "opcodes.h"
#include "select/sort_keys.h"
#include "select/work_line.h"

namespace data_test {
namespace {

// Builds the work line of five records twice, once from the record's bytes in buffer_a and once
// from the fields after load_other_values, and expects the same text. compare_lines drives this
// for a given key list: it restarts the file, reads to its end and returns how many lines it
// compared. Another test pins the literal text, so that both ways can't be wrong alike, and the
// last checks which key lists work_line_reads_record turns down.
const char kSchema[] =
    "access indexed\n"
    "field id long\n"
    "field c char 6\n"
    "field s string 5\n"
    "field i integer\n"
    "field l long\n"
    "field r real\n"
    "field f real 4\n"
    "field m money\n"
    "field d date\n"
    "field t time\n"
    "field b boolean\n"
    "field a money[2]\n"
    "key id\n";

// Extremes, empty texts, texts that fill their width, separators inside.
const char kCsv[] =
    "id,c,s,i,l,r,f,m,d,t,b,a[1],a[2]\n"
    "1,Alice,Paris,12,70000,2.5,0.25,12000.00,2024-02-29,12:34:56,yes,1.00,2.00\n"
    "2,,,0,0,0,0,0.00,1900-01-01,00:00:00,no,0.00,0.00\n"
    "3,ABCDEF,VWXYZ,-32768,-2147483648,-0.000125,-1.5,-0.05,1800-01-01,23:59:59,yes,-1.00,3.00\n"
    "4,a^b,x^y,32767,2147483647,1000000000000000000000,340282346638528859811704183484516925440,1000000000000.00,2099-12-31,"
    "00:00:01,no,5.00,6.00\n"
    "5,  lead,s p,7,-7,123456.75,3.25,999.99,2000-01-01,06:00:00,yes,0.01,0.02\n";

// The variable other stands under _varf, so it is no field of the cust record, yet as a key it
// must give the same line both ways.
const char kReport[] = R"(
file _parmf
file cust path="$DATADIR/cust"
var id
var c
var s
var i
var l
var r
var f
var m
var d
var t
var b
var a
file _varf
var other type=long
main:
    end
)";

class WorkLineFromRecord : public ::testing::Test {
 protected:
  DataFixture fx{kSchema, kCsv, kReport};

  SortKey key(const char* name, int16_t order = kSortAscending) {
    return SortKey{static_cast<int16_t>(fx.var(name)), order, nullptr};
  }

  // Every record's line both ways; the lines compared and counted.
  int compare_lines(const SortKeyList& keys) {
    const int file = fx.file("cust");
    FileSymbol& f = fx.cust();
    // The key test calls this 13 times on one fixture, so each pass has to begin again at the
    // first record.
    f.eof_state = kEofRestart;
    int lines = 0;
    while (read_next(fx.rt, file) == 0) {
      std::string direct, loaded;
      // Has to come before load_other_values: until then the fields don't hold this record, so a
      // line wrongly taken from them would differ from the loaded one.
      append_work_line(fx.rt.image, file, keys, f.record_number, direct, f.buffer_a);
      load_other_values(fx.rt, file);
      append_work_line(fx.rt.image, file, keys, f.record_number, loaded);
      EXPECT_EQ(direct, loaded) << "record " << f.record_number;
      // Two empty lines would be equal as well; the caret shows that something was written.
      EXPECT_NE(loaded.find('^'), std::string::npos);
      ++lines;
    }
    return lines;
  }
};

TEST_F(WorkLineFromRecord, EveryKeyTypeGivesTheLoadedLine) {
  const char* names[] = {"id", "c", "s", "i", "l", "r", "f", "m", "d", "t", "b", "other"};
  SortKeyList all{};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    SortKeyList one{};
    one.key[0] = key(name);
    one.count = 1;
    ASSERT_TRUE(work_line_reads_record(fx.rt.image, fx.file("cust"), one));
    EXPECT_EQ(compare_lines(one), 5);
    // The count is read before it grows, so id (0) sorts ascending, c (1) descending, and so on in
    // turn.
    const int16_t order = all.count % 2 ? kSortDescending : kSortAscending;
    all.key[all.count++] = key(name, order);
  }
  ASSERT_TRUE(work_line_reads_record(fx.rt.image, fx.file("cust"), all));
  EXPECT_EQ(compare_lines(all), 5);
}

TEST_F(WorkLineFromRecord, TheTextsAreTheFieldsBytes) {
  SortKeyList keys{};
  keys.key[0] = key("c");
  keys.key[1] = key("s");
  keys.key[2] = key("m", kSortDescending);
  keys.count = 3;
  const int file = fx.file("cust");
  FileSymbol& f = fx.cust();
  f.eof_state = kEofRestart;
  std::vector<std::string> lines;
  while (read_next(fx.rt, file) == 0) {
    std::string line;
    append_work_line(fx.rt.image, file, keys, f.record_number, line, f.buffer_a);
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 5u);
  // Cutting at the last caret drops the record number but keeps the caret that closes the last
  // key.
  EXPECT_EQ(lines[0].substr(0, lines[0].rfind('^')), "Alice ^Paris^12000.00^");
  EXPECT_EQ(lines[1].substr(0, lines[1].rfind('^')), "      ^     ^0.00^");
  EXPECT_EQ(lines[2].substr(0, lines[2].rfind('^')), "ABCDEF^VWXYZ^-0.05^");
  // A caret inside a text comes out as a blank, since it would otherwise split the key: "a^b" in
  // six bytes gives "a b   ".
  EXPECT_EQ(lines[3].substr(0, lines[3].rfind('^')), "a b   ^x y  ^1000000000000.00^");
  EXPECT_EQ(lines[4].substr(0, lines[4].rfind('^')), "  lead^s p  ^999.99^");
}

TEST_F(WorkLineFromRecord, ArrayKeysGoTheLoadedWay) {
  const int file = fx.file("cust");
  SortKeyList keys{};
  keys.key[0] = key("c");
  keys.key[1] = key("a");  // a whole array
  keys.count = 2;
  EXPECT_FALSE(work_line_reads_record(fx.rt.image, file, keys));
  Value element = number_value(ValueType::LongInteger, 2);
  keys.key[1].subscript = &element;  // an element of it
  EXPECT_FALSE(work_line_reads_record(fx.rt.image, file, keys));
  // With the array key out of the count, c alone is accepted, so it was the array that caused the
  // refusals above.
  keys.count = 1;
  EXPECT_TRUE(work_line_reads_record(fx.rt.image, file, keys));
  // A field that lies beyond the record is not read from it.
  VarSymbol& c = fx.field("c");
  const int16_t offset = c.offset;
  // Only 2 of the 6 bytes of c now lie inside the record.
  c.offset = static_cast<int16_t>(fx.cust().record_length - 2);
  EXPECT_FALSE(work_line_reads_record(fx.rt.image, file, keys));
  c.offset = offset;
}

}  // namespace
}  // namespace data_test
