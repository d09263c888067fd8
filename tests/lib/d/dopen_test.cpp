// Tests of opening and closing data files: modes, the file control block's
// values and key lists, index files, checks, and failures that give back
// everything they took.
#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// Opens files built from dictionary texts and compares the control block, the error code and
// message, and the files on disk with what each mode should give. A successful dopen puts its
// block at the head of the open_files list and ties it to shared entries for its operating-system
// files; dclose undoes both. Most failure tests read the code with derror, which also clears it,
// while the text from derrmsg stays readable afterwards. dcheck is tested as the gate that tells
// whether a block is still open and fit for an operation.
const char* kStock = R"(
access indexed
reuse
field code   char 6
field qty    integer
field price  real
field amount money[5]
field day    date
key code
index qty price
index day
)";

// Has no key, so an open of it has no index file and no key lists.
const char* kPlain = R"(
field code char 6
field qty  integer
)";

class DopenTest : public dttest::OpenFilesDir {};

TEST_F(DopenTest, ReadModeFillsTheControlBlockFromTheDictionary) {
  std::string p = make_file("stock", kStock);
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  EXPECT_EQ(f->name, p);
  // The leading 1 is the data offset; with the fields the record takes 61 bytes.
  EXPECT_EQ(f->record_length, 1 + 6 + 2 + 8 + 40 + 4);
  EXPECT_EQ(f->data_offset, 1);
  EXPECT_EQ(f->access_method, kIndexed);
  EXPECT_EQ(f->flags, kFlagReuse);
  // Indexes count from 0: code, then qty with price, then day.
  EXPECT_EQ(f->highest_index, 2);
  EXPECT_EQ(f->access_mode, kAccessRead);
  EXPECT_EQ(f->current_record, 1);
  EXPECT_EQ(f->current_flag, 0);
  EXPECT_EQ(f->probe_limit, 0);
  EXPECT_EQ(f->record_buffer.size(), f->record_length);
  EXPECT_FALSE(f->field_list.has_value());
  ASSERT_NE(f->dictionary, nullptr);
  EXPECT_EQ(dtdict(f), f->dictionary.get());
  EXPECT_EQ(open_files(), f);

  ASSERT_EQ(f->key_lists.size(), 3u);
  ASSERT_EQ(f->key_lists[1].size(), 2u);
  const KeyPart& qty = f->key_lists[1][0];
  EXPECT_EQ(qty.length, 2);
  // Key part offsets count from the first field, so the data offset of 1 is not included: code
  // takes 0 to 5 and qty starts at 6.
  EXPECT_EQ(qty.offset, 6);
  EXPECT_EQ(qty.type, kTypeInteger);
  EXPECT_EQ(qty.element_count, 1);
  EXPECT_EQ(qty.element_size, 2);
  EXPECT_EQ(f->key_lists[1][1].offset, 8);
  EXPECT_EQ(f->key_lists[2][0].type, kTypeDate);
  // The key buffer holds the longest entry: 4 + qty + price.
  EXPECT_EQ(f->key_buffer.size(), 4u + 10u);
  // Sizing the key buffer leaves the highest index current.
  EXPECT_EQ(f->current_index, 2);
  EXPECT_EQ(f->current_key_parts, &f->key_lists[2]);
  // 4 bytes on top of the 4-byte date of index 2.
  EXPECT_EQ(f->entry_size, 8);

  ASSERT_NE(f->index_file_entry, nullptr);
  // The block holds a copy of the handle kept in the shared entry; dcheck renews this copy.
  EXPECT_EQ(f->index_handle, f->index_file_entry->handle);
  EXPECT_EQ(f->node_buffer.size(), static_cast<size_t>(kIndexBlockSize));
  EXPECT_EQ(f->cursor_position, -1);
  ASSERT_NE(f->data_file_entry, nullptr);
  EXPECT_EQ(f->data_handle, f->data_file_entry->handle);
  EXPECT_EQ(dclose(f), 1);
  EXPECT_EQ(open_files(), nullptr);
  // The block was the sole user of its files, so closing it removes their shared entries as well.
  EXPECT_EQ(physical_files(), nullptr);
}

