// Tests of the country settings: selection by code and by COUNTRY, every
// accessor of both built-in sets, the shared result area, record decoding.
#include "conv/conv.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks how the country set in force is chosen and what the accessors then answer. The set is
// state shared by the whole process: fcountry selects it, or else the first accessor called after
// fcreset does so from the COUNTRY variable, and it then stays. The fixture therefore clears both
// the variable and the selection around each test. Record decoding is checked apart from this, on
// a record built in memory.
class CountryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("COUNTRY");
    conv::fcreset();
  }
  void TearDown() override {
    unsetenv("COUNTRY");
    conv::fcreset();
  }
};

// The bar follows each entry, the last one too, so four empty clock words still show as "||||".
// The n pointers read must not be null.
std::string list(const char* const* l, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(l[i]) + "|";
  return s;
}

TEST_F(CountryTest, UnsetCountrySelectsSetOne) {
  EXPECT_EQ(conv::fcountry(nullptr), 0);
  EXPECT_STREQ(conv::fcdate(), "mm/dd/yy");
  EXPECT_STREQ(conv::fccurrency(), "$");
  EXPECT_EQ(conv::fcscale(), 2);
  EXPECT_EQ(conv::fcountry(""), 0);
}

// What every accessor answers for one built-in set; lists joined by "|".
struct Expected {
  const char* code;
  const char *date, *time, *money, *real, *boolw, *integer, *currency;
  char point, thousands;
  int scale, dateorder;
  const char *months, *monabbr, *days, *dayabbr, *clock;
};

void check_accessors(const Expected& e) {
  // Nothing is selected yet, so fcdate below reads this variable and selects the set. A second
  // call within one test would still see the first set.
  setenv("COUNTRY", e.code, 1);
  // Each text is compared before the next accessor runs, because they share one result area.
  EXPECT_STREQ(conv::fcdate(), e.date);
  EXPECT_STREQ(conv::fctime(), e.time);
  EXPECT_STREQ(conv::fcmoney(), e.money);
  EXPECT_STREQ(conv::fcreal(), e.real);
  EXPECT_STREQ(conv::fcbool(), e.boolw);
  EXPECT_STREQ(conv::fclong(), e.integer);
  EXPECT_STREQ(conv::fccurrency(), e.currency);
  EXPECT_EQ(conv::fcpoint(), e.point);
  EXPECT_EQ(conv::fcthousands(), e.thousands);
  EXPECT_EQ(conv::fcscale(), e.scale);
  EXPECT_EQ(conv::fcdateorder(), e.dateorder);
  EXPECT_EQ(list(conv::fcmonths(), 12), e.months);
  EXPECT_EQ(list(conv::fcmonabbr(), 12), e.monabbr);
  EXPECT_EQ(list(conv::fcdays(), 7), e.days);
  EXPECT_EQ(list(conv::fcdayabbr(), 7), e.dayabbr);
  EXPECT_EQ(list(conv::fcclock(), 4), e.clock);
}

TEST_F(CountryTest, EveryAccessorOfSetOne) {
  check_accessors({"01", "mm/dd/yy", "HH:mm:ss", "-###,###,###,##0.00",
                   "-##,###,###,###,##0", "yes;no", "-##########0", "$", '.', ',',
                   2, 0,
                   "January|February|March|April|May|June|July|August|September|"
                   "October|November|December|",
                   "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|",
                   "Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|",
                   "Sun|Mon|Tue|Wed|Thu|Fri|Sat|", "AM|PM|Noon|Midnight|"});
}

TEST_F(CountryTest, EveryAccessorOfSetThirtyNine) {
  // The backslash in the time picture makes the h after it a literal. Scale 0 goes with a money
  // picture without decimals.
  check_accessors({"39", "dd/mm/yy", "H\\h.mm.ss", "-###,###,###,##0",
                   "-##,###,###,###,##0", "si;no", "-##########0", "L.", ',', '.',
                   0, 1,
                   "gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|"
                   "settembre|ottobre|novembre|dicembre|",
                   "gen|feb|mar|apr|mag|giu|lug|ago|set|ott|nov|dic|",
                   "domenica|lunedi|martedi|mercoledi|giovedi|venerdi|sabato|",
                   "dom|lun|mar|mer|gio|ven|sab|", "||||"});
}

TEST_F(CountryTest, UnknownCodesKeepSetOneAndRetry) {
  setenv("COUNTRY", "44", 1);
  // The code is refused, yet the accessor after it answers from set one.
  EXPECT_EQ(conv::fcountry(nullptr), -2);
  EXPECT_STREQ(conv::fccurrency(), "$");
  // Not selected yet: the next accessor reads COUNTRY again.
  setenv("COUNTRY", "39", 1);
  EXPECT_EQ(conv::fcpoint(), ',');
  // Once selected, the set stays for the run.
  setenv("COUNTRY", "01", 1);
  EXPECT_EQ(conv::fcpoint(), ',');
}

