// Tests of zdb's schema text form: placement of fields, keys, and the error
// for each kind of mistake.
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "schema.h"

namespace {

// The tests feed schema text to zdb::parse_schema and compare the resulting dictionary, or the
// error text, with exact values. Valid texts go through parse_ok, which records a failure with the
// parser's message but still returns the schema, so the caller's checks run on. The last test
// sends a dictionary through print_schema and back to show that nothing is lost on the way.
zdb::Schema parse_ok(const std::string& text) {
  zdb::Schema s;
  std::string error;
  EXPECT_TRUE(zdb::parse_schema(text, s, error)) << error;
  return s;
}

TEST(ZdbSchemaTest, FieldsArePlacedOneAfterAnother) {
  zdb::Schema s = parse_ok(
      "file stock   # comment\n"
      "field code char 6\n"
      "field part char 2 sub\n"
      "field rest char 4 sub\n"
      "field qty integer\n"
      "field amount money[5]\n"
      "field names char 10[3]\n"
      "field small real 4\n"
      "field over char 2 at 79 sub\n"
      "field padded char 3 length 5\n"
      "field loose long at 100\n");
  EXPECT_EQ(s.file, "stock");
  const auto& f = s.dict.fields;
  ASSERT_EQ(f.size(), 10u);
  // Sub-fields lie inside the field before them and don't move the next position: part and rest
  // cover bytes 0 to 5 of code, and qty follows at 6. Likewise over sits at 79 inside small (78 to
  // 81), so padded starts at 82. The length of padded is 5 although its one element takes 3, and
  // loose skips ahead to 100.
  struct { int offset, length, count, size, sub; } expected[] = {
      {0, 6, 1, 6, 0},   {0, 2, 1, 2, 1},  {2, 4, 1, 4, 1},   {6, 2, 1, 2, 0},  {8, 40, 5, 8, 0},
      {48, 30, 3, 10, 0}, {78, 4, 1, 4, 0}, {79, 2, 1, 2, 1}, {82, 5, 1, 3, 0}, {100, 4, 1, 4, 0}};
  for (size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].offset, expected[i].offset) << f[i].name;
    EXPECT_EQ(f[i].length, expected[i].length) << f[i].name;
    EXPECT_EQ(f[i].element_count, expected[i].count) << f[i].name;
    EXPECT_EQ(f[i].element_size, expected[i].size) << f[i].name;
    EXPECT_EQ(f[i].subfield_flag, expected[i].sub) << f[i].name;
    EXPECT_EQ(f[i].number, i + 1);
  }
  // The last field ends at 100 + 4 = 104, and one byte precedes the fields in each record.
  EXPECT_EQ(s.dict.header.record_length, 1 + 104);
  EXPECT_EQ(s.dict.header.access_method, kSequential);
  // With no key line there is no index 0, so the highest number is -1.
  EXPECT_EQ(s.dict.header.highest_index, -1);
}

