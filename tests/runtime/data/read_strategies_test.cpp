// The reading strategies driven through the file's selection state: by
// key (the primary key and an index matched on equality), by index (in
// order, from a lower bound, up to an equality or upper bound), the lowest
// keys put in place of missing lower bounds, the selection condition, and
// the key descriptors the set-up made.
#include "data/data_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "err/derror.h"
#include "eval/value_stack.h"
#include "runtime/data/data_fixture.h"
#include "support/customer_file.h"
#include "values/operators.h"

namespace data_test {
namespace {

const char kKeys[] = "key id\nindex city balance\nindex name\n";
const std::string kSchema = customer_schema("access indexed\n", "", kKeys);

// Record numbers follow the lines; cities are not in order.
const char kCsv[] =
    "id,name,city,balance\n"
    "1,Alice,Paris,10.00\n"
    "2,Bob,Berlin,20.25\n"
    "3,Carol,Rome,30.50\n"
    "4,Dave,Paris,-5.00\n"
    "5,Eve,Berlin,1234.56\n"
    "6,Frank,Rome,-7.25\n"
    "7,Bob,Oslo,0\n";

// A word first, so that the condition starts at code index 1 (0 is none).
const char kReport[] = R"(
file _parmf
file cust path="$DATADIR/cust"
var id
var name
var city
var balance
file _varf
.main main
    .word 0
cond:
    .expr ( var balance const 15 gt )
main:
    end @1
)";

constexpr int kCondition = 1;

class Strategies : public ::testing::Test {
 protected:
  DataFixture d{kSchema, kCsv, kReport};
};

TEST_F(Strategies, SequentiallyInRecordOrder) {
  EXPECT_EQ(d.read_ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(d.cust().eof_state, 1);
  EXPECT_EQ(d.cust().error, derr::kEof);
}

TEST_F(Strategies, ByPrimaryKeyFindsTheOneRecord) {
  d.cust().key_number = 0;
  d.bound(0, "id", kOpEqual, DataFixture::number(3));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{3}));
  EXPECT_EQ(d.cust().eof_state, 1);
}

TEST_F(Strategies, ByKeyOfAnIndexFindsEveryEqualRecord) {
  // The index (city, balance) matched on both components.
  d.cust().key_number = 1;
  d.bound(0, "city", kOpEqual, DataFixture::text("Paris"));
  d.bound(1, "balance", kOpEqual, DataFixture::money(-500));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{4}));
}

TEST_F(Strategies, ByCharKeyWithAShorterText) {
  // A char key blank-padded in the record matches the text without blanks.
  d.cust().key_number = 2;
  d.bound(0, "name", kOpEqual, DataFixture::text("Bob"));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{2, 7}));
}

TEST_F(Strategies, RangeCheckReadsACharKeyByItsWidthWithoutBlanks) {
  // The equality on the char index: each record's blank-padded name is
  // compared as the text it holds.
  d.cust().index_number = 2;
  d.bound(0, "name", kOpEqual, DataFixture::text("Bob"));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{2, 7}));
}

TEST_F(Strategies, ByIndexInOrderWithoutBounds) {
  d.cust().index_number = 1;
  // Berlin (20.25, 1234.56), Oslo, Paris (-5, 10), Rome (-7.25, 30.50).
  EXPECT_EQ(d.read_ids(), (std::vector<int>{2, 5, 7, 4, 1, 6, 3}));
}

TEST_F(Strategies, ByIndexFromALowerBoundToTheEnd) {
  d.cust().index_number = 1;
  d.bound(0, "city", kOpGreaterEqual, DataFixture::text("P"));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{4, 1, 6, 3}));
}

