// The analysis of a SELECT: marking the condition tree, the prefixes, the
// choice of the access path, the sort prefixes and the match list.
#include <gtest/gtest.h>

#include "select/key_analysis.h"
#include "select/match_list.h"
#include "select_image.h"
#include "values/value_access.h"

namespace {

// Builds small SELECT conditions in a SelectImage, runs them through the analysis steps and checks
// the access path, the bounds left in the file's slots and whether the condition is still tested
// on the records. Condition and sort cases go through analyse, which writes into the caller's
// descriptors, so a test reads prefixes and flags from its own keys vector afterwards. Fields,
// nodes and sort words have to be added before analyse runs, because it builds the image and later
// additions do not reach it. The choice of the path is also tested by itself, on descriptors whose
// prefixes are set by hand.
constexpr uint16_t kKey = kVarKey, kIndexed = kVarKey | kVarIndexed;

struct Analysis {
  // Both numbers are positions in the keys vector, with -1 for not chosen. key_number stands for a
  // lookup with the whole key fixed by equalities, index_number for a reading in the order of an
  // index.
  AccessPath path;
  bool tested = false;  // the condition is still tested on every record
};

// The SELECT analysis steps in order, for FILE 0.
Analysis analyse(SelectImage& b, std::vector<KeyDescriptor>& keys, int tree, int sort = 0) {
  ReportImage& im = b.image();
  const int count = static_cast<int>(keys.size());
  // The caller's descriptors hold just their components at this point; the steps below leave their
  // counts, prefixes and flags in them.
  reset_key_descriptors(keys.data(), count);
  compute_sort_prefixes(im, keys.data(), count, sort);
  mark_condition_tree(im, 0, keys.data(), count, tree);
  compute_key_prefixes(keys.data(), count);
  Analysis a;
  // The choice is made from the prefixes and flags, so both prefix steps have to come before it.
  a.path = choose_access_path(keys.data(), count);
  // A read by index or in file order keeps the test whatever its bounds are, since nothing below
  // sets tested back to false. A read by key starts out settled and can only lose that through
  // fill_match_list.
  a.tested = a.path.key_number < 0;
  const int chosen = a.path.key_number >= 0 ? a.path.key_number : a.path.index_number;
  // A true result means some part of the condition did not fit into the slots. The fourth argument
  // tells the step that the read is by key, where a slot takes an equality and no range.
  if (chosen >= 0 && fill_match_list(im, 0, keys[chosen], a.path.key_number >= 0, tree)) a.tested = true;
  if (chosen < 0 && tree != 0) a.tested = true;
  return a;
}

// An absent bound comes out as -1, which no test here uses as a bound, so a slot left empty fails
// its comparison instead of reading through a null pointer.
double bound_number(const Value* v) { return v ? value_as_real(*v) : -1; }

// The simplest settled case: the one component has one equality, so the lookup with 1234 answers
// the whole condition and no record needs the test.
TEST(SelectAnalysis, EqualityOnThePrimaryKeyReadsByKeyAndSettlesTheCondition) {
  SelectImage b;
  int16_t custno = b.field("custno", 0, kKey);
  int16_t tree = b.node(kEq, b.leaf_var(custno), b.leaf_const(1234));
  std::vector<KeyDescriptor> keys{descriptor(false, {custno})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, 0);
  EXPECT_EQ(a.path.index_number, -1);
  EXPECT_FALSE(a.tested);
  EXPECT_EQ(keys[0].equality_prefix, 1);
  EXPECT_TRUE(keys[0].flags & kKeyFullEquality);
  KeySlot* s = b.slots(0);
  EXPECT_EQ(s[0].field, &b.image().vars[custno]);
  EXPECT_EQ(s[0].lower_op, kEq);
  EXPECT_EQ(bound_number(s[0].lower), 1234);
  // A slot without a field closes the list, so the one-component key fills slot 0 and ends at slot
  // 1.
  EXPECT_EQ(s[1].field, nullptr);
  // The match list is the file's own slot array, not a copy of it.
  EXPECT_EQ(b.image().files[0].match_list, &s[0]);
}

// custno = 7 still gives the lookup, but balance is no component of the key. Its comparison has no
// slot to go to, so fill_match_list reports a rest to be tested.
TEST(SelectAnalysis, AnotherFieldOfTheFileLeavesTheConditionToBeTested) {
  SelectImage b;
  int16_t custno = b.field("custno", 0, kKey);
  int16_t balance = b.field("balance", 0, 0, ValueType::Money, 8);
  int16_t tree = b.node(kAndNode, b.node(kEq, b.leaf_var(custno), b.leaf_const(7)),
                        b.node(kGt, b.leaf_var(balance), b.leaf_const(100)));
  std::vector<KeyDescriptor> keys{descriptor(false, {custno})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, 0);
  EXPECT_TRUE(a.tested);
  EXPECT_EQ(b.slots(0)[0].lower_op, kEq);
}

// No comparison names custno, so key 0 is no candidate and the index on qty is read from 10 up to
// below 20. The index sits second in the vector, hence index_number 1. One component with a lower
// bound makes range_prefix 1.
TEST(SelectAnalysis, LowerAndUpperBoundOnAnIndexReadByIndex) {
  SelectImage b;
  int16_t custno = b.field("custno", 0, kKey);
  int16_t qty = b.field("qty", 0, kIndexed, ValueType::Integer, 2);
  int16_t tree = b.node(kAndNode, b.node(kGe, b.leaf_var(qty), b.leaf_const(10)),
                        b.node(kLt, b.leaf_var(qty), b.leaf_const(20)));
  std::vector<KeyDescriptor> keys{descriptor(false, {custno}), descriptor(true, {qty})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, -1);
  EXPECT_EQ(a.path.index_number, 1);
  EXPECT_TRUE(a.tested);
  EXPECT_EQ(keys[1].range_prefix, 1);
  KeySlot* s = b.slots(0);
  EXPECT_EQ(s[0].lower_op, kGe);
  EXPECT_EQ(bound_number(s[0].lower), 10);
  EXPECT_EQ(s[0].upper_op, kLt);
  EXPECT_EQ(bound_number(s[0].upper), 20);
}

// The operator is mirrored, not negated: kLe with the constant on the left is stored as kGe, and
// kGt as kLt. The constant stays the bound, so the slots equal those of the same range written
// with qty on the left.
TEST(SelectAnalysis, FieldOnTheRightIsBoundedWithTheOperatorTurnedRound) {
  SelectImage b;
  int16_t qty = b.field("qty", 0, kIndexed, ValueType::Integer, 2);
  // 10 <= qty and 20 > qty: qty >= 10 and qty < 20.
  int16_t tree = b.node(kAndNode, b.node(kLe, b.leaf_const(10), b.leaf_var(qty)),
                        b.node(kGt, b.leaf_const(20), b.leaf_var(qty)));
  std::vector<KeyDescriptor> keys{descriptor(true, {qty})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.index_number, 0);
  EXPECT_EQ(keys[0].range_prefix, 1);
  KeySlot* s = b.slots(0);
  EXPECT_EQ(s[0].lower_op, kGe);
  EXPECT_EQ(bound_number(s[0].lower), 10);
  EXPECT_EQ(s[0].upper_op, kLt);
  EXPECT_EQ(bound_number(s[0].upper), 20);
}

TEST(SelectAnalysis, UpperBoundAloneOnTheRightMarksNothing) {
  SelectImage b;
  int16_t qty = b.field("qty", 0, kIndexed, ValueType::Integer, 2);
  // 20 > qty is qty < 20: no lower bound, so no index read.
  int16_t tree = b.node(kGt, b.leaf_const(20), b.leaf_var(qty));
  std::vector<KeyDescriptor> keys{descriptor(true, {qty})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.index_number, -1);
  EXPECT_EQ(a.path.key_number, -1);
  EXPECT_TRUE(a.tested);
}

// A pattern stands for many values, so it cannot be looked up as one. The comparison is kEq, yet
// it must not raise the equality count, or the index would be read for the literal text.
TEST(SelectAnalysis, WildcardStringMarksNothing) {
  SelectImage b;
  int16_t name = b.field("name", 0, kIndexed, ValueType::Char, 10);
  int16_t tree = b.node(kEq, b.leaf_var(name), b.leaf_str("SM*"));
  std::vector<KeyDescriptor> keys{descriptor(true, {name})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.index_number, -1);
  EXPECT_EQ(a.path.key_number, -1);
  EXPECT_EQ(keys[0].equality_count[0], 0);
  EXPECT_TRUE(a.tested);
  // analyse calls fill_match_list only for a chosen path, so the pointer keeps the null it got
  // when the image was built.
  EXPECT_EQ(b.image().files[0].match_list, nullptr);
}

// name >= "A" alone is enough to choose the index. The pattern is left to the test on the records
// and must not replace the lower bound: the slot still holds kGe with "A", not kEq with "B*".
TEST(SelectAnalysis, WildcardBesideAnotherBoundIsNoBound) {
  SelectImage b;
  int16_t name = b.field("name", 0, kIndexed, ValueType::Char, 10);
  int16_t tree = b.node(kAndNode, b.node(kGe, b.leaf_var(name), b.leaf_str("A")),
                        b.node(kEq, b.leaf_var(name), b.leaf_str("B*")));
  std::vector<KeyDescriptor> keys{descriptor(true, {name})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.index_number, 0);
  EXPECT_TRUE(a.tested);
  EXPECT_EQ(b.slots(0)[0].lower_op, kGe);
  EXPECT_STREQ(value_as_text(*b.slots(0)[0].lower), "A");
}

// A slot has room for one lower and one upper bound. With qty < 20 in place, qty <= 30 finds no
// room; it is left to the test and must not overwrite the 20.
TEST(SelectAnalysis, SecondUpperBoundIsKeptOutAndTested) {
  SelectImage b;
  int16_t qty = b.field("qty", 0, kIndexed, ValueType::Integer, 2);
  int16_t tree = b.node(kAndNode, b.node(kGe, b.leaf_var(qty), b.leaf_const(10)),
                        b.node(kAndNode, b.node(kLt, b.leaf_var(qty), b.leaf_const(20)),
                               b.node(kLe, b.leaf_var(qty), b.leaf_const(30))));
  std::vector<KeyDescriptor> keys{descriptor(true, {qty})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_TRUE(a.tested);
  EXPECT_EQ(b.slots(0)[0].upper_op, kLt);
  EXPECT_EQ(bound_number(b.slots(0)[0].upper), 20);
}

TEST(SelectAnalysis, ReadByKeyTakesOnlyEqualities) {
  SelectImage b;
  int16_t custno = b.field("custno", 0, kKey);
  // custno = 5 and custno < 3 and custno = balance (a field of the same
  // record): the key is looked up with 5, the rest is tested.
  int16_t balance = b.field("balance", 0, 0);
  int16_t tree = b.node(kAndNode, b.node(kEq, b.leaf_var(custno), b.leaf_const(5)),
                        b.node(kAndNode, b.node(kLt, b.leaf_var(custno), b.leaf_const(3)),
                               b.node(kEq, b.leaf_var(custno), b.leaf_var(balance))));
  std::vector<KeyDescriptor> keys{descriptor(false, {custno})};
  Analysis a = analyse(b, keys, tree);
  // The equality with balance does not spoil the lookup. balance belongs to the record being
  // sought and has no usable value before that record is read, so only the 5 can serve as the key.
  EXPECT_EQ(a.path.key_number, 0);
  EXPECT_TRUE(a.tested);
  EXPECT_EQ(b.slots(0)[0].lower_op, kEq);
  EXPECT_EQ(bound_number(b.slots(0)[0].lower), 5);
  // custno < 3 names the key field itself and is still left out, because a read by key takes no
  // range. The contradiction with 5 is found when the condition is tested on the record.
  EXPECT_EQ(b.slots(0)[0].upper_op, 0);
}

TEST(SelectAnalysis, BoundsAfterAComponentNotFixedByEqualityOnlyPosition) {
  SelectImage b;
  int16_t a = b.field("a", 0, kIndexed);
  int16_t c = b.field("c", 0, kIndexed);
  // a > 5 and c = 3 and c < 9 on the index (a, c): (6, 4) comes after
  // (6, 3) and (7, 3) after that, so c's bounds cannot end the reading.
  int16_t tree = b.node(kAndNode, b.node(kGt, b.leaf_var(a), b.leaf_const(5)),
                        b.node(kAndNode, b.node(kEq, b.leaf_var(c), b.leaf_const(3)),
                               b.node(kLt, b.leaf_var(c), b.leaf_const(9))));
  std::vector<KeyDescriptor> keys{descriptor(true, {a, c})};
  Analysis r = analyse(b, keys, tree);
  EXPECT_EQ(r.path.index_number, 0);
  // Both components have a lower bound, as an equality gives one too, so the range prefix covers
  // the whole index.
  EXPECT_EQ(keys[0].range_prefix, 2);
  KeySlot* s = b.slots(0);
  EXPECT_EQ(s[0].lower_op, kGt);
  // c = 3 is weakened to c >= 3. Kept as an equality it would stop the reading at (6, 4), before
  // (7, 3) is reached.
  EXPECT_EQ(s[1].lower_op, kGe);
  EXPECT_EQ(bound_number(s[1].lower), 3);
  // c < 9 is dropped from the slot for the same reason: (6, 9) would end the reading although (7,
  // 3) is still to come.
  EXPECT_EQ(s[1].upper_op, 0);
  EXPECT_EQ(s[1].upper, nullptr);
}

// With a fixed at 5 the records come in order of c alone. Once c reaches 9 nothing further can
// match, so here the upper bound may end the reading and stays in the slot.
TEST(SelectAnalysis, EqualityPrefixKeepsLaterBoundsWhole) {
  SelectImage b;
  int16_t a = b.field("a", 0, kIndexed);
  int16_t c = b.field("c", 0, kIndexed);
  int16_t tree = b.node(kAndNode, b.node(kEq, b.leaf_var(a), b.leaf_const(5)),
                        b.node(kAndNode, b.node(kGe, b.leaf_var(c), b.leaf_const(3)),
                               b.node(kLt, b.leaf_var(c), b.leaf_const(9))));
  std::vector<KeyDescriptor> keys{descriptor(true, {a, c})};
  Analysis r = analyse(b, keys, tree);
  EXPECT_EQ(r.path.index_number, 0);
  KeySlot* s = b.slots(0);
  EXPECT_EQ(s[0].lower_op, kEq);
  EXPECT_EQ(s[1].lower_op, kGe);
  EXPECT_EQ(s[1].upper_op, kLt);
  EXPECT_EQ(bound_number(s[1].upper), 9);
}

// ref belongs to FILE 1, so its value is known before a record of FILE 0 is read and can serve as
// the key. That leaves nothing to test, unlike an equality with a field of the same record.
TEST(SelectAnalysis, FieldOfAnotherFileIsABoundTakenNow) {
  SelectImage b;
  int16_t custno = b.field("custno", 0, kKey);
  int16_t ref = b.field("ref", 1, 0);
  int16_t tree = b.node(kEq, b.leaf_var(custno), b.leaf_var(ref));
  std::vector<KeyDescriptor> keys{descriptor(false, {custno})};
  ReportImage& im = b.image();
  im.vars[ref].value->type = ValueType::LongInteger;
  value_set_number(*im.vars[ref].value, 42);
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, 0);
  EXPECT_FALSE(a.tested);
  value_set_number(*im.vars[ref].value, 43);  // later changes do not move the bound
  // The slot holds a value of its own, taken during the analysis: 42 stays although ref is 43 by
  // now.
  EXPECT_EQ(bound_number(b.slots(0)[0].lower), 42);
}

// All three candidates are fully fixed by equalities, with prefixes of 1, 2 and 1, so the one on
// (x, y) wins. It is an ordered index and still comes back as key_number, because a fully fixed
// one is looked up, not read along. Both comparisons land in its slots, which leaves nothing to
// test.
TEST(SelectAnalysis, FullCandidateWithTheLongerEqualityPrefixWins) {
  SelectImage b;
  int16_t x = b.field("x", 0, kIndexed);
  int16_t y = b.field("y", 0, kIndexed);
  int16_t tree = b.node(kAndNode, b.node(kEq, b.leaf_var(x), b.leaf_const(1)),
                        b.node(kEq, b.leaf_var(y), b.leaf_const(2)));
  std::vector<KeyDescriptor> keys{descriptor(false, {x}), descriptor(true, {x, y}), descriptor(true, {y})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, 1);
  EXPECT_FALSE(a.tested);
  EXPECT_EQ(bound_number(b.slots(0)[0].lower), 1);
  EXPECT_EQ(bound_number(b.slots(0)[1].lower), 2);
}

TEST(SelectAnalysis, NoKeysReadsSequentiallyAndTests) {
  SelectImage b;
  int16_t x = b.field("x", 0, 0);
  int16_t tree = b.node(kEq, b.leaf_var(x), b.leaf_const(1));
  // The data() of an empty vector may be null, so with a count of 0 no step may read a descriptor.
  std::vector<KeyDescriptor> keys;
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(a.path.key_number, -1);
  EXPECT_EQ(a.path.index_number, -1);
  EXPECT_TRUE(a.tested);
}

// The tree holds 257 equalities on x. A count kept in 8 bits would wrap to 1 and pass for a single
// equality; it has to stop at 255 instead, and then the key is not chosen.
TEST(SelectAnalysis, ManyEqualitiesOnOneFieldNeverCountAsOne) {
  SelectImage b;
  int16_t x = b.field("x", 0, kKey);
  int16_t tree = b.node(kEq, b.leaf_var(x), b.leaf_const(1));
  for (int i = 0; i < 256; ++i) tree = b.node(kAndNode, tree, b.node(kEq, b.leaf_var(x), b.leaf_const(1)));
  std::vector<KeyDescriptor> keys{descriptor(false, {x})};
  Analysis a = analyse(b, keys, tree);
  EXPECT_EQ(keys[0].equality_count[0], 255);
  EXPECT_EQ(a.path.key_number, -1);
}

struct SortCase {
  const char* name;
  // The field number picks from the three fields the test makes, of which the third is in no
  // index. Order 1 is ascending and 2 descending.
  std::vector<std::pair<int, int>> entries;  // (field number, order)
  int sort_prefix_of_index;                   // index (f0, f1)
  // True only when the index gives the complete requested order, not just the start of it.
  bool delivers;
};

class SortPrefixes : public testing::TestWithParam<SortCase> {};

TEST_P(SortPrefixes, CountLeadingAscendingFields) {
  const SortCase& c = GetParam();
  SelectImage b;
  int16_t f[3] = {b.field("f0", 0, kIndexed), b.field("f1", 0, kIndexed), b.field("f2", 0, 0)};
  std::vector<int16_t> w;
  // Each entry takes three code words: 51, the same word leaf_var writes, then the VAR and the
  // order. kSortEnd closes the list.
  for (auto [field, order] : c.entries) w.insert(w.end(), {51, f[field], static_cast<int16_t>(order)});
  w.push_back(kSortEnd);
  int16_t order_at = b.words(w);
  std::vector<KeyDescriptor> keys{descriptor(false, {f[0]}), descriptor(true, {f[0], f[1]})};
  // Tree 0 means no condition, so the sort prefix is the one thing that can get the index chosen.
  Analysis a = analyse(b, keys, 0, order_at);
  EXPECT_EQ(keys[1].sort_prefix, c.sort_prefix_of_index);
  EXPECT_EQ((keys[1].flags & kKeyDeliversSort) != 0, c.delivers);
  EXPECT_EQ(keys[0].sort_prefix, 0);  // key 0 of a hashed file has no order
  // A prefix of 1 is enough to choose the index even when it does not deliver the whole sort, as
  // in SecondDescending.
  EXPECT_EQ(a.path.index_number, c.sort_prefix_of_index > 0 ? 1 : -1);
}

// The prefix stops at the first entry the index cannot follow. MoreThanTheIndex gets 2 but does
// not deliver, as f2 is still unsorted; SecondDescending stops at 1; NotLeading gets 0 because f2
// does not open the index. GoogleTest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(
    SortOrders, SortPrefixes,
    testing::Values(SortCase{"OneLeadingField", {{0, 1}}, 1, true},
                    SortCase{"WholeIndex", {{0, 1}, {1, 1}}, 2, true},
                    SortCase{"MoreThanTheIndex", {{0, 1}, {1, 1}, {2, 1}}, 2, false},
                    SortCase{"Descending", {{0, 2}}, 0, false},
                    SortCase{"SecondDescending", {{0, 1}, {1, 2}}, 1, false},
                    SortCase{"NotLeading", {{2, 1}}, 0, false}),
    [](const testing::TestParamInfo<SortCase>& i) { return std::string(i.param.name); });

