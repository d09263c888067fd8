// Tests of the error record: the pending flag, name cutting, and the text of
// every numbered message.
#include "err/derror.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

// One row of the message table: the arguments handed to dseterr and the exact text derrmsg must
// then give.
struct MessageCase {
  int code;
  // Null where the message inserts no name.
  const char* name;
  // An errno value where the text ends in a bracketed reason, but a plain number for 1016 (the
  // record) and 1028 (the index); 0 where the message inserts neither.
  long detail;
  const char* text;
};

// Every code once, with the name and detail its message inserts.
const MessageCase kMessages[] = {
    {1001, nullptr, 0, "no available file control blocks"},
    {1002, "stock", ENOENT, "can't open `stock' [No such file or directory]"},
    {1003, "stock", 0, "can't find dictionary for `stock'"},
    {1004, "stock.i", EACCES, "can't create `stock.i' [Permission denied]"},
    {1005, "x", 0, "invalid file access mode `x'"},
    {1006, nullptr, 0, "invalid dictionary format"},
    {1007, nullptr, 0, "no memory for key lists"},
    {1008, nullptr, 0, "file not open"},
    {1009, nullptr, 0, "record not found"},
    {1010, "stock", 0, "`stock' not opened for reading"},
    {1011, nullptr, 0, "eof encountered"},
    {1012, nullptr, 0, "file full"},
    {1013, "stock", 0, "`stock' not opened for writing"},
    {1014, nullptr, 0, "no current record"},
    {1015, nullptr, 0, "key change not allowed"},
    {1016, nullptr, 17, "record `17' not active"},
    {1017, nullptr, 0, "invalid record number"},
    {1018, "stock", EIO, "i/o error on `stock' [Input/output error]"},
    {1019, nullptr, 0, "no space for field list"},
    {1020, nullptr, 0, "file busy"},
    {1021, "stock.i", ENOSPC, "can't make index for `stock.i' [No space left on device]"},
    {1022, "stock", 0, "can't find index for `stock'"},
    {1023, "prise", 0, "field `prise' is not in dictionary"},
    {1024, "stock", 0, "not enough memory to open file `stock'"},
    {1025, nullptr, 0, "primary key not indexed"},
    {1026, nullptr, 0, "invalid index number"},
    {1027, "stock", 0, "file `stock' is not indexed"},
    {1028, "stock", 2, "file stock, index #2 is inconsistent"},
    {1029, nullptr, 0, "empty field list specified"},
    {1030, nullptr, 0, "no field list specified"},
    {1031, nullptr, 0, "no memory for record buffer"},
    {1032, nullptr, 0, "beginning of file reached"},
    {1033, nullptr, 0, "previous call cancelled sequence"},
    {1034, nullptr, 0, "dictionary write not allowed"},
    {1035, nullptr, 0, "not enough memory to open dictionary"},
    {1036, nullptr, EIO, "dictionary read error [Input/output error]"},
    {1037, nullptr, 0, "data base name not defined"},
    {1038, "orders", 0, "logical file name orders not found"},
    {1039, nullptr, 0, "multiple log files not allowed"},
    {1040, nullptr, ENOSPC, "transaction log file write error [No space left on device]"},
    {1041, nullptr, ESPIPE, "transaction log file seek error [Illegal seek]"},
    {1042, "stock", 0, "data base stock not found"},
    {1043, "a/b~c", 0, "logical file name a/b~c has invalid format"},
    {1044, "orders", 0, "name conflict with local file orders and logical file"},
    {1045, "stock", EAGAIN, "lock on file stock failed [Resource temporarily unavailable]"},
};

// Each pass overwrites the record of the pass before. The text is read before derror(), so the
// test also shows that derrmsg() leaves the pending flag up.
TEST(DErrorTest, EveryCodeHasItsText) {
  // Codes 1001 to 1045 make 45 rows, so a row dropped or added without changing this count stops
  // the build.
  static_assert(std::size(kMessages) == 45);
  for (const MessageCase& c : kMessages) {
    dseterr(c.code, c.name, c.detail);
    EXPECT_STREQ(derrmsg(), c.text) << c.code;
    EXPECT_EQ(derror(), c.code);
  }
}

TEST(DErrorTest, NamedConstantsAreTheCodes) {
  EXPECT_EQ(derr::kNoControlBlocks, 1001);
  EXPECT_EQ(derr::kBadDictionary, 1006);
  EXPECT_EQ(derr::kRecordNotActive, 1016);
  EXPECT_EQ(derr::kIndexInconsistent, 1028);
  EXPECT_EQ(derr::kDictionaryWrite, 1034);
  EXPECT_EQ(derr::kLockFailed, 1045);
}

// derror() hands out the code once and then 0, while the text can be read again and again. The
// last call shows that reading the text does not raise the flag again.
TEST(DErrorTest, PendingFlagDropsOnFirstDerrorButTextStays) {
  dseterr(derr::kFileFull);
  EXPECT_EQ(derror(), 1012);
  EXPECT_EQ(derror(), 0);
  EXPECT_STREQ(derrmsg(), "file full");
  EXPECT_STREQ(derrmsg(), "file full");
  EXPECT_EQ(derror(), 0);
}

