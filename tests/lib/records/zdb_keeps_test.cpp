// End-to-end tests of the built zdb keeping every record: exact value
// forms through dump and load, CSV records that always read back, damaged
// files refused without a byte changed, check finding misplaced hashed
// records and counting every problem, repeated primary keys, and repair
// and compact on files of every access method.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recfixture.h"
#include "zdb_dir_test.h"
#include "value_text.h"

namespace {

// Tests take a snapshot with files(), run zdb, and compare with a second snapshot to show that a
// refused command left the directory alone.
class ZdbKeeps : public rectest::ZdbDirTest {
 protected:
  // Every file of the directory with its bytes.
  std::map<std::string, std::string> files() {
    // The map is keyed by name, so two snapshots compare equal whatever order the directory lists
    // its files in. A file added, removed or changed makes them differ. The files that carry zdb's
    // input and output are already gone, since zdb() removes them before it returns.
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      m[e.path().filename().string()] = read(e.path().filename().string());
    return m;
  }
  // The schema file stays in the directory and so appears in later snapshots. A failed ASSERT here
  // leaves only this helper; the calling test runs on.
  void make(const std::string& schema, const std::string& name = "f") {
    write(name + ".schema", schema);
    ASSERT_EQ(zdb("create " + name + ".schema " + name), 0) << err_;
  }
  // Deletes the records of data file name whose numbers are given, through
  // the library.
  void delete_records(const std::string& name, const std::vector<int32_t>& numbers) {
    // Mode "u" opens the file for update, as deleting needs; the tests that only walk records open
    // with "r".
    FileControlBlock* f = dopen((dir_ + "/" + name).c_str(), "u");
    ASSERT_NE(f, nullptr) << derrmsg();
    std::vector<uint8_t> b(f->record_length, 0);
    for (int32_t r : numbers) {
      // ddelete takes no record number, so the dget before it is what chooses the record to
      // delete.
      ASSERT_EQ(dget(b.data(), r, f), r) << derrmsg();
      ASSERT_GE(ddelete(f), 0) << derrmsg();
    }
    dclose(f);
  }
  // Makes comparisons independent of record order. The header is sorted in with the rest, and a
  // quoted text holding a line end would be split in two, so this suits only dumps with one line
  // to a record.
  static std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The array a fills two CSV columns, a[1] and a[2], but is a single array member in JSON.
const char* kEveryType = R"(access indexed
field id     char 4
field m      money
field r      real
field f      real 4
field d      date
field t      time
field i      integer
field l      long
field b      boolean
field s      string 6
field a      money[2]
key id
)";

// The extremes of every type as dump writes them: plain decimals without
// exponent or picture, ISO dates, and the first and last of each range.
const std::string kExtremes =
    "id,m,r,f,d,t,i,l,b,s,a[1],a[2]\n"
    "big,1000000000000.00,100000000000000000,340282346638528859811704183484516925440,2099-12-31,23:59:59,32767,"
    "2147483647,yes,abcdef,90071992547409.92,0.01\n"
    "neg,-1000000000000.00,-1.2345678901234567,-0.1,1800-01-01,00:00:00,-32768,-2147483648,no,,-0.01,"
    "-12345678901234.56\n"
    "tiny,0.01,0.000000000000000000012345,0.000000000000000000000000000000000000011754944,1900-02-28,12:00:00,0,0,"
    "no,\"a,b\",0.00,0.00\n"
    "huge,0.00,"
    "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953"
    "514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236"
    "903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"
    ",0,2000-02-29,,1,-1,yes,x,0.00,0.00\n";

// The keys big, neg, tiny and huge are not in sorted order, so the dump equals the input only if
// it keeps the order of loading rather than that of the index.
TEST_F(ZdbKeeps, EveryTypesExtremesRoundTripExactly) {
  make(kEveryType);
  write("in.csv", kExtremes);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump f"), 0) << err_;
  EXPECT_EQ(out_, kExtremes);
  const std::string first = read("f");
  // Loading the dump (from the standard input) gives the same bytes.
  write("dump.csv", out_);
  make(kEveryType, "g");
  ASSERT_EQ(zdb("load g -", read("dump.csv")), 0) << err_;
  // Comparing the stored bytes catches a value that changed in the file but still prints as the
  // same text.
  EXPECT_EQ(read("g"), first);
  ASSERT_EQ(zdb("dump g"), 0);
  EXPECT_EQ(out_, kExtremes);
}

// The values include the smallest subnormal (5e-324), the largest finite double, and fractions
// such as 0.1 and 1/3 that binary can't hold exactly. The input is written by plain_decimal from
// the doubles, so an equal dump means that each one survived.
TEST_F(ZdbKeeps, RealsReadBackAsTheSameDouble) {
  make("field r real\n");
  std::string csv = "r\n";
  for (double v : {1e17, 1.2345678901234568e+17, 1e-20, 5e-324, 1.7976931348623157e308, -2.5e-300, 0.1, 1.0 / 3})
    csv += zdb::plain_decimal(v, '.') + "\n";
  write("in.csv", csv);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump f"), 0);
  EXPECT_EQ(out_, csv);
  // The header is just "r", so an 'e' anywhere in the dump could only come from an exponent.
  EXPECT_EQ(out_.find('e'), std::string::npos);
}

// The csv is a std::string because two cases hold a NUL byte. They pass an explicit length (12 and
// 14), without which the text would end at the NUL.
struct CsvCase {
  const char* what;
  const char* schema;
  std::string csv;
  int status;
  const char* err;   // the whole error output
  const char* dump;  // after the load, when it succeeds
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class CsvCases : public ZdbKeeps, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(CsvCases, LoadReadsWhatDumpWritesAndRefusesTheRest) {
  const CsvCase& c = GetParam();
  make(c.schema);
  write("in.csv", c.csv);
  // Taken after in.csv is written, so the input is part of the snapshot and a refused load must
  // leave exactly these files.
  auto before = files();
  EXPECT_EQ(zdb("load f in.csv"), c.status) << c.what;
  EXPECT_EQ(err_, c.err) << c.what;
  if (c.status != 0) {
    EXPECT_EQ(files(), before) << c.what;
    return;
  }
  ASSERT_EQ(zdb("dump f"), 0) << c.what;
  // The dump need not equal the input: a char field given as one blank comes out as "", and a
  // blank line is gone. What must hold is that loading the dump gives the same dump again, which
  // the second half checks with file g.
  EXPECT_EQ(out_, c.dump) << c.what;
  // And the dump loads back to the same dump.
  write("again.csv", out_);
  make(c.schema, "g");
  ASSERT_EQ(zdb("load g again.csv"), 0) << c.what << err_;
  ASSERT_EQ(zdb("dump g"), 0);
  EXPECT_EQ(out_, c.dump) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvCases,
    ::testing::Values(
        CsvCase{"an empty text in a one-field file is a record", "field name string 8\n", "name\na\n\"\"\nb\n", 0,
                "", "name\na\n\"\"\nb\n"},
        CsvCase{"a blank line is no record", "field name string 8\n", "name\na\n\nb\n", 0, "", "name\na\nb\n"},
        CsvCase{"a record holding a blank", "field name char 4\n", "name\n\" \"\nx\n", 0, "", "name\n\"\"\nx\n"},
        CsvCase{"a byte-order mark before the header", "field id long\nfield n char 3\n",
                "\xEF\xBB\xBFid,n\n1,a\n", 0, "", "id,n\n1,a\n"},
        CsvCase{"a NUL byte in a field", "field id char 6\n", std::string("id\nok\nab\0cd\n", 12), 1,
                "zdb: in.csv: line 3: a NUL byte in field 1\n", ""},
        CsvCase{"a NUL byte after a quoted line end", "field id char 6\nfield n char 6\n",
                std::string("id,n\n\"a\nb\",x\0\n", 14), 1, "zdb: in.csv: line 2: a NUL byte in field 2\n", ""},
        CsvCase{"line numbers count the lines inside quotes", "field id char 6\nfield n integer\n",
                "id,n\n\"a\nb\",1\nc,many\n", 1,
                "zdb: in.csv: line 4: field n: `many' is not a value of this field's type\n", ""},
        CsvCase{"a column named twice", "field id char 6\n", "id,id\na,b\n", 1,
                "zdb: in.csv: line 1: field id is named twice\n", ""},
        CsvCase{"a sub-field beside its field", "field code char 6\nfield grp char 2 sub\n", "code,grp\nAB1234,XY\n",
                1,
                "zdb: in.csv: line 1: fields code and grp share bytes of the record (a field and a part of it); "
                "name one of them\n",
                ""},
        CsvCase{"an array beside one of its elements", "field a integer[3]\n", "a[2],a\n1,2\n", 1,
                "zdb: in.csv: line 1: fields a[2] and a share bytes of the record (a field and a part of it); "
                "name one of them\n",
                ""}));

// A file of every access method with its schema; the tests below damage,
// repair and compact it.
struct Method {
  // Becomes part of the test's name, and its beginning tells the compact test which access method
  // it has, so a new entry must start with its access method.
  const char* name;
  const char* schema;
};

// Whether an entry has an index file is not noted here; the tests look for f.i after loading and
// skip or add their index checks accordingly.
const Method kMethods[] = {
    {"sequential", "field id long\nfield name char 8\nkey id\n"},
    {"sequential-reuse", "reuse\nfield id long\nfield name char 8\nkey id\nindex name\n"},
    {"indexed", "access indexed\nfield id long\nfield name char 8\nkey id\nindex name\n"},
    {"indexed-reuse", "access indexed\nreuse\nfield id long\nfield name char 8\nkey id\n"},
    {"hashed", "access hashed\nrecords 31\nfield id long\nfield name char 8\nkey id\nindex name\n"},
    {"hashed-reuse-quadratic",
     "access hashed\nrecords 31\nprobe quadratic\nreuse\nfield id long\nfield name char 8\nkey id\n"},
};

// Both ends are included: rows(1, 2) gives the header, "1,n1" and "2,n2". The ids don't repeat
// within one call, so two calls with separate ranges give files with no key in common.
std::string rows(int from, int to) {
  std::string s = "id,name\n";
  for (int i = from; i <= to; ++i) s += std::to_string(i) + ",n" + std::to_string(i) + "\n";
  return s;
}

class Methods : public ZdbKeeps, public ::testing::WithParamInterface<Method> {};

// The damages are made one after another on the same file, so each stage must put back or replace
// what the stage before it broke. Every snapshot is taken after the damage and before the command,
// so it shows what the command itself did.
TEST_P(Methods, DamagedFilesAreRefusedWithoutAByteChanged) {
  const Method& m = GetParam();
  make(m.schema);
  write("in.csv", rows(1, 12));
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  const bool indexed = std::filesystem::exists(dir_ + "/f.i");

  // A data file that ends in a partial record.
  std::string data = read("f");
  // Three bytes are fewer than one record (a status byte, 4 for the id and 8 for the name, 13 in
  // all), so they can only be a partial one.
  write("f", data + "abc");
  auto before = files();
  for (const char* writer : {"load f in.csv", "reindex f"}) {
    EXPECT_EQ(zdb(writer), 1) << writer;
    EXPECT_EQ(err_, "zdb: f ends in a partial record (3 bytes after the last whole one); `zdb repair f' cuts it off\n")
        << writer;
    EXPECT_EQ(files(), before) << writer;
  }
  // Unlike the writers, check reports on its standard output and goes on to the end, but it too
  // exits with 1 and must write nothing.
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_NE(out_.find("f: the file ends in a partial record (3 bytes after the last whole one)\n"), std::string::npos)
      << out_;
  EXPECT_EQ(files(), before);
  // The whole data file goes back first, or the index stages below would be refused for the
  // partial record instead.
  write("f", data);
  if (!indexed) return;

  // A missing index file: writers refuse it, readers make nothing.
  const std::string index = read("f.i");
  std::filesystem::remove(dir_ + "/f.i");
  before = files();
  EXPECT_EQ(zdb("load f in.csv"), 1);
  EXPECT_EQ(err_, "zdb: f.i is missing; `zdb repair f' makes it anew from the data file\n");
  EXPECT_EQ(files(), before);
  // Reading needs no index, so dump still gives all twelve records. Their order is not promised
  // for every access method, hence the sorted comparison.
  ASSERT_EQ(zdb("dump f"), 0) << err_;
  EXPECT_EQ(sorted_lines(out_), sorted_lines(rows(1, 12)));
  EXPECT_EQ(files(), before);
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_NE(out_.find("f.i: the index file is missing (`zdb repair f' makes it anew)\n"), std::string::npos) << out_;
  // The missing file counts as one problem, not as one for each of the twelve records that have no
  // entry.
  EXPECT_NE(out_.find("f: 12 active and 0 deleted records: 1 problem\n"), std::string::npos) << out_;
  EXPECT_EQ(files(), before);

  // Another file's index (a file of the same shape with other records).
  make(m.schema, "other");
  write("other.csv", rows(100, 130));
  ASSERT_EQ(zdb("load other other.csv"), 0) << err_;
  // This index describes 31 records with ids 100 to 130, while the data file has 12 with ids 1 to
  // 12.
  write("f.i", read("other.i"));
  before = files();
  EXPECT_EQ(zdb("load f in.csv"), 1);
  EXPECT_EQ(err_.rfind("zdb: f.i does not agree with the data file (", 0), 0u) << err_;
  // Only the start of the message is fixed here, but it must be a single line: the load stops at
  // the first disagreement and doesn't list them all.
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1);
  EXPECT_EQ(files(), before);