TEST_F(DopenTest, ModesSetTheirAccessBits) {
  std::string p = make_file("plain", kPlain);
  struct { const char* mode; uint8_t bits; } cases[] = {
      {"r", kAccessRead}, {"u", kAccessUpdate}, {"a", kAccessAppend},
      {"w", kAccessWrite}, {"rb+", kAccessRead}};
  // In "rb+" the first letter decides: the plus does not turn reading into updating.
  for (auto c : cases) {
    FileControlBlock* f = dopen(p.c_str(), c.mode);
    ASSERT_NE(f, nullptr) << c.mode << ": " << derrmsg();
    EXPECT_EQ(f->access_mode, c.bits) << c.mode;
    EXPECT_EQ(f->index_file_entry, nullptr);
    EXPECT_EQ(f->current_index, -1);  // no key at all
    EXPECT_TRUE(f->key_lists.empty());
    EXPECT_TRUE(f->key_buffer.empty());
    EXPECT_EQ(dclose(f), 1);
  }
}

TEST_F(DopenTest, HashedFileGetsItsProbeLimit) {
  std::string p = make_file("h", "access hashed\nrecords 11\nprobe quadratic\nhash rotate-xor\n"
                                  "field k char 4\nkey k\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->record_count, 11);
  // For 11 records this is half the count, rounded up.
  EXPECT_EQ(f->probe_limit, 6);
  EXPECT_EQ(f->probe_method, kProbeQuadratic);
  EXPECT_EQ(f->hash_function, 2);
  EXPECT_EQ(f->index_file_entry, nullptr);  // no index file: primary key hashed
  dclose(f);
}

TEST_F(DopenTest, UnknownModeGives1005WithTheModeText) {
  std::string p = make_file("plain", kPlain);
  // Mode letters are case-sensitive, and an empty mode does not fall back to reading.
  const char* modes[] = {"x", "", "R"};
  for (const char* m : modes) {
    EXPECT_EQ(dopen(p.c_str(), m), nullptr);
    EXPECT_EQ(derror(), 1005);
    EXPECT_EQ(std::string(derrmsg()), std::string("invalid file access mode `") + m + "'");
  }
  // A null mode is refused like an empty one and shown as empty text.
  EXPECT_EQ(dopen(p.c_str(), nullptr), nullptr);
  EXPECT_STREQ(derrmsg(), "invalid file access mode `'");
}

TEST_F(DopenTest, AbsentPathGives1002) {
  EXPECT_EQ(dopen(nullptr, "r"), nullptr);
  EXPECT_EQ(derror(), 1002);
  // A null path is reported as an invalid argument and shown as empty text.
  EXPECT_STREQ(derrmsg(), "can't open `' [Invalid argument]");
  EXPECT_EQ(dt_open(nullptr, "r"), nullptr);
  EXPECT_EQ(derror(), 1002);
}

TEST_F(DopenTest, MissingDataFileGives1002) {
  std::string p = path("none");
  EXPECT_EQ(dopen(p.c_str(), "r"), nullptr);
  EXPECT_EQ(derror(), 1002);
  EXPECT_EQ(std::string(derrmsg()), "can't open `" + p + "' [No such file or directory]");
}

TEST_F(DopenTest, WriteModeCreatesTheDataFileThenNeedsTheDictionary) {
  std::string p = path("fresh");
  EXPECT_EQ(dopen(p.c_str(), "w"), nullptr);
  // The data file was just created, so this error comes from the missing dictionary, though the
  // message names the data file.
  EXPECT_EQ(derror(), 1002);
  EXPECT_EQ(std::string(derrmsg()), "can't open `" + p + "' [No such file or directory]");
  EXPECT_TRUE(std::filesystem::exists(p));
  // The failed open leaves the new, empty data file behind.
  EXPECT_EQ(std::filesystem::file_size(p), 0u);
}

TEST_F(DopenTest, WriteModeInAMissingDirectoryGives1004) {
  std::string p = path("nodir/stock");
  EXPECT_EQ(dopen(p.c_str(), "w"), nullptr);
  // In write mode a data file that cannot be made gives 1004, where the other modes report 1002
  // for one that cannot be opened.
  EXPECT_EQ(derror(), 1004);
  EXPECT_EQ(std::string(derrmsg()), "can't create `" + p + "' [No such file or directory]");
}

TEST_F(DopenTest, WriteModeEmptiesDataAndIndexFiles) {
  std::string p = make_file("stock", kStock);
  // Both files get contents first, so that the checks below can tell emptying from leaving alone.
  write_bytes(p, std::vector<uint8_t>(200, 'a'));
  write_bytes(p + ".i", std::vector<uint8_t>(3 * kIndexBlockSize, 7));
  FileControlBlock* f = dopen(p.c_str(), "w");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(std::filesystem::file_size(p), 0u);
  // An emptied index file is not zero bytes long: it holds kEmptyIndexBytes zeros, the same as a
  // newly made one.
  EXPECT_EQ(read_bytes(p + ".i"), std::vector<uint8_t>(kEmptyIndexBytes, 0));
  dclose(f);
}

TEST_F(DopenTest, MissingIndexFileIsMadeEvenForReading) {
  std::string p = make_file("stock", kStock);
  // make_file leaves an index file beside the data file, so it has to be removed for this case.
  std::filesystem::remove(p + ".i");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(read_bytes(p + ".i"), std::vector<uint8_t>(kEmptyIndexBytes, 0));
  dclose(f);
}

TEST_F(DopenTest, MakingAMissingIndexFileLeavesTheErrorRecordAlone) {
  // The failed first open of the missing index file is mended at once; the
  // successful dopen must leave the error record as its caller had it.
  std::string p = make_file("stock", kStock);
  struct {
    bool pending;  // whether the earlier error is still pending at the open
  } cases[] = {{false}, {true}};
  for (auto c : cases) {
    std::filesystem::remove(p + ".i");
    // Plants an earlier error, 1012 "file full", whose code and text must both survive the open.
    dseterr(derr::kFileFull);
    // Reading the code clears it but keeps the text, which gives the case with nothing pending.
    if (!c.pending) derror();
    FileControlBlock* f = dopen(p.c_str(), "r");
    ASSERT_NE(f, nullptr) << derrmsg();
    EXPECT_EQ(derror(), c.pending ? 1012 : 0) << c.pending;
    // The text must be the old one in both cases; a trace of the failed index open would have
    // replaced it.
    EXPECT_STREQ(derrmsg(), "file full") << c.pending;
    EXPECT_EQ(derror(), 0);
    dclose(f);
  }
}

TEST_F(DopenTest, ExistingIndexFileIsKept) {
  std::string p = make_file("stock", kStock);
  std::vector<uint8_t> index(3 * kIndexBlockSize, 0);
  index[0] = 2;  // root of index 0 in block 2
  write_bytes(p + ".i", index);
  // Mode "w" is left out because it empties the index.
  for (const char* mode : {"r", "u", "a"}) {
    FileControlBlock* f = dopen(p.c_str(), mode);
    ASSERT_NE(f, nullptr) << derrmsg();
    dclose(f);
    // Compared after dclose, so a change made while closing would show up too.
    EXPECT_EQ(read_bytes(p + ".i"), index) << mode;
  }
}

// One way for dopen to fail. arrange receives the data file's path and sets up the damage or the
// fault; text builds the expected message from the same path.
struct FailedOpen {
  const char* what;
  const char* mode;
  std::function<void(const std::string& path)> arrange;  // damage made before the open
  int code;
  std::function<std::string(const std::string& path)> text;
};

TEST_F(DopenTest, FailedOpensGiveTheirErrorAndReleaseEverything) {
  const FailedOpen cases[] = {
      {"index file that cannot be made", "w",
       [](const std::string& p) {
         std::filesystem::remove(p + ".i");
         // A directory in the place of the index file makes its creation fail.
         std::filesystem::create_directory(p + ".i");
       },
       1004, [](const std::string& p) { return "can't create `" + p + ".i' [Is a directory]"; }},
      {"index file that cannot be written", "w",
       [](const std::string&) { sys::file_fault(sys::FileOp::Write, 1, ENOSPC); }, 1021,
       [](const std::string& p) { return "can't make index for `" + p + ".i' [No space left on device]"; }},
      // The data file's own open is the last step: the index file is open by then.
      {"failure after the index file", "u",
       [](const std::string&) {
         sys::file_fault(sys::FileOp::Open, 4, EMFILE);  // probe, dictionary, index, data
       },
       1002, [](const std::string& p) { return "can't open `" + p + "' [Too many open files]"; }},
      {"damaged dictionary", "r",
       [](const std::string& p) {
         std::vector<uint8_t> d = read_bytes(p + ".d");
         // Overwrites the first 16-bit word of the dictionary, which is enough for the open to
         // refuse it.
         dttest::put16(d, 0, 3);
         write_bytes(p + ".d", d);
       },
       1006, [](const std::string&) { return std::string("invalid dictionary format"); }},
  };
  int n = 0;
  for (const FailedOpen& c : cases) {
    // A new name for each case keeps the damage of one from reaching the next.
    std::string p = make_file("stock" + std::to_string(++n), kStock);
    c.arrange(p);
    // Counted after arrange, so that the comparison covers the open alone.
    long handles = handles_open();
    EXPECT_EQ(dopen(p.c_str(), c.mode), nullptr) << c.what;
    // Clears the injected fault before the next case opens its files.
    sys::file_fault_reset();
    EXPECT_EQ(derror(), c.code) << c.what;
    EXPECT_EQ(std::string(derrmsg()), c.text(p)) << c.what;
    EXPECT_EQ(handles_open(), handles) << c.what;
    EXPECT_EQ(open_files(), nullptr) << c.what;
    EXPECT_EQ(physical_files(), nullptr) << c.what;
  }
}

TEST_F(DopenTest, IndexKeyTooLongForANodeGives1006) {
  // Two entries of 4 + 246 bytes, each with a child number, overflow a node.
  std::string p = make_file("long", "access indexed\nfield k char 245\nkey k\n");
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  // With 245 bytes an entry takes 4 + 245 = 249, and two of them still fit: the smallest capacity
  // accepted here.
  EXPECT_EQ(f->node_capacity, 2);
  dclose(f);
  // The dictionary is patched in place so that just the lengths grow by one; the record becomes 1
  // + 246 = 247 bytes.
  std::vector<uint8_t> d = read_bytes(p + ".d");
  // Field 1's length and element size at 26 + 20 and 26 + 26; record length at 8.
  dttest::put16(d, 8, 247);
  dttest::put16(d, 26 + 20, 246);
  dttest::put16(d, 26 + 26, 246);
  write_bytes(p + ".d", d);
  EXPECT_EQ(dopen(p.c_str(), "r"), nullptr);
  EXPECT_EQ(derror(), 1006);
  // A hashed file keeps no index of its primary key, so any length is fine.
  std::string h = make_file("hashed", "access hashed\nrecords 5\nfield k char 400\nkey k\n");
  FileControlBlock* g = dopen(h.c_str(), "r");
  ASSERT_NE(g, nullptr) << derrmsg();
  dclose(g);
}

TEST_F(DopenTest, CloseTwiceGives1008) {
  std::string p = make_file("plain", kPlain);
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dclose(f), 1);
  // A closed block and a null pointer both give -1, whereas dcheck reports failure with 0.
  EXPECT_EQ(dclose(f), -1);
  EXPECT_EQ(derror(), 1008);
  EXPECT_STREQ(derrmsg(), "file not open");
  EXPECT_EQ(dclose(nullptr), -1);
  // dtdict checks for an open file too, and gives null with the same error.
  EXPECT_EQ(dtdict(f), nullptr);
  EXPECT_EQ(derror(), 1008);
}