// The first error is never read, yet no trace of it is left: one record is kept, not a queue.
TEST(DErrorTest, LaterErrorOverwritesEarlier) {
  dseterr(derr::kCantOpen, "one", ENOENT);
  dseterr(derr::kNotForReading, "two");
  EXPECT_EQ(derror(), 1010);
  EXPECT_STREQ(derrmsg(), "`two' not opened for reading");
}

// Both sides of the limit: 44 characters lose the last four, and exactly 40 come through whole.
TEST(DErrorTest, NameIsCutAtFortyCharacters) {
  std::string forty(40, 'n');
  dseterr(derr::kNoDictionary, (forty + "TAIL").c_str());
  EXPECT_EQ(std::string(derrmsg()), "can't find dictionary for `" + forty + "'");
  dseterr(derr::kNoDictionary, forty.c_str());
  EXPECT_EQ(std::string(derrmsg()), "can't find dictionary for `" + forty + "'");
}

// The first call leaves a name behind on purpose; were null to mean "keep the old name", `stock'
// would show between the quotes.
TEST(DErrorTest, AbsentNameClearsTheName) {
  dseterr(derr::kNotIndexed, "stock");
  dseterr(derr::kNotIndexed, nullptr);
  EXPECT_STREQ(derrmsg(), "file `' is not indexed");
}

TEST(DErrorTest, LongExpansionIsNotCut) {
  // 40-character name and a long system reason: longer than 80 characters.
  std::string forty(40, 'p');
  dseterr(derr::kIoError, forty.c_str(), ENOTSUP);
  std::string expected = "i/o error on `" + forty + "' [Operation not supported]";
  // Guards the test's own premise: 14 + 40 + 3 + 23 + 1 characters make 81, just over 80. A
  // shorter name or reason would let the test pass without trying a long text.
  EXPECT_GT(expected.size(), 80u);
  EXPECT_EQ(std::string(derrmsg()), expected);
}

// The C library may have words of its own for such numbers, 0 among them; the message must show
// the fixed phrase instead.
TEST(DErrorTest, ReasonUnknownForNumbersWithoutText) {
  const long numbers[] = {-1, 0, 100000};
  for (long n : numbers) {
    dseterr(derr::kCantOpen, "stock", n);
    EXPECT_STREQ(derrmsg(), "can't open `stock' [reason unknown]") << n;
  }
}

TEST(DErrorTest, NegativeNumberIsPrintedSigned) {
  dseterr(derr::kIndexInconsistent, "stock", -3);
  EXPECT_STREQ(derrmsg(), "file stock, index #-3 is inconsistent");
}

// 1000 and 1046 lie just outside the table's two ends. The text falls back, but derror() still
// returns the code as given; for code 0 that looks the same as nothing pending.
TEST(DErrorTest, CodesOutsideTheTableAreUnknown) {
  const int codes[] = {0, 1000, 1046, -1};
  for (int code : codes) {
    dseterr(code, "stock", 2);
    EXPECT_STREQ(derrmsg(), "unknown") << code;
    EXPECT_EQ(derror(), code);
  }
}

TEST(DErrorTest, RestoreGivesBackTheSavedRecord) {
  dseterr(derr::kNotForWriting, "stock");
  // Saved before derror() is called, so the copy carries the raised flag.
  ErrorRecord saved = derrsave();
  dseterr(derr::kCantOpen, "stock.i", ENOENT);
  derrrestore(saved);
  EXPECT_STREQ(derrmsg(), "`stock' not opened for writing");
  EXPECT_EQ(derror(), 1013);  // still pending, as it was when saved
  // The derror() above has dropped the flag, so this copy holds it lowered; restoring it must also
  // lower the flag that the next dseterr raises.
  saved = derrsave();
  dseterr(derr::kCantOpen, "stock.i", ENOENT);
  derrrestore(saved);
  EXPECT_EQ(derror(), 0);  // and not pending when it was not
  EXPECT_STREQ(derrmsg(), "`stock' not opened for writing");
}

// Codes 1 to 18 each have an entry; 0, 19 and -5 fall outside and give ENXIO, which 14 and 15 give
// as well.
TEST(DErrorTest, OperatingSystemCodesMapToErrnoValues) {
  struct { int os; int expected; } cases[] = {
      {1, EFAULT}, {2, ENOENT}, {3, ENOENT}, {4, EMFILE}, {5, EACCES}, {6, EBADF},
      {7, EFAULT}, {8, ENOMEM}, {9, EFAULT}, {10, ENOEXEC}, {11, ENOEXEC}, {12, EFAULT},
      {13, EFAULT}, {14, ENXIO}, {15, ENXIO}, {16, EACCES}, {17, EXDEV}, {18, ENOENT},
      {0, ENXIO}, {19, ENXIO}, {-5, ENXIO}};
  for (auto c : cases) EXPECT_EQ(dostoerrno(c.os), c.expected) << c.os;
}

TEST(DErrorTest, WhereNotesTheCaller) {
  dseterr(derr::kFileBusy);
  // Must stay directly below the dseterr call: the 1 subtracted here is the distance between the
  // two lines.
  int line = __LINE__ - 1;
  EXPECT_EQ(static_cast<int>(derrwhere().line()), line);
}

}  // namespace
