// run_breaks: control breaks on fields whose values the test sets, read the
// way the reading statements read records: the new record into the previous
// slots, the End list, the slots exchanged, the Start list.
#include "output/breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/value_heap.h"

namespace output_test {
namespace {

constexpr int16_t kFile = 2;

struct Field {
  VarSymbol var{};
  Value a{}, b{};
  explicit Field(const char* name, int16_t file = kFile) {
    std::snprintf(var.name, sizeof var.name, "%s", name);
    var.file = file;
    var.esize = 8;
    var.value = &a;
    var.other_value = &b;
  }
  std::string current() const {
    const Value& v = *var.value;
    if (v.type == ValueType::None) return "-";
    if (is_text_type(v.type)) {
      const char* t = value_text(v);
      return t ? std::string(t, strnlen(t, 8)) : "";
    }
    return std::to_string(static_cast<int>(value_number(v)));
  }
};

struct Fixture {
  BreakList start{nullptr, nullptr, true};
  BreakList end{nullptr, nullptr, false};
  std::vector<std::string> blocks;  // block names by position
  std::string log;
  std::vector<Field*> fields;

  ~Fixture() {
    release_break_list(start);
    release_break_list(end);
  }

  void watch(BreakList& list, const std::string& name, std::vector<Field*> watched, int16_t file = kFile) {
    BreakControl* q = new_break(list, static_cast<int16_t>(watched.size()), file);
    for (size_t i = 0; i < watched.size(); ++i) q->items[i].var = &watched[i]->var;
    q->block = static_cast<BlockPos>(blocks.size());
    blocks.push_back(name);
  }

  static void run(void* ctx, BlockPos pos) {
    auto* f = static_cast<Fixture*>(ctx);
    f->log += f->blocks[static_cast<size_t>(pos)];
    for (Field* field : f->fields) f->log += " " + field->current();
    f->log += "; ";
  }