TEST_F(CountryTest, CodesAreExact) {
  EXPECT_EQ(conv::fcountry("1"), -2);
  EXPECT_EQ(conv::fcountry("01 "), -2);
  EXPECT_EQ(conv::fcountry("390"), -2);
  EXPECT_EQ(conv::fcountry("39"), 0);
  EXPECT_EQ(conv::fcountry("44"), -2);  // keeps 39
  // The scale tells the sets apart: 0 for 39, 2 for 01.
  EXPECT_EQ(conv::fcscale(), 0);
  EXPECT_EQ(conv::fcountry("01"), 0);
  EXPECT_EQ(conv::fcscale(), 2);
}

TEST_F(CountryTest, LetterCodesGoToTheCountryFileWhichIsNotThereYet) {
  setenv("COUNTRY", "it", 1);
  EXPECT_EQ(conv::fcountry(nullptr), -2);
  EXPECT_EQ(conv::fcountry("USA"), -2);
  EXPECT_STREQ(conv::fcdate(), "mm/dd/yy");
  conv::CountryFormat f;
  EXPECT_EQ(conv::fcload("it", &f), -2);
  EXPECT_EQ(conv::fcload("39", &f), 0);
  EXPECT_STREQ(f.currency, "L.");
}

TEST_F(CountryTest, OneResultAreaForAllAccessors) {
  ASSERT_EQ(conv::fcountry("01"), 0);
  const char* date = conv::fcdate();
  const char* time = conv::fctime();
  // The same address means fctime has overwritten the date, so a caller needing both must copy the
  // first.
  EXPECT_EQ(date, time);
  EXPECT_STREQ(date, "HH:mm:ss");
  const char* const* months = conv::fcmonths();
  EXPECT_STREQ(months[0], "January");
  conv::fcdays();
  EXPECT_STREQ(months[0], "Sunday");
}

TEST_F(CountryTest, DecodeRecord) {
  // The zero fill terminates the texts, since put copies them without their terminator.
  unsigned char rec[conv::kCountryRecordSize] = {};
  auto put = [&](size_t off, const char* s) { std::memcpy(rec + off, s, std::strlen(s)); };
  put(0, "FR");
  put(10, "dd.mm.yyyy");
  put(50, "HH:mm");
  put(90, "-### ### ##0,00");
  put(140, "-### ### ##0");
  put(190, "oui;non");
  put(200, "-#########0");
  put(250, "F");
  rec[254] = ',';
  rec[255] = ' ';
  // Scale and date order take two bytes each, low byte first: 2, 0 reads as 2, and fe, ff further
  // down as -2.
  rec[256] = 2;
  rec[258] = 1;
  const char* months[12] = {"janvier", "fevrier", "mars", "avril", "mai", "juin",
                            "juillet", "aout", "septembre", "octobre", "novembre", "decembre"};
  // Full names have slots of 20 bytes, abbreviations slots of 4: the twelfth "dec" goes to 500 +
  // 44 = 544, right before the day names at 548.
  for (int i = 0; i < 12; ++i) put(260 + 20 * i, months[i]);
  put(500 + 4 * 11, "dec");
  put(548 + 20 * 6, "samedi");
  put(688, "dim");
  put(716 + 20 * 2, "midi");
  conv::CountryFormat f;
  ASSERT_EQ(conv::fcdecode(rec, sizeof rec, &f), 0);
  EXPECT_STREQ(f.code, "FR");
  EXPECT_STREQ(f.date, "dd.mm.yyyy");
  EXPECT_STREQ(f.money, "-### ### ##0,00");
  EXPECT_STREQ(f.boolw, "oui;non");
  EXPECT_STREQ(f.currency, "F");
  EXPECT_EQ(f.point, ',');
  EXPECT_EQ(f.thousands, ' ');
  EXPECT_EQ(f.scale, 2);
  EXPECT_EQ(f.dateorder, 1);
  EXPECT_STREQ(f.months[8], "septembre");
  EXPECT_STREQ(f.monabbr[11], "dec");
  EXPECT_STREQ(f.days[6], "samedi");
  EXPECT_STREQ(f.dayabbr[0], "dim");
  EXPECT_STREQ(f.clock[2], "midi");
  rec[256] = 0xfe;
  rec[257] = 0xff;
  ASSERT_EQ(conv::fcdecode(rec, sizeof rec, &f), 0);
  EXPECT_EQ(f.scale, -2);
  // A text without its terminator, or a short record, is refused.
  std::memset(rec + 250, 'X', 4);
  EXPECT_EQ(conv::fcdecode(rec, sizeof rec, &f), -1);
  put(250, "F");
  // Bytes 251 and 252 still hold X; a zero in the last byte of the field is enough.
  rec[253] = 0;
  EXPECT_EQ(conv::fcdecode(rec, sizeof rec, &f), 0);
  // This fills the fourth clock word, bytes 776 to 795.
  std::memset(rec + 716 + 60, 'X', 20);
  EXPECT_EQ(conv::fcdecode(rec, sizeof rec, &f), -1);
  EXPECT_EQ(conv::fcdecode(rec, sizeof rec - 1, &f), -1);
}

}  // namespace
