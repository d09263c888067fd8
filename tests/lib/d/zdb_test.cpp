// End-to-end tests of the built zdb: create makes files the library opens
// with every field and key as written, describe prints them back, and
// mistakes are refused without leaving files behind.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// The tests run the built zdb as a separate process in the test directory and judge it by exit
// status, output and the files it leaves. Files it creates are then opened through the library, so
// both sides must agree on the dictionary. Most tests write a schema, call create, and then call
// describe or dopen on the result. The helper zdb() replaces out_ and err_ on each call, so they
// must be checked before the next one.
const char* kStockSchema = R"(# parts in stock
file stock
access indexed
reuse
field code    char 6
field group   char 2 sub
field serial  char 4 sub
field qty     integer
field price   real
field amount  money[5]
field day     date
field at      time
field ok      boolean
field note    string 20
field big     long
field names   char 10[3]
key code
index qty price
index day code
)";

// What describe prints for it.
const char* kStockDescribed = R"(file stock
access indexed
reuse
field code   char 6
field group  char 2 sub
field serial char 4 sub
field qty    integer
field price  real
field amount money[5]
field day    date
field at     time
field ok     boolean
field note   string 20
field big    long
field names  char 10[3]
key code
index qty price
index day code
)";

class ZdbTest : public dttest::OpenFilesDir {
 protected:

  // Runs zdb with args in the test directory; returns its exit status and
  // leaves its output in out_ and err_.
  int zdb(const std::string& args, const std::string& input = "") {
    const char* bin = std::getenv("ZAR_BIN_DIR");
    std::string exe = std::string(bin != nullptr ? bin : ".") + "/tools/zdb/zdb";
    // Input always comes from a file, empty by default, so a command reading standard input gets
    // an end of file instead of waiting on a terminal.
    write_bytes(path(".in"), std::vector<uint8_t>(input.begin(), input.end()));
    // Running from the test directory lets the tests use bare names, which zdb then repeats
    // unchanged in its messages.
    std::string cmd = "cd '" + dir_ + "' && '" + exe + "' " + args + " <.in >.out 2>.err";
    int status = std::system(cmd.c_str());
    std::vector<uint8_t> o = read_bytes(path(".out")), e = read_bytes(path(".err"));
    out_.assign(o.begin(), o.end());
    err_.assign(e.begin(), e.end());
    // The helper's own files go away after they are read, leaving only what zdb and the test made.
    std::filesystem::remove(path(".in"));
    std::filesystem::remove(path(".out"));
    std::filesystem::remove(path(".err"));
    // A process ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void write_text(const std::string& name, const std::string& text) {
    write_bytes(path(name), std::vector<uint8_t>(text.begin(), text.end()));
  }

  bool exists(const std::string& name) { return std::filesystem::exists(path(name)); }

  std::string out_, err_;
};

// One row of expected dictionary values; the row's place in the table, counted from 1, is the
// field number.
struct ExpectedField {
  const char* name;
  int type, length, offset, count, size, key, indexed, sub;
};