// The membership tests remember the files they found open: files checked
// in turn many times are refused as soon as they are closed, and so are
// their shared entries once released.
TEST_F(DopenTest, RememberedOpenFilesAreRefusedOnceClosed) {
  std::string p = make_file("plain", kPlain);
  std::string q = make_file("stock", kStock);
  FileControlBlock* a = dopen(p.c_str(), "r");
  FileControlBlock* b = dopen(q.c_str(), "r");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Alternates between two files, so that each check follows one of the other file.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dcheck(a, 0), 1);
    EXPECT_EQ(dcheck(b, kNeedIndexed), 1);
  }
  // Kept for the release below, which goes by the entry's handle and bypasses dclose.
  PhysicalFile* b_index = b->index_file_entry;
  // Its operating-system files stay open for a second open of the same file.
  FileControlBlock* a2 = dopen(p.c_str(), "r");
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(dcheck(a2, 0), 1);
  EXPECT_EQ(dclose(a), 1);
  EXPECT_EQ(dcheck(a, 0), 0);
  EXPECT_EQ(derror(), 1008);
  // Closing a must not take away the files it shares with a2.
  EXPECT_EQ(dcheck(a2, 0), 1);
  EXPECT_EQ(dclose(a2), 1);
  EXPECT_EQ(dcheck(b, kNeedIndexed), 1);
  EXPECT_EQ(dpclose(b_index->handle), b->index_handle);  // released behind its back
  EXPECT_EQ(dcheck(b, 0), 0);
  EXPECT_EQ(derror(), 1008);
  // Cleared because the entry is already released, and dclose must not release it again.
  b->index_file_entry = nullptr;
  EXPECT_EQ(dclose(b), 1);
  EXPECT_EQ(dcheck(b, 0), 0);
  EXPECT_EQ(derror(), 1008);
}

