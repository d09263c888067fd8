// zdb_log_test: the log reader: a log written by the library lists whole as
// expected and re-encodes to its own bytes; damaged logs are refused with
// one clear line, by the reader and by the built `zdb log`.
#include <cstdlib>
#include <filesystem>

#include "d/d.h"
#include "err/derror.h"
#include "log_read.h"
#include "tl/tl.h"
#include "tlfixture.h"

namespace {

using namespace tltest;

class ZdbLog : public LogDir {
 protected:
  // Runs the built zdb; its exit status, with its output in out_ and err_.
  int zdb(const std::string& args) {
    const char* bin = std::getenv("ZAR_BIN_DIR");
    std::string exe = std::string(bin != nullptr ? bin : ".") + "/tools/zdb/zdb";
    // The shell moves into dir_ first, so error lines carry the file name just as the test passed
    // it, and both outputs are caught in files there.
    std::string cmd = "cd '" + dir_ + "' && '" + exe + "' " + args + " >.out 2>.err";
    int status = std::system(cmd.c_str());
    Bytes o = read_bytes(path(".out")), e = read_bytes(path(".err"));
    out_.assign(o.begin(), o.end());
    err_.assign(e.begin(), e.end());
    // std::system gives a wait status, not an exit code, so it is unpacked here; -1 stands for a
    // shell that did not end normally and matches no status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A log of every kind of record, written through the library.
  Bytes written_log() {
    FileControlBlock* f = open_logged();
    EXPECT_NE(f, nullptr);
    // Both names have to be in place before tlfile, whose record carries them: they come out as
    // base and logical in the file-opened line of kListing.
    f->database_name = "sales";
    f->logical_name = "stock";
    EXPECT_EQ(tlfile(f, kLogFileOpened), 1);
    // The key holds a quote and a backslash and the last field two bytes above ASCII, so the
    // listing's escapes are exercised. The record is 6 + 2 + 10 = 18 bytes; 0x4142 is stored low
    // byte first and lists as BA, just as the 7 below lists as \x07\x00.
    Bytes a = record("A\"\\01", 0x4142, "caf\xc3\xa9");
    EXPECT_EQ(dinsert(a.data(), f), 1);
    Bytes a2 = record("A\"\\01", 7, "new");
    EXPECT_EQ(dupdate(a2.data(), f), 1);
    EXPECT_EQ(ddelete(f), 1);
    // Closing adds the file-closed record, so the bytes must be read after it.
    EXPECT_EQ(dclose(f), 1);
    return log_bytes();
  }

  // With ZAR_TLOG_SEED_DIR set, the logs the tests make are also written
  // there: they are the seeds of the log fuzz target.
  void keep_seed(const std::string& name, const Bytes& bytes) {
    if (const char* d = std::getenv("ZAR_TLOG_SEED_DIR")) write_bytes(std::string(d) + "/" + name, bytes);
  }

  std::string out_, err_;
};

// kTime, 0x12345678 seconds, is 1979-09-05 22:51:36 UTC.
const char* kListing =
    "run-start 1979-09-05T22:51:36Z op=- file=- rec=- len=0 data=\"\"\n"
    "file-opened 1979-09-05T22:51:36Z op=- file=1 rec=- len=0 data=\"\" base=\"sales\" logical=\"stock\"\n"
    "after 1979-09-05T22:51:36Z op=insert file=1 rec=1 len=18 data=\"A\\\"\\\\01 BAcaf\\xc3\\xa9     \"\n"
    "before 1979-09-05T22:51:36Z op=update file=1 rec=1 len=18 data=\"A\\\"\\\\01 BAcaf\\xc3\\xa9     \"\n"
    "after 1979-09-05T22:51:36Z op=update file=1 rec=1 len=18 data=\"A\\\"\\\\01 \\x07\\x00new       \"\n"
    "before 1979-09-05T22:51:36Z op=delete file=1 rec=1 len=18 data=\"A\\\"\\\\01 \\x07\\x00new       \"\n"
    "file-closed 1979-09-05T22:51:36Z op=close file=1 rec=0 len=0 data=\"\"\n";

TEST_F(ZdbLog, ListsEveryRecordAndReencodesToTheSameBytes) {
  Bytes bytes = written_log();
  zdb::Log log;
  std::string error;
  ASSERT_TRUE(zdb::parse_log(bytes.data(), bytes.size(), log, error)) << error;
  keep_seed("written", bytes);
  EXPECT_EQ(zdb::print_log(log), kListing);
  // Comparing bytes as well as text also catches a loss in the parsed form that the listing would
  // not show.
  EXPECT_EQ(zdb::encode_log(log), bytes);
  ASSERT_EQ(zdb("log changes.log"), 0) << err_;
  EXPECT_EQ(out_, kListing);
  EXPECT_EQ(err_, "");
}

// A log of no bytes at all is accepted with status 0, whereas the two-byte file among the damage
// cases is refused for its first words.
TEST_F(ZdbLog, EmptyLogListsNothing) {
  write_bytes(log_path(), {});
  ASSERT_EQ(zdb("log changes.log"), 0) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "");
}

struct Damage {
  const char* name;
  Bytes bytes;
  const char* error;
};

TEST_F(ZdbLog, DamagedLogsAreRefusedWithOneLine) {
  const Bytes img = image(6, 13, 1, 1, {'x'});
  Bytes bad_type = cat({kMagic, run_start(), img});
  // Four magic bytes, the run-start record and a two-byte length word come before the type byte.
  // Run-start takes 3 * 2 + 8 + 24 + 0 = 38 bytes, so the image record begins at byte 42 and its
  // type is at 44.
  bad_type[4 + run_start().size() + 2] = 9;
  Bytes pad = cat({kMagic, run_start()});
  // Byte 7 is the second header byte, just after the run-start type, and must be zero.
  pad[4 + 2 + 1] = 1;
  // Messages give the position where the faulty item or record begins: 4 right after the magic, 42
  // after one run-start record. An empty item where the 10-byte block belongs is reported by its
  // size, not its order.
  const Damage cases[] = {
      {"too short", {0xC8, 0x08}, "not a transaction log: wrong first words"},
      {"wrong words", {0xC8, 0x08, 0x2C, 0x02}, "not a transaction log: wrong first words"},
      {"length past the end", cat({kMagic, {0x08, 0x00, 14, 0}}),
       "item at byte 4: length 8 runs past the end of the file"},
      {"length word cut", cat({kMagic, run_start(), {0x08}}), "item at byte 42: length word cut short"},
      {"record cut short", cat({kMagic, run_start(), header(6)}), "record at byte 42: after record cut short"},
      {"header not 8 bytes", cat({kMagic, item({14, 0, 0, 0, 0, 0, 0})}),
       "record at byte 4: header item of 7 bytes, not 8"},
      {"unknown type", bad_type, "record at byte 42: unknown record type 9"},
      {"reserved byte", pad, "record at byte 4: reserved header bytes not zero"},
      {"image block not 10", cat({kMagic, run_start(), header(5), item(Bytes(8, 0)), item({})}),
       "record at byte 42: image block of 8 bytes, not 10"},
      {"out of order", cat({kMagic, run_start(), header(6), item({}), item(Bytes(10, 0))}),
       "record at byte 42: image block of 0 bytes, not 10"},
      {"no run start first", cat({kMagic, img}), "record at byte 4: the first record is not a run-start record"},
      {"run-start block size", cat({kMagic, header(14), item(Bytes(23, 0)), item({})}),
       "record at byte 4: run-start block of 23 bytes, not 24"},
      {"file block size", cat({kMagic, run_start(), header(7), item(Bytes(70, 0)), item({})}),
       "record at byte 42: file block of 70 bytes, not 72"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::string n = std::string("damaged-") + c.name;
      for (char& ch : n) if (ch == ' ') ch = '-';
      keep_seed(n, c.bytes);
    }
    zdb::Log log;
    std::string error;
    EXPECT_FALSE(zdb::parse_log(c.bytes.data(), c.bytes.size(), log, error));
    EXPECT_EQ(error, c.error);
  }
  // Index 2 is the "length past the end" case; a case added before it would break the expected
  // line below.
  write_bytes(log_path(), cases[2].bytes);
  EXPECT_EQ(zdb("log changes.log"), 1);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "zdb: changes.log: item at byte 4: length 8 runs past the end of the file\n");
  EXPECT_EQ(zdb("log missing.log"), 1);
  EXPECT_EQ(err_, "zdb: can't open `missing.log' [No such file or directory]\n");
  EXPECT_EQ(zdb("log"), 2);  // wrong use
  EXPECT_EQ(err_, "usage: zdb log FILE\n");
}

}  // namespace
