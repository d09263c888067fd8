// Country sets from the country data file: a letter code found there makes
// every accessor answer from its record; a code not there, a missing file, a
// damaged or short record all give -2 with built-in set 1 in force; a code
// that begins with a digit never reaches the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "conv/conv.h"
#include "db/db.h"
#include "sys/sysfile.h"

namespace {

using configtest::CountryTexts;

class CountryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/country-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TESRA", dir_.c_str(), 1);
    unsetenv("COUNTRY");
    tesradir_reset();
    conv::fcreset();
    path_ = configtest::country_path(dir_);
  }
  void TearDown() override {
    (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    unsetenv("TESRA");
    unsetenv("COUNTRY");
    tesradir_reset();
    conv::fcreset();
  }
  Dictionary dictionary(int record_length = -1) const {
    return configtest::dictionary_of(configtest::example("country.schema"), record_length);
  }
  void make(const std::vector<std::vector<uint8_t>>& records, int record_length = -1) const {
    ASSERT_TRUE(configtest::make_file(path_, dictionary(record_length), records));
  }
  // A file whose records end before the clock words (716 bytes of data).
  void make_short(const std::vector<std::vector<uint8_t>>& records) const {
    Dictionary d = configtest::dictionary_of(
        configtest::without_field(configtest::example("country.schema"), "clock"));
    ASSERT_EQ(d.header.record_length, 1 + 716);
    ASSERT_TRUE(configtest::make_file(path_, d, records));
  }

  std::string dir_, path_;
};

std::vector<std::string> list(const char* const* l, int n) { return std::vector<std::string>(l, l + n); }

// Every accessor against the set's texts.
void expect_set(const CountryTexts& c) {
  EXPECT_STREQ(conv::fcdate(), c.date.c_str());
  EXPECT_STREQ(conv::fctime(), c.time.c_str());
  EXPECT_STREQ(conv::fcmoney(), c.money.c_str());
  EXPECT_STREQ(conv::fcreal(), c.real.c_str());
  EXPECT_STREQ(conv::fcbool(), c.boolw.c_str());
  EXPECT_STREQ(conv::fclong(), c.integer.c_str());
  EXPECT_STREQ(conv::fccurrency(), c.currency.c_str());
  EXPECT_EQ(conv::fcpoint(), c.point);
  EXPECT_EQ(conv::fcthousands(), c.thousands);
  EXPECT_EQ(conv::fcscale(), c.scale);
  EXPECT_EQ(conv::fcdateorder(), c.dateorder);
  EXPECT_EQ(list(conv::fcmonths(), 12), c.months);
  EXPECT_EQ(list(conv::fcmonabbr(), 12), c.monabbr);
  EXPECT_EQ(list(conv::fcdays(), 7), c.days);
  EXPECT_EQ(list(conv::fcdayabbr(), 7), c.dayabbr);
  EXPECT_EQ(list(conv::fcclock(), 4), c.clock);
}

void expect_set_one() {
  EXPECT_STREQ(conv::fcdate(), "mm/dd/yy");
  EXPECT_STREQ(conv::fccurrency(), "$");
  EXPECT_EQ(conv::fcpoint(), '.');
  EXPECT_EQ(conv::fcscale(), 2);
  EXPECT_STREQ(conv::fcmonths()[0], "January");
  EXPECT_STREQ(conv::fcclock()[3], "Midnight");
}

CountryTexts french() {
  CountryTexts f = configtest::german();
  f.code = "FR";
  f.date = "dddd d mmmm yyyy";
  f.boolw = "oui;non";
  f.thousands = ' ';
  f.scale = 3;
  f.clock = {"", "", "midi", "minuit"};
  return f;
}

TEST_F(CountryFile, LetterCodeFoundAnswersEveryAccessorFromTheRecord) {
  make({configtest::country_record(french()), configtest::country_record(configtest::german())});
  setenv("COUNTRY", "DE", 1);
  EXPECT_EQ(conv::fcountry(nullptr), 0);
  expect_set(configtest::german());
  EXPECT_EQ(derror(), 0);
}

TEST_F(CountryFile, FirstAccessorSelectsFromTheFile) {
  make({configtest::country_record(configtest::german()), configtest::country_record(french())});
  setenv("COUNTRY", "FR", 1);
  expect_set(french());
}

TEST_F(CountryFile, LongerRecordsCarryTheLayoutAtTheirStart) {
  std::vector<uint8_t> r = configtest::country_record(configtest::german());
  r.resize(900, 'x');  // room beyond the layout, not terminated anywhere
  make({r}, 1 + 900);
  EXPECT_EQ(conv::fcountry("DE"), 0);
  expect_set(configtest::german());
}