  // The index of a twin: as many records, other keys.
  make(m.schema, "twin");
  // Twelve records again, with ids 101 to 112, so comparing counts can't tell this index from the
  // right one. Only looking up the data file's own keys does, which is why the message must name
  // an index and a record.
  write("twin.csv", rows(101, 112));
  ASSERT_EQ(zdb("load twin twin.csv"), 0) << err_;
  write("f.i", read("twin.i"));
  before = files();
  EXPECT_EQ(zdb("load f in.csv"), 1);
  EXPECT_EQ(err_.rfind("zdb: f.i does not agree with the data file (index #", 0), 0u) << err_;
  EXPECT_NE(err_.find(" has no entry for record "), std::string::npos) << err_;
  EXPECT_EQ(files(), before);
  write("f.i", index);
  // With its own index back the file takes records again, which shows that the refusals left it
  // usable. The ids 1 to 12 are now in it twice, which is allowed without --unique.
  EXPECT_EQ(zdb("load f in.csv"), 0) << err_;
}

TEST_P(Methods, RepairCutsAPartialRecordAndMakesTheIndexAnew) {
  const Method& m = GetParam();
  make(m.schema);
  write("in.csv", rows(1, 20));
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  // With no numbers this deletes nothing; it only opens the file for update through the library
  // and closes it.
  delete_records("f", {});
  ASSERT_EQ(zdb("dump f"), 0);
  const std::string dump = out_;
  const bool indexed = std::filesystem::exists(dir_ + "/f.i");
  // Both damages are present at once where there is an index, so a single repair has to mend the
  // two together. The dump above was taken before them and is what the repaired file must give.
  write("f", read("f") + "12345");
  if (indexed) std::filesystem::remove(dir_ + "/f.i");
  ASSERT_EQ(zdb("repair f"), 0) << out_ << err_;
  std::string want = "f: cut a partial last record of 5 bytes\n";
  if (indexed) want += "f.i: was missing, made anew from the data file\n";
  // The two lines must open the output in this order, the cut before the index, since the index is
  // made from the data file.
  EXPECT_EQ(out_.substr(0, want.size()), want);
  EXPECT_NE(out_.find(": no damage detected\n"), std::string::npos) << out_;
  ASSERT_EQ(zdb("check f"), 0) << out_;
  ASSERT_EQ(zdb("dump f"), 0);
  EXPECT_EQ(out_, dump);
  // Nothing left beside it, and nothing more to do.
  std::set<std::string> names;
  // An exact set of names, so a temporary or backup file left behind by repair fails the test as
  // surely as a missing f.i.
  for (const auto& [n, bytes] : files()) names.insert(n);
  std::set<std::string> expect = {"f", "f.d", "f.schema", "in.csv"};
  if (indexed) expect.insert("f.i");
  EXPECT_EQ(names, expect);
  ASSERT_EQ(zdb("repair f"), 0);
  // The 22 characters are the whole first line, its line end, and the "f" that begins the next
  // line. No line about a cut or an index may stand between them.
  EXPECT_EQ(out_.substr(0, 22), "f: nothing to repair\nf");
}

TEST_P(Methods, CompactDropsDeletedRecordsAndSaysWhichNumbersChanged) {
  const Method& m = GetParam();
  make(m.schema);
  write("in.csv", rows(1, 20));
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  // Delete every third record in record-number order.
  ASSERT_EQ(zdb("dump f"), 0);
  FileControlBlock* f = dopen((dir_ + "/f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<int32_t> numbers;
  std::vector<uint8_t> b(f->record_length, 0);
  // dfind gives the first record's number and dfindn each next one, until a result of 0 or less
  // ends the walk. The numbers are collected first and deleted later, so the walk never runs over
  // a file that is changing.
  for (int32_t r = dfind(b.data(), f); r > 0; r = dfindn(b.data(), f)) numbers.push_back(r);
  dclose(f);
  std::vector<int32_t> gone;
  // Takes positions 0, 3, 6 and so on up to 18: of 20 records 7 are deleted and 13 stay. The first
  // record is always among them, which matters for the count of moves below.
  for (size_t i = 0; i < numbers.size(); i += 3) gone.push_back(numbers[i]);
  delete_records("f", gone);
  ASSERT_EQ(zdb("dump f"), 0);
  const std::string before = out_;
  ASSERT_EQ(zdb("compact f"), 0) << err_;
  EXPECT_EQ(err_, "");
  const std::string moved = out_;
  // The move list is a small CSV on standard output; its header is there even when no record
  // moved, and its 8 characters are skipped below.
  ASSERT_EQ(moved.substr(0, 8), "old,new\n");
  ASSERT_EQ(zdb("check f"), 0) << out_;
  EXPECT_NE(out_.find(" and 0 deleted records"), std::string::npos) << out_;
  ASSERT_EQ(zdb("dump f"), 0);
  // Compared sorted, because compacting may give records new numbers and so another order in the
  // dump.
  EXPECT_EQ(sorted_lines(out_), sorted_lines(before));
  // Each old number maps to the new number of the same record.
  f = dopen((dir_ + "/f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::istringstream in(moved.substr(8));
  int changed = 0;
  for (std::string line; std::getline(in, line); ++changed) {
    int32_t o = std::stoi(line.substr(0, line.find(','))), n = std::stoi(line.substr(line.find(',') + 1));
    // A record that kept its number must not be listed. For a line "5,4" the record now numbered 4
    // has to be there, which dget shows by returning the number asked for.
    EXPECT_NE(o, n);
    ASSERT_EQ(dget(b.data(), n, f), n) << line;
  }
  dclose(f);
  // In these files the records close up over the gaps: the first was deleted, so at least one
  // later record must get a new number. A hashed record may land in its old slot again, so there
  // no change can be demanded.
  if (std::string(m.name).rfind("sequential", 0) == 0 || std::string(m.name).rfind("indexed", 0) == 0) {
    EXPECT_GT(changed, 0);
    EXPECT_EQ(sorted_lines(out_), sorted_lines(before));
  }
  // The working copy goes by names of its own beside f; none of its three possible files may
  // remain.
  std::set<std::string> names;
  for (const auto& [n, bytes] : files()) names.insert(n);
  EXPECT_EQ(names.count("f.zdb-compact~") + names.count("f.zdb-compact~.d") + names.count("f.zdb-compact~.i"), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, Methods, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method>& i) {
                           // GoogleTest allows only letters, digits and underscores in a test's
                           // name, so the hyphens of the table are replaced:
                           // "hashed-reuse-quadratic" becomes "hashed_reuse_quadratic".
                           std::string n = i.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

TEST_F(ZdbKeeps, ADictionaryOfAnotherRecordLengthIsRefused) {
  make("access indexed\nfield id long\nfield name char 8\nkey id\n");
  write("in.csv", rows(1, 6));
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  // The dictionary made anew with a longer name: the 78 bytes of six
  // records of 13 now read as three records of 26, whose keys the index
  // does not hold.
  write("g.schema", "access indexed\nfield id long\nfield name char 21\nkey id\n");
  ASSERT_EQ(zdb("create g.schema g"), 0) << err_;
  // Only the dictionary is swapped. The 78 bytes divide evenly by 26 as well as by 13, so no
  // partial record gives the mismatch away, and the refusal has to come from comparing with the
  // index.
  write("f.d", read("g.d"));
  auto before = files();
  EXPECT_EQ(zdb("load f in.csv"), 1);
  EXPECT_EQ(err_.rfind("zdb: f.i does not agree with the data file (", 0), 0u) << err_;
  EXPECT_EQ(files(), before);
}

TEST_F(ZdbKeeps, CheckFindsHashedRecordsThatProbingMisses) {
  make("access hashed\nrecords 101\nfield id long\nfield name char 8\nkey id\n");
  write("in.csv", rows(1, 40));
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  // The file passes before the change, so whatever check finds afterwards comes from the new hash
  // function alone.
  ASSERT_EQ(zdb("check f"), 0) << out_;
  // The dictionary's hash function changed afterwards.
  write("g.schema", "access hashed\nrecords 101\nhash rotate-xor\nfield id long\nfield name char 8\nkey id\n");
  ASSERT_EQ(zdb("create g.schema g"), 0) << err_;
  // The records stay in the slots the old function gave them, while a search now starts from the
  // slot the new one gives.
  write("f.d", read("g.d"));
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_NE(out_.find("is not found by probing for its key (home slot "), std::string::npos) << out_;
  EXPECT_EQ(out_.find("no damage detected"), std::string::npos) << out_;
  // Compact hashes every record again into a fresh set of slots.
  ASSERT_EQ(zdb("compact f"), 0) << err_;
  ASSERT_EQ(zdb("check f"), 0) << out_;
  ASSERT_EQ(zdb("dump f"), 0);
  // All forty records must survive, including those a search by key no longer reached, so compact
  // can't rely on probing to collect them.
  EXPECT_EQ(sorted_lines(out_), sorted_lines(rows(1, 40)));
}

TEST_F(ZdbKeeps, CheckCountsEveryProblemAndPrintsTheFirstThousand) {
  make("field id long\nfield name char 3\n");
  std::string csv = "id\n";
  for (int i = 1; i <= 1500; ++i) csv += std::to_string(i) + "\n";
  write("in.csv", csv);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  std::string data = read("f");
  // A record here is 8 bytes (status, 4 for the id, 3 for the name), so every step lands on a
  // status byte and turns it into a value that is no status. None of the 1500 then counts as
  // active or deleted.
  for (size_t at = 0; at < data.size(); at += 8) data[at] = 'x';
  write("f", data);
  EXPECT_EQ(zdb("check f"), 1);
  // One thousand problem lines and the closing summary. The summary still gives the full 1500, so
  // counting must go on after printing stops.
  EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 1001);
  EXPECT_NE(out_.find("f: 0 active and 0 deleted records: 1500 problems (the first thousand of each kind shown)\n"),
            std::string::npos)
      << out_.substr(out_.size() - 200);
}

TEST_F(ZdbKeeps, AHashedFileWithReuseTakesRecordsWhenEverySlotIsDeleted) {
  make("access hashed\nrecords 7\nreuse\nfield id long\nkey id\n");
  std::string csv = "id\n1\n2\n3\n4\n5\n6\n7\n";
  write("in.csv", csv);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  // The seven records fill slots 1 to 7, so afterwards there is no unused slot left to end a
  // probe. A new record can only go into a deleted one.
  delete_records("f", {1, 2, 3, 4, 5, 6, 7});
  write("more.csv", "id\n8\n9\n10\n11\n12\n13\n14\n");
  // Seven new keys for seven deleted slots: each load must find the last free ones too, wherever
  // its key hashes to.
  ASSERT_EQ(zdb("load f more.csv"), 0) << err_;
  ASSERT_EQ(zdb("check f"), 0) << out_;
  ASSERT_EQ(zdb("dump f"), 0);
  EXPECT_EQ(sorted_lines(out_), sorted_lines("id\n8\n9\n10\n11\n12\n13\n14\n"));
  // The eighth record has no slot at all.
  write("one.csv", "id\n15\n");
  EXPECT_EQ(zdb("load f one.csv"), 1);
  EXPECT_NE(err_.find("file full"), std::string::npos) << err_;
}

TEST_F(ZdbKeeps, CreateRefusesReuseWithoutRoomForTheChain) {
  // The single field makes a data part of 3 bytes, one short of the chain's 4. The last schema,
  // with 4 bytes, is the smallest that is accepted.
  write("s.schema", "reuse\nfield a char 3\n");
  EXPECT_EQ(zdb("create s.schema f"), 1);
  EXPECT_EQ(err_,
            "zdb: s.schema: `reuse' needs a data part of at least 4 bytes to hold the chain of deleted records "
            "(this one has 3)\n");
  // The refusal comes before anything is created, so no dictionary is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/f.d"));
  // A hashed file keeps no chain: reuse stands there.
  write("h.schema", "access hashed\nrecords 5\nreuse\nfield a char 3\nkey a\n");
  EXPECT_EQ(zdb("create h.schema h"), 0) << err_;
  write("r.schema", "reuse\nfield a char 4\n");
  EXPECT_EQ(zdb("create r.schema r"), 0) << err_;
}

TEST_F(ZdbKeeps, RepeatedPrimaryKeysAreAllowedNotedAndRefusedOnlyWithUnique) {
  make("access indexed\nfield id char 4\nfield n integer\nkey id\n");
  write("in.csv", "id,n\nA1,1\nB2,2\n");
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  auto before = files();
  write("again.csv", "id,n\nC3,3\nA1,4\n");
  // The two refusals differ in where the first copy is: A1 is already in the file, while C3 of the
  // next load is repeated within the input. The second message therefore names both lines, 4 and
  // 2.
  EXPECT_EQ(zdb("load --unique f again.csv"), 1);
  EXPECT_EQ(err_, "zdb: again.csv: line 3: primary key `A1' is already in the file (--unique)\n");
  write("twice.csv", "id,n\nC3,3\nD4,4\nC3,5\n");
  EXPECT_EQ(zdb("load --unique f twice.csv"), 1);
  EXPECT_EQ(err_, "zdb: twice.csv: line 4: primary key `C3' is on line 2 too (--unique)\n");
  // Both inputs were written after the snapshot, so they are added to it; otherwise the comparison
  // would fail although neither load changed a thing.
  before["again.csv"] = read("again.csv");
  before["twice.csv"] = read("twice.csv");
  EXPECT_EQ(files(), before);
  // C3 goes in as record 3. It was in both refused inputs, so this also shows that nothing of them
  // was kept.
  ASSERT_EQ(zdb("load --unique f -", "id,n\nC3,3\n"), 0) << err_;
  // By default repeats go in, and check notes them without calling them damage.
  ASSERT_EQ(zdb("load f again.csv"), 0) << err_;
  ASSERT_EQ(zdb("check f"), 0) << out_;
  // Loading again.csv adds C3 as record 4 and A1 as record 5, repeating records 3 and 1. The exit
  // status stays 0, since notes are not problems.
  EXPECT_EQ(out_,
            "f: note: record 4 repeats the primary key `C3' of record 3\n"
            "f: note: record 5 repeats the primary key `A1' of record 1\n"
            "f: 5 active and 0 deleted records; 1 index, 3 blocks (0 free, 0 unused); 2 records repeat a primary "
            "key (allowed): no damage detected\n");
}

// Dump formats. The extremes above as JSON Lines: typed values, money as
// exact decimals, dates as ISO dates, arrays as arrays.
const std::string kExtremesJson =
    "{\"id\":\"big\",\"m\":1000000000000.00,\"r\":100000000000000000,\"f\":340282346638528859811704183484516925440,"
    "\"d\":\"2099-12-31\",\"t\":\"23:59:59\",\"i\":32767,\"l\":2147483647,\"b\":true,\"s\":\"abcdef\","
    "\"a\":[90071992547409.92,0.01]}\n"
    "{\"id\":\"neg\",\"m\":-1000000000000.00,\"r\":-1.2345678901234567,\"f\":-0.1,\"d\":\"1800-01-01\","
    "\"t\":\"00:00:00\",\"i\":-32768,\"l\":-2147483648,\"b\":false,\"s\":\"\",\"a\":[-0.01,-12345678901234.56]}\n"
    "{\"id\":\"tiny\",\"m\":0.01,\"r\":0.000000000000000000012345,"
    "\"f\":0.000000000000000000000000000000000000011754944,\"d\":\"1900-02-28\",\"t\":\"12:00:00\",\"i\":0,\"l\":0,"
    "\"b\":false,\"s\":\"a,b\",\"a\":[0.00,0.00]}\n";

TEST_F(ZdbKeeps, JsonLinesRoundTripEveryTypeExactly) {
  make(kEveryType);
  write("in.csv", kExtremes);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format json f"), 0) << err_;
  const std::string json = out_;
  // The expected text holds three of the four records. The fourth, with the 309-digit number, is
  // covered by the line count and by the comparison of bytes after loading.
  EXPECT_EQ(json.substr(0, kExtremesJson.size()), kExtremesJson);
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 4);
  make(kEveryType, "g");
  ASSERT_EQ(zdb("load --format json g -", json), 0) << err_;
  EXPECT_EQ(read("g"), read("f"));
  // The option is accepted both as two words and joined with '='; the two dumps use one form each.
  ASSERT_EQ(zdb("dump --format=json g"), 0);
  EXPECT_EQ(out_, json);
}

TEST_F(ZdbKeeps, JsonStringsKeepEveryByte) {
  make("field s string 8\nfield c char 4\n");
  // Valid UTF-8 stays as it is; other bytes and control characters escape.
  write("in.csv", "s,c\n\"\xC3\xA9\t\x01\n\xFF\",\"\"\"\\\"\n");
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format json f"), 0);
  EXPECT_EQ(out_, "{\"s\":\"\xC3\xA9\\t\\u0001\\n\\u00ff\",\"c\":\"\\\"\\\\\"}\n");
  write("in.json", out_);
  make("field s string 8\nfield c char 4\n", "g");
  ASSERT_EQ(zdb("load --format json g in.json"), 0) << err_;
  EXPECT_EQ(read("g"), read("f"));
}

struct JsonCase {
  const char* what;
  std::string line;
  const char* err;
};

// One schema serves every case, so each line differs from a good record in one respect only.
class JsonRefusals : public ZdbKeeps, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(JsonRefusals, ABadLineRefusesTheLoadWithItsNumber) {
  const JsonCase& c = GetParam();
  make("access indexed\nfield id char 4\nfield n integer\nfield d date\nfield a money[2]\nkey id\n");
  // The bad line is the third, after a good record and a blank line, so its number is right only
  // if blank lines are counted. The good records around it must not be loaded either.
  write("in.json",
        "{\"id\":\"ok\",\"n\":1,\"d\":\"2001-02-28\",\"a\":[1.50,-2]}\n\n" + c.line + "\n{\"id\":\"z\",\"n\":2,"
        "\"d\":null,\"a\":null}\n");
  auto before = files();
  EXPECT_EQ(zdb("load --format json f in.json"), 1) << c.what;
  EXPECT_EQ(err_, std::string("zdb: in.json: line 3: ") + c.err + "\n") << c.what;
  EXPECT_EQ(files(), before) << c.what;
}

// Columns count from 1: the broken object is 16 characters long and ends after a comma, so the
// missing name is reported at column 17, just past the end. The range case uses 32768, one more
// than the largest integer, and the date case 29 February in a year that is not a leap year.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefusals,
    ::testing::Values(
        JsonCase{"a string for a number", R"({"id":"b","n":"1","d":null,"a":[0,0]})",
                 "field n: wants a number, not a string"},
        JsonCase{"a fraction for an integer", R"({"id":"b","n":1.5,"d":null,"a":[0,0]})",
                 "field n: 1.5 is not a whole number"},
        JsonCase{"an integer out of range", R"({"id":"b","n":32768,"d":null,"a":[0,0]})",
                 "field n: 32768 does not fit the field"},
        JsonCase{"a missing field", R"({"id":"b","n":1,"a":[0,0]})", "field d is missing"},
        JsonCase{"an unknown field", R"({"id":"b","n":1,"d":null,"a":[0,0],"x":1})",
                 "field `x' is not in the dictionary"},
        JsonCase{"a field given twice", R"({"id":"b","n":1,"n":2,"d":null,"a":[0,0]})", "field n is given twice"},
        JsonCase{"no such date", R"({"id":"b","n":1,"d":"2001-02-29","a":[0,0]})",
                 "field d: `2001-02-29' is not a date of the form yyyy-mm-dd"},
        JsonCase{"an array too short", R"({"id":"b","n":1,"d":null,"a":[0]})",
                 "field a: 1 elements, the array has 2"},
        JsonCase{"one value for an array", R"({"id":"b","n":1,"d":null,"a":5})",
                 "field a: wants an array of 2, not a number"},
        JsonCase{"a text too long", R"({"id":"bbbbb","n":1,"d":null,"a":[0,0]})",
                 "field id: longer than 4 characters"},
        JsonCase{"no object", R"(["b",1])", "a line holds no JSON object"},
        JsonCase{"a broken object", R"({"id":"b","n":1,)", "a member needs a quoted name at column 17"}));

TEST_F(ZdbKeeps, TableIsAlignedWithAHeader) {
  make("field code char 6\nfield qty integer\nfield price money\nfield note string 12\n");
  write("in.csv", "code,qty,price,note\nA1,5,12.50,bolt\nLONG01,-700,-1234.00,\"two\nlines\"\n");
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format table f"), 0) << err_;
  // A column is as wide as its widest cell or its name, with two blanks between columns; numbers
  // are set to the right, texts to the left. The line end inside the note is written as a
  // backslash and an n, which keeps the record on one line and makes that cell 10 wide.
  EXPECT_EQ(out_,
            "code     qty     price  note\n"
            "------  ----  --------  ----------\n"
            "A1         5     12.50  bolt\n"
            "LONG01  -700  -1234.00  two\\nlines\n");
  // The table loads back.
  write("t.tab", out_);
  make("field code char 6\nfield qty integer\nfield price money\nfield note string 12\n", "g");
  ASSERT_EQ(zdb("load --format table g t.tab"), 0) << err_;
  EXPECT_EQ(read("g"), read("f"));
  // Status 2 tells a wrong command line from a refused operation, which gives 1. The usage goes to
  // the error output, and nothing is dumped.
  EXPECT_EQ(zdb("dump --format xml f"), 2);  // wrong use
  EXPECT_EQ(err_, "zdb: unknown dump format `xml' (csv, json or table)\nusage: zdb dump [--wait] [--format csv|json|table] N\n");
  EXPECT_EQ(out_, "");
}

TEST_F(ZdbKeeps, TableRoundTripsEveryTypeExactly) {
  make(kEveryType);
  write("in.csv", kExtremes);
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format table f"), 0) << err_;
  const std::string table = out_;
  make(kEveryType, "g");
  ASSERT_EQ(zdb("load --format table g -", table), 0) << err_;
  // A table has no types and pads its cells with blanks, so the byte comparison shows that neither
  // the padding nor the empty date and time of the last record changed a value.
  EXPECT_EQ(read("g"), read("f"));
}

TEST_F(ZdbKeeps, TableCellsKeepBlanksQuotesAndEscapes) {
  const char* schema = "field s string 8\nfield c char 4\n";
  make(schema);
  write("in.csv", "s,c\n\" a\",b\n\"a \",\"\"\"q\"\n\"x\\n\",\"\t\"\n,\n\"\xC3\xA9t\xC3\xA9\",\" z\"\n");
  ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format table f"), 0) << err_;
  // Quotes appear where plain text would be lost in the padding: blanks at an end, a leading
  // quote, and the first cell of an all-empty record, whose line would otherwise be blank. A
  // backslash is doubled. Widths count characters, not bytes: "été" is 5 bytes but takes 3 places,
  // so it gets one blank of padding and two of gap.
  EXPECT_EQ(out_,
            "s     c\n"
            "----  -----\n"
            "\" a\"  b\n"
            "\"a \"  \"\\\"q\"\n"
            "x\\\\n  \\t\n"
            "\"\"\n"
            "\xC3\xA9t\xC3\xA9   \" z\"\n");
  const std::string table = out_;
  make(schema, "g");
  ASSERT_EQ(zdb("load --format table g -", table), 0) << err_;
  EXPECT_EQ(read("g"), read("f"));
  // One column, and a value that is empty.
  make("field n string 4\n", "one");
  write("one.csv", "n\na\n\"\"\nb\n");
  ASSERT_EQ(zdb("load one one.csv"), 0) << err_;
  ASSERT_EQ(zdb("dump --format table one"), 0) << err_;
  // The rule is two wide, although the longest text has one character, because the quoted empty
  // value needs two.
  EXPECT_EQ(out_, "n\n--\na\n\"\"\nb\n");
  const std::string one = out_;
  make("field n string 4\n", "two");
  ASSERT_EQ(zdb("load --format table two -", one), 0) << err_;
  EXPECT_EQ(read("two"), read("one"));
  // A cell wider than its rule is refused with its line.
  EXPECT_EQ(zdb("load --format table two -", "n\n--\nabcde\n"), 1);
  EXPECT_EQ(err_, "zdb: standard input: line 3: field n: longer than 4 characters\n");
  // The rules put the first column at position 1 and the second at position 4. The "b" falls in
  // the gap between them and belongs to neither, so the line is refused instead of being split by
  // guesswork.
  EXPECT_EQ(zdb("load --format table g -", "s  c\n-  -\nab c\n"), 1);
  EXPECT_EQ(err_, "zdb: standard input: line 3: column 1 runs past its rule\n");
}

}  // namespace