TEST(StrategyCases, RangeCheckEndsAtAnUpperBound) {
  struct Case {
    const char* title;
    int lower_op;
    const char* lower;
    int upper_op;
    const char* upper;
    std::vector<int> ids;
  } cases[] = {
      {"at least Oslo, below Rome", kOpGreaterEqual, "Oslo", kOpLess, "Rome", {7, 4, 1}},
      {"at least Oslo, up to Paris", kOpGreaterEqual, "Oslo", kOpLessEqual, "Paris", {7, 4, 1}},
      {"at least Oslo, below Paris", kOpGreaterEqual, "Oslo", kOpLess, "Paris", {7}},
      {"equal to Berlin", kOpEqual, "Berlin", 0, nullptr, {2, 5}},
      {"equal to Nowhere", kOpEqual, "Nowhere", 0, nullptr, {}},
      {"no lower bound, below Oslo", 0, nullptr, kOpLess, "Oslo", {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    DataFixture f{kSchema, kCsv, kReport};
    f.cust().index_number = 1;
    f.bound(0, "city", c.lower_op, c.lower ? DataFixture::text(c.lower) : nullptr, c.upper_op,
            c.upper ? DataFixture::text(c.upper) : nullptr);
    EXPECT_EQ(f.read_ids(), c.ids);
    EXPECT_EQ(f.cust().eof_state, 1);
    // The range ended by the check, not by the library: no error.
    if (!c.ids.empty() || c.lower_op != kOpEqual) {
      EXPECT_EQ(f.cust().error, 0);
    }
  }
}

TEST_F(Strategies, RangeCheckOnTheSecondComponent) {
  // Paris with a balance below 10: the upper bound of the second component
  // ends the reading at Alice's 10.00.
  d.cust().index_number = 1;
  d.bound(0, "city", kOpEqual, DataFixture::text("Paris"));
  d.bound(1, "balance", 0, nullptr, kOpLess, DataFixture::money(1000));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{4}));
}

