// A record made current from the values decoded before the footings: the
// slots and buffers must be what decoding the record again gives, for every
// kind of field, and after_read_sequence must decode again once a footing
// has run, since a footing's statements may change any slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/field_transfer.h"
#include "output/breaks.h"
#include "runtime/data/data_fixture.h"
#include "support/customer_file.h"

namespace data_test {
namespace {

const std::string kSchema = customer_schema("access indexed\n",
                                            "field since date\n"
                                            "field count integer\n"
                                            "field rate real\n"
                                            "field tags char 3[2]\n"
                                            "field parts money[2]\n",
                                            "key id\n");

// The cities come in groups, so that a footing on city runs between them.
const char kCsv[] =
    "id,name,city,balance,since,count,rate,tags[1],tags[2],parts[1],parts[2]\n"
    "1,Alice,Berlin,10.00,01/15/90,3,0.5,ab,cd,1.00,2.00\n"
    "2,Bob,Berlin,20.25,02/01/91,-4,1.25,ef,gh,3.00,4.00\n"
    "3,Carol,Paris,30.50,,0,-2,ij,,5.00,6.00\n"
    "4,Dave,Rome,-7.25,07/04/88,7,3,kl,mn,7.00,8.00\n"
    "5,Eve Longer,Rome City Nm,1234.56,12/31/99,9,9.75,opq,rst,9.00,10.00\n";

// rate is reset when copied; the footing at code index 1 changes two fields.
const char kReport[] = R"(
file _parmf
file cust path="$DATADIR/cust"
var id
var name
var city
var balance
var since
var count
var rate flags=t
var tags
var parts
file _varf
.main main
    .word 0
footing:
    assign name ( str "Changed" )
    assign balance ( const 99 )
    return
main:
    end
)";

constexpr int kFooting = 1;

// What a slot shows: its type and flags, and its payload as a number, as
// texts, or as a place in the buffer it refers to.
struct Shown {
  int type;
  int flags;
  std::vector<std::string> texts;
  std::vector<long> places;  // offsets from the buffer's start
  double number;
  bool operator==(const Shown&) const = default;
};

Shown show(const VarSymbol& v, const Value& slot, const char* buffer) {
  Shown s{slot.type, slot.flags, {}, {}, 0.0};
  const size_t width = static_cast<size_t>(v.esize);
  auto text_of = [&](const char* t) {
    s.texts.push_back(t ? std::string(t, strnlen(t, width + 1)) : "(null)");
    s.places.push_back(t ? t - buffer : -1);
  };
  if (v.flags & kVarArray) {
    if (is_text_type(v.type)) {
      char** table = reinterpret_cast<char**>(value_text(slot));
      for (int i = 0; i < v.elements; ++i) text_of(table[i]);
    } else {
      s.places.push_back(static_cast<const char*>(value_text(slot)) - buffer);
    }
  } else if (is_text_type(slot.type)) {
    text_of(value_text(slot));
  } else {
    s.number = value_number(slot);
  }
  return s;
}

struct Fields {
  std::vector<Shown> current, other;
  std::string buffer_a, buffer_b;
  bool operator==(const Fields&) const = default;
};

Fields fields_of(DataFixture& d) {
  Fields out;
  FileSymbol& f = d.cust();
  for (int i = f.var_link; i >= 0; i = d.rt.image.vars[i].link) {
    const VarSymbol& v = d.rt.image.vars[i];
    out.current.push_back(show(v, *v.value, f.buffer_b));
    out.other.push_back(show(v, *v.other_value, f.buffer_a));
  }
  out.buffer_a.assign(f.buffer_a, static_cast<size_t>(f.buffer_bytes));
  out.buffer_b.assign(f.buffer_b, static_cast<size_t>(f.buffer_bytes));
  return out;
}

// The state after the record was made current, and the same after its
// fields were decoded again from buffer A, as the general path leaves them.
Fields expect_as_decoded_again(DataFixture& d, const char* when) {
  SCOPED_TRACE(when);
  const Fields made = fields_of(d);
  load_other_values(d.rt, d.file("cust"));
  const Fields decoded = fields_of(d);
  EXPECT_EQ(made.other, decoded.other);
  EXPECT_EQ(made.current, decoded.current);
  EXPECT_EQ(made.buffer_a, decoded.buffer_a);
  EXPECT_EQ(made.buffer_a.substr(0, static_cast<size_t>(d.cust().record_length)),
            made.buffer_b.substr(0, static_cast<size_t>(d.cust().record_length)));
  return made;
}

TEST(DecodedCurrent, EveryKindOfFieldAsDecodingAgainGivesIt) {
  DataFixture d{kSchema, kCsv, kReport};
  const int file = d.file("cust");
  // A text assigned to the current record's name is a block of its slot:
  // the exchange must give it back (the leak checker sees it otherwise).
  VarSymbol& name = d.field("name");
  *name.value = string_value(value_string_new("Owned", 5), static_cast<uint16_t>(name.flags | kValueOwned));
  int records = 0;
  while (read_next(d.rt, file) == 0) {
    load_other_values(d.rt, file);
    make_decoded_current(d.rt, file);
    const Fields made = expect_as_decoded_again(d, value_text(*d.field("name").value));
    // The current slots refer to buffer B where the others refer to A: the
    // same places, the same texts, the same text areas.
    EXPECT_EQ(made.current, made.other);
    EXPECT_EQ(made.buffer_a, made.buffer_b);
    ++records;
  }
  EXPECT_EQ(records, 5);
}

TEST(DecodedCurrent, AtTheEndTheRecordIsMadeCurrentTheGeneralWay) {
  DataFixture d{kSchema, kCsv, kReport};
  const int file = d.file("cust");
  while (read_next(d.rt, file) == 0) {
  }
  load_other_values(d.rt, file);
  make_decoded_current(d.rt, file);
  for (int i = d.cust().var_link; i >= 0; i = d.rt.image.vars[i].link)
    EXPECT_EQ(d.rt.image.vars[i].other_value->type, ValueType::None) << d.rt.image.vars[i].name;
}

// The footing changes name and balance in the incoming record's slots:
// copying the decoded values would carry that change into the other
// slots, so the record must be decoded again.
TEST(DecodedCurrent, AfterAFootingRanTheRecordIsDecodedAgain) {
  DataFixture d{kSchema, kCsv, kReport};
  const int file = d.file("cust");
  BreakControl* q = new_break(end_breaks(), 1, static_cast<int16_t>(file));
  q->items[0] = BreakItem{&d.field("city"), nullptr};
  q->block = kFooting;
  std::vector<std::string> names;
  while (read_next(d.rt, file) == 0) {
    after_read_sequence(d.rt, file, true);
    names.push_back(value_text(*d.field("name").value));
    (void)expect_as_decoded_again(d, names.back().c_str());
  }
  release_breaks();
  // Bob follows Alice in Berlin: no footing. Carol and Dave each follow a
  // footing that assigned the name.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[1].substr(0, 3), "Bob");
}

// The same footing, with the decoded values copied regardless: the other
// slots then differ from a decoding of the record, which is why the copy
// is made only when no footing ran.
TEST(DecodedCurrent, CopyingAfterAFootingWouldDifferFromDecodingAgain) {
  DataFixture d{kSchema, kCsv, kReport};
  const int file = d.file("cust");
  BreakControl* q = new_break(end_breaks(), 1, static_cast<int16_t>(file));
  q->items[0] = BreakItem{&d.field("city"), nullptr};
  q->block = kFooting;
  bool differed = false;
  while (read_next(d.rt, file) == 0) {
    load_other_values(d.rt, file);
    run_breaks(d.rt, end_breaks(), static_cast<int16_t>(file), nullptr);
    make_decoded_current(d.rt, file);
    const Fields made = fields_of(d);
    load_other_values(d.rt, file);
    differed = differed || !(made.other == fields_of(d).other);
  }
  release_breaks();
  EXPECT_TRUE(differed);
}

// The mark that the other values hold the record's decoding stands only
// while nothing else was read, written or loaded.
TEST(DecodedCurrent, TheLoadedMarkFallsWithAnyReadWriteOrLoad) {
  struct Case {
    const char* between;
    void (*act)(DataFixture&, int);
    bool stands;
  } cases[] = {
      {"nothing", [](DataFixture&, int) {}, true},
      {"another load", [](DataFixture& d, int file) { load_other_values(d.rt, file); }, false},
      {"a read", [](DataFixture& d, int file) { read_one_record(d.rt, file); }, false},
      {"a library call's status", [](DataFixture& d, int) { set_status(d.cust(), kOperationRead); }, false},
      {"values stored into buffer A", [](DataFixture& d, int file) { store_values(d.rt, file); }, false},
      {"a record made current", [](DataFixture& d, int file) { make_decoded_current(d.rt, file); }, false},
      {"the end of the file", [](DataFixture& d, int) { d.cust().eof_state = kEofAtEnd; }, false},
      {"a mark of another file", [](DataFixture&, int file) { mark_other_values_loaded(file + 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    DataFixture d{kSchema, kCsv, kReport};
    const int file = d.file("cust");
    ASSERT_EQ(read_next(d.rt, file), 0);
    load_other_values(d.rt, file);
    mark_other_values_loaded(file);
    c.act(d, file);
    EXPECT_EQ(take_other_values_loaded(d.rt, file), c.stands);
    EXPECT_FALSE(take_other_values_loaded(d.rt, file));  // used up
  }
}

}  // namespace
}  // namespace data_test