TEST(ZdbSchemaTest, KeysBecomeIndexRecordsAndFlags) {
  zdb::Schema s = parse_ok(
      "access indexed\nreuse\nfield a char 2\nfield b integer\nfield c date\n"
      "index c a\nkey a b\nindex b\n");
  ASSERT_EQ(s.dict.indexes.size(), 3u);
  // The primary key takes slot 0 even though an index line came before it; secondary indexes
  // follow in their written order. Entries are field numbers from 1, and 0 fills the unused places
  // of the eight.
  EXPECT_EQ(s.dict.indexes[0], (IndexRecord{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.dict.indexes[1], (IndexRecord{3, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.dict.indexes[2], (IndexRecord{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.dict.header.highest_index, 2);
  EXPECT_EQ(s.dict.header.flags, kFlagReuse);
  // Field a is in the primary key and in index 1, so it has both flags; c is only in a secondary
  // index and has just indexed_flag.
  EXPECT_EQ(s.dict.fields[0].key_flag, 1);
  EXPECT_EQ(s.dict.fields[0].indexed_flag, 1);
  EXPECT_EQ(s.dict.fields[2].key_flag, 0);
  EXPECT_EQ(s.dict.fields[2].indexed_flag, 1);
}

TEST(ZdbSchemaTest, HashedDefaults) {
  zdb::Schema s = parse_ok("access hashed\nrecords 101\nfield k char 8\nkey k\n");
  EXPECT_EQ(s.dict.header.record_count, 101);
  EXPECT_EQ(s.dict.header.probe_method, kProbeLinear);
  EXPECT_EQ(s.dict.header.hash_function, 0);
}

struct BadSchema {
  const char* text;
  const char* error;
};

TEST(ZdbSchemaTest, MistakesAreNamedWithTheirLine) {
  // Mistakes that show only once the whole text is read, such as a missing key or slot count,
  // carry no line number. The limits are tested just past their edge: an integer at 65535 ends at
  // 65537, two elements of 40000 take 80000, and a char 65535 fits as a field but not with the
  // byte before it in the record.
  const BadSchema cases[] = {
      {"", "no fields"},
      {"# only a comment\n", "no fields"},
      {"field x float", "line 1: unknown type `float'"},
      {"field x char", "line 1: type char needs a size"},
      {"field x string", "line 1: type string needs a size"},
      {"field x 12", "line 1: type 12 needs a size"},
      {"field x char 0", "line 1: bad size `0'"},
      {"field x char 70000", "line 1: bad size `70000'"},
      {"field x", "line 1: field needs a name and a type"},
      {"field sixteen_chars_xx char 2", "line 1: field name `sixteen_chars_xx' is longer than 15 characters"},
      {"field a[1] char 2", "line 1: field name `a[1]' contains a bracket"},
      {"field a money[0]", "line 1: bad array count in `money[0]'"},
      {"field a money[2", "line 1: bad array count in `money[2'"},
      {"field a char 40000[2]", "line 1: field `a' is longer than 65535 bytes"},
      {"field a integer at 70000", "line 1: bad number after at"},
      {"field a integer at 65535", "line 1: field `a' ends beyond 65535 bytes"},
      {"field a char 4 length 2", "line 1: length of `a' is shorter than its elements"},
      {"field a integer wide", "line 1: unexpected `wide'"},
      {"field a char 2\nfield a char 2", "line 2: field `a' defined twice"},
      {"field a char 2 sub", "line 1: sub-field `a' has no field before it"},
      {"field a char 2\nfield b char 4 sub", "line 2: sub-field `b' lies outside `a'"},
      {"field a char 2\nkey b", "line 2: field `b' is not defined"},
      {"field a char 2\nindex a", "secondary indexes need a primary key (a `key' line)"},
      {"field a char 2\nkey a\nkey a", "line 3: key given twice"},
      {"field a char 2\nkey", "line 2: key takes 1 to 8 field names"},
      {"field a char 2\nindex a a a a a a a a a", "line 2: index takes 1 to 8 field names"},
      {"access hashed\nfield a char 2\nkey a", "a hashed file needs `records N' (its slots)"},
      {"access hashed\nrecords 5\nprobe 3\nfield a char 2", "probe is linear or quadratic"},
      {"access tree", "line 1: access is sequential, hashed or indexed"},
      {"access sequential\naccess hashed", "line 2: access given twice"},
      {"access", "line 1: `access' takes one value"},
      {"records -1", "line 1: records needs a count"},
      {"hash md5", "line 1: hash is shift-add, rotate-xor or a number"},
      {"probe sideways", "line 1: probe is linear or quadratic"},
      {"data-offset 0", "line 1: data-offset is a number from 1"},
      {"reuse yes", "line 1: reuse takes no value"},
      {"record-length 2\nfield a char 6", "record-length 2 is shorter than the fields need (7)"},
      {"field a char 65535", "records longer than 65535 bytes"},
      {"bogus 1", "line 1: unknown statement `bogus'"},
      {"access indexed\nfield k char 246\nkey k",
       "line 3: key of the primary index is 246 bytes long; an index holds at most 245"},
      {"field k char 4\nfield j char 246\nkey k\nindex j",
       "line 4: key of index 1 is 246 bytes long; an index holds at most 245"},
  };
  for (const BadSchema& c : cases) {
    zdb::Schema s;
    std::string error;
    EXPECT_FALSE(zdb::parse_schema(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ZdbSchemaTest, LongestIndexedKeyIsAccepted) {
  // By the capacity sum in the dseti tests, 506 / (245 + 4 + 4) is exactly 2 entries per node. One
  // more byte of key would leave room for 1, which rounds down to 0.
  parse_ok("access indexed\nfield k char 245\nkey k\n");
  parse_ok("access hashed\nrecords 3\nfield k char 1000\nkey k\n");  // hashed: no index
}

TEST(ZdbSchemaTest, PrintedSchemaReadsBackToTheSameDictionary) {
  // The text sets what a printer could easily drop: a type given by number, a length of 30 over
  // three 8-byte elements, a gap before far, and a record length beyond the last field.
  const char* text =
      "access hashed\nrecords 17\nhash rotate-xor\nprobe quadratic\nreuse\ndata-offset 4\n"
      "record-length 200\nfield code char 6\nfield a char 2 sub\nfield b char 2 at 3 sub\n"
      "field qty integer\nfield odd 42 3[2]\nfield m money[3] length 30\nfield far time at 120\n"
      "key code qty\nindex far\n";
  zdb::Schema first = parse_ok(text);
  std::string printed = zdb::print_schema(first.dict, "stock");
  zdb::Schema second = parse_ok(printed);
  // Comparing the encoded bytes covers the whole dictionary at once. The file name is not part of
  // it, so it is passed to print_schema and checked apart.
  EXPECT_EQ(zdb::encode_dictionary(first.dict), zdb::encode_dictionary(second.dict)) << printed;
  EXPECT_EQ(second.file, "stock");
}

}  // namespace