TEST_F(CountryFile, FailuresGiveMinusTwoAndSetOne) {
  CountryTexts unterminated = configtest::german();
  unterminated.months[4] = "Maimaimaimaimaimaimai";  // 21 characters in a 20-byte field
  CountryTexts long_currency = configtest::german();
  long_currency.currency = "EURO";  // fills its 4 bytes: no terminator
  struct Case {
    const char* title;
    const char* code;
    std::vector<std::vector<uint8_t>> records;
    int record_length;  // -1: the example's; -2: no file at all; -3: short
  } cases[] = {
      {"code not in the file", "FR", {configtest::country_record(configtest::german())}, -1},
      {"no file", "DE", {}, -2},
      {"empty file", "DE", {}, -1},
      {"month name without terminator", "DE", {configtest::country_record(unterminated)}, -1},
      {"currency without terminator", "DE", {configtest::country_record(long_currency)}, -1},
      {"record shorter than the layout", "DE", {configtest::country_record(configtest::german())}, -3},
      {"code longer than its field", "DEUTSCHLAND", {configtest::country_record(configtest::german())}, -1},
      {"case differs", "de", {configtest::country_record(configtest::german())}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    (void)std::system(("rm -f '" + path_ + "' '" + path_ + ".d' '" + path_ + ".i'").c_str());
    conv::fcreset();
    if (c.record_length == -3) {
      make_short(c.records);
    } else if (c.record_length != -2) {
      make(c.records, c.record_length);
    }
    EXPECT_EQ(conv::fcountry(c.code), -2);
    EXPECT_EQ(derror(), 0);  // nothing is left pending
    expect_set_one();
  }
}

TEST_F(CountryFile, FailedLookupAfterALoadedSetRestoresSetOne) {
  make({configtest::country_record(configtest::german())});
  EXPECT_EQ(conv::fcountry("DE"), 0);
  EXPECT_STREQ(conv::fcdate(), "ddd dd.mm.yyyy");
  EXPECT_EQ(conv::fcountry("XX"), -2);
  expect_set_one();
}

TEST_F(CountryFile, DigitCodeNeverReachesTheFile) {
  // A record keyed "44" is there, but digit codes name built-in sets only.
  CountryTexts uk = configtest::german();
  uk.code = "44";
  make({configtest::country_record(uk)});
  EXPECT_EQ(conv::fcountry("44"), -2);
  expect_set_one();
  EXPECT_EQ(conv::fcountry("39"), 0);
  EXPECT_STREQ(conv::fcdate(), "dd/mm/yy");
}

TEST_F(CountryFile, DigitCodeOpensNoFileAtAll) {
  make({configtest::country_record(configtest::german())});
  sys::file_fault_reset();
  EXPECT_EQ(conv::fcountry("44"), -2);
  EXPECT_EQ(conv::fcountry("01"), 0);
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Open), 0);
  conv::fcreset();
  EXPECT_EQ(conv::fcountry("DE"), 0);  // a letter code does open the file
  EXPECT_GT(sys::file_op_count(sys::FileOp::Open), 0);
  sys::file_fault_reset();
}

TEST_F(CountryFile, AnyFailingFileOperationGivesSetOne) {
  // Each open, read and size query of a lookup that succeeds fails in
  // turn: the lookup then gives -2 and set 1, or (when the library mends
  // the failure itself) the whole German set, never a mixture.
  make({configtest::country_record(french()), configtest::country_record(configtest::german())});
  sys::file_fault_reset();
  ASSERT_EQ(conv::fcountry("DE"), 0);
  const sys::FileOp ops[] = {sys::FileOp::Open, sys::FileOp::Read, sys::FileOp::Size};
  long counts[3];
  for (int k = 0; k < 3; ++k) counts[k] = sys::file_op_count(ops[k]);
  int failures = 0;
  for (int k = 0; k < 3; ++k) {
    for (long n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE("operation " + std::to_string(k) + " call " + std::to_string(n));
      conv::fcreset();
      sys::file_fault_reset();
      sys::file_fault(ops[k], n, EIO);
      const int r = conv::fcountry("DE");
      sys::file_fault_reset();
      EXPECT_EQ(derror(), 0);
      if (r == 0) {
        expect_set(configtest::german());
      } else {
        EXPECT_EQ(r, -2);
        expect_set_one();
        ++failures;
      }
    }
  }
  EXPECT_GT(failures, 0);
}

TEST_F(CountryFile, SelectionIsRepeatedUntilItSucceeds) {
  setenv("COUNTRY", "DE", 1);
  EXPECT_STREQ(conv::fcdate(), "mm/dd/yy");  // no file yet: set 1
  make({configtest::country_record(configtest::german())});
  EXPECT_STREQ(conv::fcdate(), "ddd dd.mm.yyyy");  // the next accessor tries again
  (void)std::system(("rm -f '" + path_ + "' '" + path_ + ".d' '" + path_ + ".i'").c_str());
  EXPECT_STREQ(conv::fcdate(), "ddd dd.mm.yyyy");  // once chosen, kept for the run
}

TEST_F(CountryFile, RecordFoundMustCarryTheCodeAskedFor) {
  // A dictionary whose primary key is the date pattern: the lookup with an
  // empty pattern finds the French record, which is not the set asked for.
  std::string schema = configtest::example("country.schema");
  const size_t at = schema.find("key code");
  ASSERT_NE(at, std::string::npos);
  schema.replace(at, 8, "key date");
  CountryTexts fr = french();
  fr.date = "";
  ASSERT_TRUE(configtest::make_file(path_, configtest::dictionary_of(schema), {configtest::country_record(fr)}));
  EXPECT_EQ(conv::fcountry("DE"), -2);
  expect_set_one();
  EXPECT_EQ(conv::fcountry("FR"), 0);  // the record that carries FR is still FR's set
  EXPECT_STREQ(conv::fcbool(), "oui;non");
}

TEST_F(CountryFile, PendingErrorOfTheCallerIsKept) {
  dseterr(derr::kNotFound);
  EXPECT_EQ(conv::fcountry("DE"), -2);
  EXPECT_EQ(derror(), derr::kNotFound);
}

}  // namespace
