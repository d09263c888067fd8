// Tests of dlname: splitting database~logical, the data base of DBASE for
// an empty first part, and the names refused with 1043.
#include "lib/db/dbfixture.h"

namespace {

using dbtest::DirectoryTest;

class DlnameTest : public DirectoryTest {};

TEST_F(DlnameTest, SplitsAtTheFirstTilde) {
  char db[kDbNameWidth], lf[kDbNameWidth];
  ASSERT_EQ(dlname("stock~orders", db, lf), 0);
  EXPECT_STREQ(db, "stock");
  EXPECT_STREQ(lf, "orders");
  // Only the first tilde separates; later ones stay in the logical part.
  ASSERT_EQ(dlname("a~b~c", db, lf), 0);
  EXPECT_STREQ(db, "a");
  EXPECT_STREQ(lf, "b~c");
  EXPECT_EQ(derror(), 0);
}

TEST_F(DlnameTest, AnEmptyDataBasePartIsTheDataBaseOfDbase) {
  add_sample();
  char db[kDbNameWidth], lf[kDbNameWidth];
  EXPECT_EQ(dlname("~orders", db, lf), -1);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  setenv("DBASE", "sales", 1);
  ASSERT_EQ(dlname("~orders", db, lf), 0) << derrmsg();
  EXPECT_STREQ(db, "sales");
  EXPECT_STREQ(lf, "orders");
}

// The directory can hold a 32-character name without a terminator, but dlname gives out at most 31
// characters and a terminator. A name that DBASE supplies must therefore pass the same length
// check as one that is written out.
TEST_F(DlnameTest, AnEmptyPartFromAFullStoredNameIsTooLong) {
  const std::string full(32, 'q');
  add_database(dbtest::database(full, path("q")));
  setenv("DBASE", full.c_str(), 1);
  char db[kDbNameWidth], lf[kDbNameWidth];
  EXPECT_EQ(dlname("~orders", db, lf), -1);
  EXPECT_EQ(derror(), derr::kLogicalNameFormat);
}

struct Refused {
  std::string name;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one of DirectoryTest.
class DlnameRefusedTest : public DirectoryTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(DlnameRefusedTest, RefusesWith1043AndTheWholeName) {
  const std::string& name = GetParam().name;
  char db[kDbNameWidth], lf[kDbNameWidth];
  // The fill makes an early write visible: for stock~or/ders, copying the first part before
  // checking the second would leave an s in db[0].
  std::memset(db, 'X', sizeof db);
  std::memset(lf, 'X', sizeof lf);
  EXPECT_EQ(dlname(name.c_str(), db, lf), -1);
  EXPECT_EQ(derror(), derr::kLogicalNameFormat);
  // The message holds at most 40 characters of the name. The last case below has 30 + 1 + 39 = 70,
  // of which the d's, the tilde and nine l's remain.
  EXPECT_EQ(std::string(derrmsg()), "logical file name " + name.substr(0, 40) + " has invalid format");
  EXPECT_EQ(db[0], 'X');  // nothing written
  EXPECT_EQ(lf[0], 'X');
}

INSTANTIATE_TEST_SUITE_P(
    Names, DlnameRefusedTest,
    ::testing::Values(Refused{"stock~or/ders"}, Refused{"st/ock~orders"}, Refused{"stock~or\\ders"},
                      Refused{"noseparator"}, Refused{std::string(32, 'd') + "~x"},
                      Refused{"x~" + std::string(32, 'l')}, Refused{std::string(30, 'd') + "~" + std::string(39, 'l')}));

// This is the longest part allowed on either side; the refused cases above have 32. The whole name
// is 63 characters here, so the 40 of the error message is no limit on the name.
TEST_F(DlnameTest, AcceptsPartsOf31Characters) {
  char db[kDbNameWidth], lf[kDbNameWidth];
  const std::string d(31, 'd'), l(31, 'l');
  ASSERT_EQ(dlname((d + "~" + l).c_str(), db, lf), 0);
  EXPECT_EQ(std::string(db), d);
  EXPECT_EQ(std::string(lf), l);
}

}  // namespace