TEST_F(ZdbTest, CreateThenOpenSeesEveryFieldAndKey) {
  write_text("stock.schema", kStockSchema);
  ASSERT_EQ(zdb("create stock.schema"), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_, "");
  EXPECT_EQ(std::filesystem::file_size(path("stock")), 0u);
  // An index with no entries is a file of kEmptyIndexBytes zero bytes, while the data file starts
  // at length 0.
  EXPECT_EQ(read_bytes(path("stock.i")), std::vector<uint8_t>(kEmptyIndexBytes, 0));

  FileControlBlock* f = dopen(path("stock").c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  const Dictionary* d = dtdict(f);
  ASSERT_NE(d, nullptr);
  // Fields are packed without alignment: ok takes the single byte 64, so note starts at 65 and big
  // at 85. Sub-fields group and serial repeat bytes of code and leave qty at 6.
  const ExpectedField fields[] = {
      {"code", kTypeChar, 6, 0, 1, 6, 1, 1, 0},      {"group", kTypeChar, 2, 0, 1, 2, 0, 0, 1},
      {"serial", kTypeChar, 4, 2, 1, 4, 0, 0, 1},    {"qty", kTypeInteger, 2, 6, 1, 2, 0, 1, 0},
      {"price", kTypeReal, 8, 8, 1, 8, 0, 1, 0},     {"amount", kTypeMoney, 40, 16, 5, 8, 0, 0, 0},
      {"day", kTypeDate, 4, 56, 1, 4, 0, 1, 0},      {"at", kTypeTime, 4, 60, 1, 4, 0, 0, 0},
      {"ok", kTypeBoolean, 1, 64, 1, 1, 0, 0, 0},    {"note", kTypeString, 20, 65, 1, 20, 0, 0, 0},
      {"big", kTypeLong, 4, 85, 1, 4, 0, 0, 0},      {"names", kTypeChar, 30, 89, 3, 10, 0, 0, 0},
  };
  ASSERT_EQ(d->header.field_count, std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    const ExpectedField& e = fields[i];
    const FieldEntry* byname = dtfind(d, e.name);
    ASSERT_NE(byname, nullptr) << e.name;
    EXPECT_EQ(byname->number, i + 1) << e.name;
    // The lookups by name and by number must lead to the same field, so each checks what the other
    // was given.
    const FieldEntry* g = dtfindn(d, static_cast<int>(i + 1));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, e.name);
    EXPECT_EQ(g->type, e.type) << e.name;
    EXPECT_EQ(g->length, e.length) << e.name;
    EXPECT_EQ(g->offset, e.offset) << e.name;
    EXPECT_EQ(g->element_count, e.count) << e.name;
    EXPECT_EQ(g->element_size, e.size) << e.name;
    EXPECT_EQ(g->key_flag, e.key) << e.name;
    EXPECT_EQ(g->indexed_flag, e.indexed) << e.name;
    EXPECT_EQ(g->subfield_flag, e.sub) << e.name;
  }
  EXPECT_EQ(dtefld(d, "serial"), 1);
  // Array elements count from 1, so the third lies at 89 + 2 * 10 = 109.
  EXPECT_EQ(dtfind(d, "names[3]")->offset, 109);
  EXPECT_EQ(dtacces(d), kIndexed);
  // The last field, names, ends at 89 + 30 = 119.
  EXPECT_EQ(d->header.record_length, 1 + 119);
  EXPECT_EQ(d->header.flags, kFlagReuse);
  ASSERT_NE(dtfindk(d, 2), nullptr);
  EXPECT_EQ(*dtfindk(d, 0), (IndexRecord{1, 0, 0, 0, 0, 0, 0, 0}));
  // Sub-fields are numbered too, which makes qty field 4 and price field 5.
  EXPECT_EQ(*dtfindk(d, 1), (IndexRecord{4, 5, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*dtfindk(d, 2), (IndexRecord{7, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dtfindk(d, 3), nullptr);
  // The open built the key parts from the same entries.
  ASSERT_EQ(f->key_lists.size(), 3u);
  ASSERT_EQ(f->key_lists[2].size(), 2u);
  // Key parts keep the order of the index line, not that of the record: day at 56 comes before
  // code at 0.
  EXPECT_EQ(f->key_lists[2][0].offset, 56);
  EXPECT_EQ(f->key_lists[2][1].length, 6);
  // The 4 bytes each entry adds, then qty (2) and price (8), give 14.
  EXPECT_EQ(dseti(1, f), 4 + 2 + 8);
  dclose(f);
}

TEST_F(ZdbTest, DescribePrintsTheSchemaBack) {
  write_text("stock.schema", kStockSchema);
  ASSERT_EQ(zdb("create stock.schema"), 0) << err_;
  ASSERT_EQ(zdb("describe stock"), 0) << err_;
  EXPECT_EQ(out_, kStockDescribed);
  EXPECT_EQ(err_, "");
  // And what it printed makes the same dictionary again.
  write_text("again.schema", out_);
  // The PATH argument wins over the schema's file line, which still says stock. The dictionaries
  // match byte for byte because the name is not stored in them.
  ASSERT_EQ(zdb("create again.schema copy"), 0) << err_;
  EXPECT_EQ(read_bytes(path("copy.d")), read_bytes(path("stock.d")));
}

TEST_F(ZdbTest, HashedAndSequentialFiles) {
  write_text("h.schema", "access hashed\nrecords 97\nprobe quadratic\nfield k char 8\nkey k\n");
  ASSERT_EQ(zdb("create h.schema h"), 0) << err_;
  EXPECT_TRUE(exists("h.d"));
  EXPECT_TRUE(exists("h"));
  // A hashed file's primary key needs no index file, so only a secondary index would bring one
  // into being.
  EXPECT_FALSE(exists("h.i"));  // nothing is indexed
  ASSERT_EQ(zdb("describe h"), 0);
  // The hash line was never written in the schema; describe spells out the default. The file name
  // comes from the path given.
  EXPECT_EQ(out_, "file h\naccess hashed\nrecords 97\nhash shift-add\nprobe quadratic\n"
                  "field k char 8\nkey k\n");

  write_text("s.schema", "field a char 3\nfield b integer\nkey a\nindex b\n");
  ASSERT_EQ(zdb("create s.schema s"), 0) << err_;
  EXPECT_TRUE(exists("s.i"));  // its secondary index lives there
  FileControlBlock* f = dopen(path("s").c_str(), "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->access_method, kSequential);
  EXPECT_NE(f->index_file_entry, nullptr);
  dclose(f);

  write_text("n.schema", "field a char 3\n");
  ASSERT_EQ(zdb("create n.schema n"), 0) << err_;
  EXPECT_FALSE(exists("n.i"));
  ASSERT_EQ(zdb("describe n"), 0);
  EXPECT_EQ(out_, "file n\naccess sequential\nfield a char 3\n");
}

TEST_F(ZdbTest, SchemaFromStandardInput) {
  // The dash makes zdb read the schema from standard input, and PATH supplies the name that this
  // text lacks.
  ASSERT_EQ(zdb("create - piped", "field a integer\n"), 0) << err_;
  ASSERT_EQ(zdb("describe piped"), 0);
  EXPECT_EQ(out_, "file piped\naccess sequential\nfield a integer\n");
}

TEST_F(ZdbTest, ExistingFilesAreKeptUnlessReplaced) {
  write_text("a.schema", "file a\nfield x char 4\n");
  write_text("b.schema", "file a\nfield y integer\n");
  ASSERT_EQ(zdb("create a.schema"), 0);
  // Five bytes of content make it visible whether the data file was kept or emptied.
  write_bytes(path("a"), {'a', 'b', 'c', 'd', 'e'});
  std::vector<uint8_t> dict = read_bytes(path("a.d"));
  EXPECT_EQ(zdb("create b.schema"), 1);
  EXPECT_EQ(err_, "zdb: a.d already exists (--replace makes it anew)\n");
  EXPECT_EQ(read_bytes(path("a.d")), dict);
  EXPECT_EQ(read_bytes(path("a")).size(), 5u);
  ASSERT_EQ(zdb("create --replace b.schema"), 0) << err_;
  // Replacing empties the data as well as the dictionary, since bytes stored under the old layout
  // would not fit the new one.
  EXPECT_EQ(std::filesystem::file_size(path("a")), 0u);
  ASSERT_EQ(zdb("describe a"), 0);
  EXPECT_EQ(out_, "file a\naccess sequential\nfield y integer\n");
}

TEST_F(ZdbTest, SchemaMistakeLeavesNoFiles) {
  write_text("bad.schema", "file bad\naccess indexed\nfield x float\n");
  EXPECT_EQ(zdb("create bad.schema"), 1);
  EXPECT_EQ(err_, "zdb: bad.schema: line 3: unknown type `float'\n");
  // The file and access lines before the mistake are valid, yet nothing is created until the whole
  // schema has parsed.
  EXPECT_FALSE(exists("bad"));
  EXPECT_FALSE(exists("bad.d"));
  EXPECT_FALSE(exists("bad.i"));
}

TEST_F(ZdbTest, CommandLineMistakes) {
  // Wrong use: the usage and status 2.
  EXPECT_EQ(zdb(""), 2);
  // rfind with position 0 can match only at the start, so this checks the first line and leaves
  // the rest of the usage text free to change.
  EXPECT_EQ(err_.rfind("usage: zdb COMMAND ARGS...\n", 0), 0u) << err_;
  EXPECT_EQ(zdb("frobnicate"), 2);
  EXPECT_EQ(err_.rfind("zdb: unknown command `frobnicate'\nusage: zdb", 0), 0u) << err_;
  EXPECT_EQ(zdb("create"), 2);
  EXPECT_EQ(err_, "usage: zdb create [--replace] SCHEMA [PATH]\n");
  EXPECT_EQ(zdb("describe"), 2);
  EXPECT_EQ(err_, "usage: zdb describe N\n");
  // From here the command is well formed but can't be carried out, which gives status 1 instead of
  // 2.
  EXPECT_EQ(zdb("create missing.schema"), 1);
  EXPECT_EQ(err_, "zdb: can't read missing.schema: No such file or directory\n");
  write_text("nofile.schema", "field x char 2\n");
  EXPECT_EQ(zdb("create nofile.schema"), 1);
  EXPECT_EQ(err_, "zdb: nofile.schema: no `file' line and no PATH given\n");
  EXPECT_EQ(zdb("create nofile.schema nodir/x"), 1);
  EXPECT_EQ(err_, "zdb: can't create `nodir/x.d' [No such file or directory]\n");
}

TEST_F(ZdbTest, DescribeRefusesMissingAndDamagedDictionaries) {
  EXPECT_EQ(zdb("describe none"), 1);
  EXPECT_EQ(err_, "zdb: can't open `none' [No such file or directory]\n");
  EXPECT_EQ(out_, "");
  // The dictionary file exists but its content is unusable, so the message gives a format error
  // without a system reason in brackets.
  write_bytes(path("junk.d"), {3, 0, 1, 2, 3});
  EXPECT_EQ(zdb("describe junk"), 1);
  EXPECT_EQ(err_, "zdb: invalid dictionary format\n");
}

}  // namespace