struct ChoiceCase {
  const char* name;
  std::vector<KeyDescriptor> keys;  // prefixes and flags as the analysis left them
  int key_number;
  int index_number;
};

// Makes a two-component descriptor as if the analysis had already judged it, so that ties between
// prefixes can be set up without an image or a condition.
KeyDescriptor judged(int16_t equality, int16_t range, int16_t sort, bool full) {
  KeyDescriptor d = descriptor(true, {1, 2});
  d.equality_prefix = equality;
  d.range_prefix = range;
  d.sort_prefix = sort;
  d.flags = full ? kKeyFullEquality : 0;
  return d;
}

class AccessPathChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(AccessPathChoice, FullThenSortThenRangeCandidate) {
  const ChoiceCase& c = GetParam();
  AccessPath p = choose_access_path(c.keys.data(), static_cast<int>(c.keys.size()));
  EXPECT_EQ(p.key_number, c.key_number);
  EXPECT_EQ(p.index_number, c.index_number);
}

// A full candidate comes first, then one with a sort prefix, then one with a range prefix: in
// SortBeatsRange a sort prefix of 1 wins over a range prefix of 2. Ties go to the larger other
// prefix and after that to the earlier descriptor, so LargerRangePrefix, with ranges 1, 2 and 2,
// gives index 1. An equality prefix of 1 that is neither full nor backed by a range makes no
// candidate.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessPathChoice,
    testing::Values(
        ChoiceCase{"FullBeatsSortAndRange", {judged(0, 2, 0, false), judged(0, 0, 2, false), judged(2, 2, 0, true)}, 2, -1},
        ChoiceCase{"FullTieGoesToTheLargerSortPrefix", {judged(2, 2, 0, true), judged(2, 2, 1, true)}, 1, -1},
        ChoiceCase{"FullTieOtherwiseTheEarlier", {judged(2, 2, 1, true), judged(2, 2, 1, true)}, 0, -1},
        ChoiceCase{"SortBeatsRange", {judged(0, 2, 0, false), judged(0, 0, 1, false)}, -1, 1},
        ChoiceCase{"SortTieGoesToTheLargerEqualityPrefix", {judged(0, 0, 1, false), judged(1, 1, 1, false)}, -1, 1},
        ChoiceCase{"LargerRangePrefix", {judged(0, 1, 0, false), judged(0, 2, 0, false), judged(0, 2, 0, false)}, -1, 1},
        ChoiceCase{"NothingReadsInPhysicalOrder", {judged(1, 0, 0, false)}, -1, -1}),
    [](const testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

}  // namespace