  // One record: values by field, or end of file (no value for every field).
  void read(const std::vector<Value>& record) {
    const bool eof = record.empty();
    for (size_t i = 0; i < fields.size(); ++i)
      *fields[i]->var.other_value = eof ? number_value(ValueType::None, 0) : record[i];
    run_breaks(end, kFile, nullptr, run, this);
    if (eof) return;
    for (Field* f : fields) std::swap(f->var.value, f->var.other_value);
    run_breaks(start, kFile, nullptr, run, this);
  }
};

Value s(const char* text) { return string_value(text); }
Value n(double x) { return number_value(ValueType::Integer, x); }

TEST(RunBreaks, HeadingsAfterTheRecordFootingsBeforeIt) {
  Fixture fx;
  Field f("F");
  fx.fields = {&f};
  fx.watch(fx.start, "H", {&f});
  fx.watch(fx.end, "E", {&f});
  fx.read({s("A")});
  fx.read({s("A")});
  fx.read({s("B")});
  fx.read({s("B")});
  fx.read({});
  EXPECT_EQ(fx.log, "H A; E A; H B; E B; ");
  fx.read({});  // reading again after the end runs the footing again
  EXPECT_EQ(fx.log, "H A; E A; H B; E B; E B; ");
}

TEST(RunBreaks, NestedBreaksOnTwoFieldsChangingAtOnce) {
  Fixture fx;
  Field outer("F1"), inner("F2");
  fx.fields = {&outer, &inner};
  fx.watch(fx.start, "H1", {&outer});
  fx.watch(fx.start, "H2", {&inner});
  fx.watch(fx.end, "E2", {&inner});
  fx.watch(fx.end, "E1", {&outer});
  fx.read({s("A"), n(1)});
  EXPECT_EQ(fx.log, "H1 A 1; H2 A 1; ");
  fx.log.clear();
  fx.read({s("A"), n(2)});
  EXPECT_EQ(fx.log, "E2 A 1; H2 A 2; ");
  fx.log.clear();
  fx.read({s("B"), n(1)});  // both change: inner footing, outer footing, then both headings
  EXPECT_EQ(fx.log, "E2 A 2; E1 A 2; H1 B 1; H2 B 1; ");
  fx.log.clear();
  fx.read({s("B"), n(1)});
  EXPECT_EQ(fx.log, "");
  fx.read({});
  EXPECT_EQ(fx.log, "E2 B 1; E1 B 1; ");
}

TEST(RunBreaks, StructureOnTwoFieldsRunsOnceWhenEitherChanges) {
  Fixture fx;
  Field a("A"), b("B");
  fx.fields = {&a, &b};
  fx.watch(fx.start, "H", {&a, &b});
  fx.read({n(1), n(1)});
  fx.read({n(1), n(2)});
  fx.read({n(3), n(4)});
  fx.read({n(3), n(4)});
  EXPECT_EQ(fx.log, "H 1 1; H 1 2; H 3 4; ");
}

TEST(RunBreaks, OnlyStructuresOfTheFileAreChecked) {
  Fixture fx;
  Field f("F");
  fx.fields = {&f};
  fx.watch(fx.start, "other", {&f}, 5);
  fx.watch(fx.start, "H", {&f});
  fx.read({s("A")});
  EXPECT_EQ(fx.log, "H A; ");
}

TEST(RunBreaks, CharTextsDifferingInTrailingBlanksAreEqual) {
  Fixture fx;
  Field f("F");
  fx.fields = {&f};
  fx.watch(fx.start, "H", {&f});
  static char first[] = "ABC     ";
  static char second[] = "ABC  \0\0\0";
  Value c1{ValueType::Char, 0, {}};
  value_set_text(c1, first);
  Value c2{ValueType::Char, 0, {}};
  value_set_text(c2, second);
  fx.read({c1});
  fx.read({c2});
  EXPECT_EQ(fx.log, "H ABC     ; ");
}

// The incoming value is compared where it lies (a char field of up to 255
// characters cut and stripped on the stack) or through a copy (wider char
// fields): a run of values of every kind gives the same headings whichever
// way it is compared, and the headings of the value changes.
TEST(RunBreaks, ValuesComparedInPlaceAsThroughACopy) {
  static char full[] = "ABCDEFGHxyz";  // a full-width char field: the record goes on
  static char ended[] = "ABCDEFGH\0";
  static char shorter[] = "ABCDEFG ";
  static char blanks[] = "        ";
  auto c = [](char* text) {
    Value v{ValueType::Char, 0, {}};
    value_set_text(v, text);
    return v;
  };
  static char inner[] = "AB CD   ";
  static char inner_ended[] = "AB CD\0XY";
  static char lead[] = " AB CD  ";
  static char starred[] = "A*      ";
  Value pattern = s("A*");
  pattern.flags = kValueLiteral;
  Value blank_end = s("AB CD ");
  const std::vector<Value> values = {c(ended), s("ABCDEFGH"), s("ABCDEFG"), c(shorter), c(blanks), s(""),
                                     number_value(ValueType::None, 0), n(5), n(5), number_value(ValueType::Real, 5.0),
                                     number_value(ValueType::Real, -0.0), number_value(ValueType::Money, 0.0),
                                     number_value(ValueType::Date, 40000), number_value(ValueType::Date, 40001),
                                     c(inner), c(inner_ended), s("AB CD"), c(inner), blank_end, c(inner),
                                     c(lead), c(inner), c(blanks), s(""), c(blanks), pattern, c(starred),
                                     c(ended), n(1), c(inner)};
  std::string logs[2];
  for (int wide = 0; wide < 2; ++wide) {
    Fixture fx;
    Field f("F");
    f.var.esize = wide ? 300 : 8;
    fx.fields = {&f};
    fx.watch(fx.start, "H", {&f});
    for (const Value& v : values) fx.read({v});
    logs[wide] = fx.log;
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0],
            "H ABCDEFGH; H ABCDEFG; H         ; H -; H 5; H 0; H 40000; H 40001; H AB CD   ; H AB CD ; "
            "H AB CD   ; H  AB CD  ; H AB CD   ; H         ; H A*; H ABCDEFGH; H 1; H AB CD   ; ");
  // A full-width char field is read no further than its width.
  Fixture fx;
  Field f("F");
  fx.fields = {&f};
  fx.watch(fx.start, "H", {&f});
  fx.read({c(full)});
  fx.read({c(ended)});
  EXPECT_EQ(fx.log, "H ABCDEFGH; ");
}

TEST(RunBreaks, AssignmentChecksOnlyTheAssignedVariable) {
  Fixture fx;
  Field x("X"), y("Y");
  fx.fields = {&x, &y};
  fx.watch(fx.start, "H", {&x, &y});
  // An assignment of Y: the new value into Y's previous slot, exchange, Start list.
  auto assign = [&](Field& v, Value value) {
    *v.var.other_value = value;
    run_breaks(fx.end, kFile, &v.var, Fixture::run, &fx);
    std::swap(v.var.value, v.var.other_value);
    run_breaks(fx.start, kFile, &v.var, Fixture::run, &fx);
  };
  assign(x, n(1));
  EXPECT_EQ(fx.log, "H 1 -; ");
  assign(y, n(2));  // Y's change is seen although X is not assigned
  EXPECT_EQ(fx.log, "H 1 -; H 1 2; ");
  assign(y, n(2));
  assign(x, n(1));
  EXPECT_EQ(fx.log, "H 1 -; H 1 2; ");
}

// The run's own lists: released, they are empty, so that a later run in the
// same process (a test's or the fuzzer's) starts with no structures of the
// one before, whose blocks and variables belong to another report.
TEST(RunBreaks, ReleasedListsAreEmptyForTheNextRun) {
  Field x("X");
  for (int run = 0; run < 3; ++run) {
    BreakControl* q = new_break(start_breaks(), 1, kFile);
    q->items[0].var = &x.var;
    Value saved = n(run);
    q->saved[0] = value_copy_owned(saved, 8);
    new_break(end_breaks(), 2, kFile);
    new_break(end_breaks(), 0, kFile);
    EXPECT_EQ(start_breaks().head, q);
    EXPECT_EQ(start_breaks().tail, q);
    EXPECT_EQ(end_breaks().head->next, end_breaks().tail);
    release_breaks();
    for (BreakList* l : {&start_breaks(), &end_breaks()}) {
      EXPECT_EQ(l->head, nullptr);
      EXPECT_EQ(l->tail, nullptr);
    }
  }
  EXPECT_TRUE(start_breaks().is_start);
  EXPECT_FALSE(end_breaks().is_start);
}

}  // namespace
}  // namespace output_test