TEST(StrategyCases, MissingLowerBoundsTakeTheLowestKeyNotTheLastRecord) {
  // Make Eve (Berlin, 1234.56) and then Frank (Rome, -7.25) current: their
  // fields stay in buffer A. A read by index that bounds only the city from
  // below must still meet Dave's -5.00 under Paris, and one that bounds it
  // only from above must start at the first Berlin.
  struct Case {
    const char* title;
    int last_read;  // records read sequentially first
    int lower_op;
    const char* lower;
    int upper_op;
    const char* upper;
    std::vector<int> ids;
  } cases[] = {
      {"lower city only, after Eve", 5, kOpGreaterEqual, "Paris", 0, nullptr, {4, 1, 6, 3}},
      {"upper city only, after Frank", 6, 0, nullptr, kOpLessEqual, "Oslo", {2, 5, 7}},
      {"equal city, after Eve", 5, kOpEqual, "Paris", 0, nullptr, {4, 1}},
      {"equal city, after Frank", 6, kOpEqual, "Rome", 0, nullptr, {6, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    DataFixture f{kSchema, kCsv, kReport};
    ASSERT_EQ(f.read_ids(c.last_read).size(), static_cast<size_t>(c.last_read));
    reset_read_state(f.cust(), false);
    f.cust().index_number = 1;
    f.bound(0, "city", c.lower_op, c.lower ? DataFixture::text(c.lower) : nullptr, c.upper_op,
            c.upper ? DataFixture::text(c.upper) : nullptr);
    EXPECT_EQ(f.read_ids(), c.ids);
  }
}

TEST_F(Strategies, LaterReadsContinueWithTheNextRoutines) {
  // A read by index whose first record was read before the match list was
  // cleared (SELECT's first-record form) goes on in index order.
  d.cust().index_number = 1;
  d.bound(0, "city", kOpEqual, DataFixture::text("Paris"));
  ASSERT_EQ(d.read_ids(1), (std::vector<int>{4}));
  clear_match_list(d.cust());
  EXPECT_EQ(d.read_ids(), (std::vector<int>{1, 6, 3}));
}

TEST_F(Strategies, SelectionConditionIsTestedOnEveryRecord) {
  d.cust().selection_condition = kCondition;  // balance > 15
  EXPECT_EQ(d.read_ids(), (std::vector<int>{2, 3, 5}));
  // The condition read the record under test, not the current one.
  EXPECT_EQ(d.cust().eof_state, 1);
  EXPECT_FALSE(candidate_mode());
}

TEST_F(Strategies, ConditionWithAStrategy) {
  d.cust().index_number = 1;
  d.bound(0, "city", kOpGreaterEqual, DataFixture::text("Paris"));
  d.cust().selection_condition = kCondition;
  EXPECT_EQ(d.read_ids(), (std::vector<int>{3}));
}

TEST_F(Strategies, ResetWholeEndsTheSelection) {
  FileSymbol& f = d.cust();
  f.index_number = 1;
  f.key_number = 0;
  f.selection_condition = kCondition;
  d.bound(0, "id", kOpEqual, DataFixture::number(3));
  reset_read_state(f, true);
  EXPECT_EQ(f.index_number, -1);
  EXPECT_EQ(f.key_number, -1);
  EXPECT_EQ(f.selection_condition, 0);
  EXPECT_EQ(f.match_list, nullptr);
  EXPECT_EQ(f.lookup_pattern[0].field, nullptr);
  EXPECT_EQ(f.lookup_pattern[0].lower, nullptr);
  EXPECT_EQ(d.read_ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Strategies, KeyDescriptorsOfTheSetUp) {
  const FileSymbol& f = d.cust();
  ASSERT_NE(f.key_descriptors, nullptr);
  ASSERT_NE(f.lookup_pattern, nullptr);
  EXPECT_EQ(f.last_key, 2);
  const KeyDescriptor* k = f.key_descriptors;
  EXPECT_EQ(k[0].ordered, 1);  // the primary key of an indexed file
  EXPECT_EQ(k[0].components, 1);
  EXPECT_EQ(k[0].component[0], d.var("id"));
  EXPECT_EQ(k[1].ordered, 1);
  EXPECT_EQ(k[1].components, 2);
  EXPECT_EQ(k[1].component[0], d.var("city"));
  EXPECT_EQ(k[1].component[1], d.var("balance"));
  EXPECT_EQ(k[2].components, 1);
  EXPECT_EQ(k[2].component[0], d.var("name"));
  EXPECT_EQ(k[3].components, 0);  // the extra, empty one
  // Set-up leaves everything else for SELECT.
  EXPECT_EQ(k[1].equality_prefix, 0);
  EXPECT_EQ(k[1].range_prefix, 0);
  EXPECT_EQ(k[1].flags, 0);
  EXPECT_EQ(d.field("id").flags & (kVarKey | kVarIndexed), kVarKey);
  EXPECT_EQ(d.field("city").flags & (kVarKey | kVarIndexed), kVarKey | kVarIndexed);
}

TEST(StrategyCases, ByKeyOfAHashedFile) {
  // The primary key of a hashed file is found exactly, by its hash; an
  // index of it is read like any other.
  DataFixture d{customer_schema("access hashed\nrecords 17\n", "", kKeys), kCsv, kReport};
  for (int id : {6, 1, 7}) {
    SCOPED_TRACE(id);
    reset_read_state(d.cust(), true);
    d.cust().key_number = 0;
    d.bound(0, "id", kOpEqual, DataFixture::number(id));
    EXPECT_EQ(d.read_ids(), std::vector<int>{id});
  }
  reset_read_state(d.cust(), true);
  d.cust().key_number = 0;
  d.bound(0, "id", kOpEqual, DataFixture::number(99));
  EXPECT_EQ(d.read_ids(), std::vector<int>{});
  EXPECT_EQ(d.cust().error, derr::kNotFound);
  reset_read_state(d.cust(), true);
  d.cust().index_number = 1;
  d.bound(0, "city", kOpEqual, DataFixture::text("Rome"));
  EXPECT_EQ(d.read_ids(), (std::vector<int>{6, 3}));
}

TEST(KeyDescriptors, HashedAndKeylessFiles) {
  {
    DataFixture d{"access hashed\nrecords 11\nfield id long\nfield name char 10\nkey name\n", "id,name\n1,a\n",
                  R"(
file cust path="$DATADIR/cust"
var id
file _varf
main:
    end @1
)"};
    const FileSymbol& f = d.cust();
    EXPECT_EQ(f.last_key, 0);
    ASSERT_NE(f.key_descriptors, nullptr);
    EXPECT_EQ(f.key_descriptors[0].ordered, 0);  // found exactly, never in order
    EXPECT_EQ(f.key_descriptors[0].components, 1);
    EXPECT_EQ(f.key_descriptors[0].component[0], -1);  // name is not declared
  }
  {
    DataFixture d{"field id long\n", "id\n1\n", R"(
file cust path="$DATADIR/cust"
var id
file _varf
main:
    end @1
)"};
    EXPECT_EQ(d.cust().last_key, -1);
    EXPECT_EQ(d.cust().key_descriptors, nullptr);
    EXPECT_NE(d.cust().lookup_pattern, nullptr);
  }
}

}  // namespace
}  // namespace data_test