TEST_F(DopenTest, OpenFilesAreListedNewestFirst) {
  std::string p = make_file("plain", kPlain);
  std::string q = make_file("stock", kStock);
  FileControlBlock* a = dopen(p.c_str(), "r");
  FileControlBlock* b = dopen(q.c_str(), "r");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(open_files(), b);
  // The blocks form a chain through next, from the newest to the oldest.
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(dclose(b), 1);
  EXPECT_EQ(open_files(), a);
  EXPECT_EQ(dcheck(a, kNeedRead), 1);
}

// A mode, the needs passed to dcheck and the code expected from it. Updating allows reading and
// writing; append and write modes allow writing but refuse reading.
struct CheckCase {
  const char* mode;
  int needs;
  int code;  // 0: passes
};

TEST_F(DopenTest, CheckRequirementsByMode) {
  std::string p = make_file("plain", kPlain);
  const CheckCase cases[] = {
      {"r", kNeedRead, 0},     {"r", kNeedWrite, 1013}, {"u", kNeedRead | kNeedWrite, 0},
      {"a", kNeedWrite, 0},    {"a", kNeedRead, 1010},  {"w", kNeedWrite, 0},
      {"w", kNeedRead, 1010},  {"r", kNeedIndexed, 1027}, {"u", 0, 0},
  };
  for (const CheckCase& c : cases) {
    FileControlBlock* f = dopen(p.c_str(), c.mode);
    ASSERT_NE(f, nullptr) << derrmsg();
    // A marker value: a passed check leaves it alone, a failed one sets the current record to -1.
    f->current_record = 7;
    // Clears any pending error, so that the code read below comes from dcheck.
    derror();
    int ok = dcheck(f, c.needs);
    EXPECT_EQ(ok, c.code == 0 ? 1 : 0) << c.mode << " " << c.needs;
    EXPECT_EQ(derror(), c.code) << c.mode << " " << c.needs;
    EXPECT_EQ(f->current_record, c.code == 0 ? 7 : -1) << c.mode;
    if (c.code == 1010) {
      EXPECT_EQ(std::string(derrmsg()), "`" + p + "' not opened for reading");
    }
    if (c.code == 1013) {
      EXPECT_EQ(std::string(derrmsg()), "`" + p + "' not opened for writing");
    }
    if (c.code == 1027) {
      EXPECT_EQ(std::string(derrmsg()), "file `" + p + "' is not indexed");
    }
    dclose(f);
  }
}

TEST_F(DopenTest, CheckRefreshesHandlesAndNoticesAReleasedFile) {
  std::string p = make_file("stock", kStock);
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Impossible handles, which dcheck must replace with those of the shared entries.
  f->data_handle = -5;
  f->index_handle = -6;
  EXPECT_EQ(dcheck(f, kNeedIndexed), 1);
  EXPECT_EQ(f->data_handle, f->data_file_entry->handle);
  EXPECT_EQ(f->index_handle, f->index_file_entry->handle);
  // Its shared index file released behind its back.
  PhysicalFile* index = f->index_file_entry;
  EXPECT_EQ(dpclose(index->handle), f->index_handle);
  // Needs of 0 still check that the shared files are open, so the missing index file is noticed
  // without kNeedIndexed.
  EXPECT_EQ(dcheck(f, 0), 0);
  EXPECT_EQ(derror(), 1008);
  EXPECT_EQ(f->current_record, -1);
  f->index_file_entry = nullptr;  // so that the close below releases only the data file
  EXPECT_EQ(dclose(f), 1);
}

}  // namespace
