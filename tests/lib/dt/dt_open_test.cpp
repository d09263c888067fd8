// Tests of reading dictionaries: sound files, every refusal of a damaged
// one (damage made at documented offsets), and the open and mode errors.
#include "dt/dt.h"

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dt/dtformat.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

using dttest::put16;

// Three fields and two indexes: every kind of record appears.
const char* kSchema = R"(
access sequential
field code  char 6
field qty   integer
field price real
key code
index qty price
)";

// Offsets in the encoded file of kSchema: version word, header length word
// and header, then length word + record for each field and index.
constexpr size_t kVersionAt = 0;
// The version word takes two bytes. The constants from here on are each built on the one before,
// so a change in a record size moves all later offsets with it.
constexpr size_t kHeaderWordAt = 2;
constexpr size_t kHeaderAt = 4;
constexpr size_t kFieldsAt = kHeaderAt + dtformat::kHeaderValues;
// Each field takes its record plus a two-byte length word. This gives the place of the length
// word, and field_at the first byte of the record behind it.
constexpr size_t field_word(int i) { return kFieldsAt + (2 + dtformat::kFieldRecord) * i; }
constexpr size_t field_at(int i) { return field_word(i) + 2; }
// The schema has three fields, so the indexes begin where a fourth field's length word would be.
constexpr size_t kIndexesAt = field_word(3);
constexpr size_t index_word(int i) { return kIndexesAt + (2 + dtformat::kIndexRecord) * i; }
constexpr size_t index_at(int i) { return index_word(i) + 2; }
// Two indexes are stored, so the place of a third one is the end of the file. A change to kSchema
// has to be followed here and in kIndexesAt.
constexpr size_t kFileSize = index_word(2);

// Adds one step to the temporary directory: bytes go to a file and come back as an opened
// dictionary, which the test has to close with dtclose.
class DtOpenTest : public dttest::TempDir {
 protected:
  // Writes bytes as the dictionary of data file "d" and opens it.
  Dictionary* open_bytes(const std::vector<uint8_t>& bytes) {
    // dt_open adds the .d suffix itself, so the file is written as d.d but opened as d. Each call
    // replaces the previous content, which lets loops reuse the name.
    write_bytes(path("d.d"), bytes);
    return dt_open(path("d").c_str(), "r");
  }
};

TEST_F(DtOpenTest, ReadsEveryValueAsWritten) {
  std::vector<uint8_t> bytes = dictionary_bytes(kSchema);
  // Checks the offset constants against the real encoding, since damage made at a wrong offset
  // would test something else.
  ASSERT_EQ(bytes.size(), kFileSize);
  Dictionary* d = open_bytes(bytes);
  ASSERT_NE(d, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  // One leading byte, then char 6, integer 2 and real 8 make 17.
  EXPECT_EQ(d->header.record_length, 1 + 6 + 2 + 8);
  EXPECT_EQ(d->header.data_offset, 1);
  EXPECT_EQ(d->header.access_method, kSequential);
  EXPECT_EQ(d->header.highest_index, 1);
  EXPECT_EQ(d->header.field_count, 3);
  ASSERT_EQ(d->fields.size(), 3u);
  EXPECT_STREQ(d->fields[2].name, "price");
  EXPECT_EQ(d->fields[2].type, kTypeReal);
  // Field offsets count from the data offset and leave out the leading byte, so price is at 6 + 2
  // = 8.
  EXPECT_EQ(d->fields[2].offset, 8);
  EXPECT_EQ(d->fields[2].length, 8);
  EXPECT_EQ(d->fields[2].number, 3);
  EXPECT_EQ(d->fields[0].key_flag, 1);
  EXPECT_EQ(d->fields[1].indexed_flag, 1);
  ASSERT_EQ(d->indexes.size(), 2u);
  // Index 0 comes from the key line, so the index line of the schema is number 1, and its fields
  // qty and price are 2 and 3.
  EXPECT_EQ(d->indexes[1], (IndexRecord{2, 3, 0, 0, 0, 0, 0, 0}));
  dtclose(d);
}

TEST_F(DtOpenTest, FlagBitsBecomeZeroOrOneAndTheSpareWordIsKept) {
  std::vector<uint8_t> bytes = dictionary_bytes(kSchema);
  // Byte 28 of a field record holds the flags and bytes 30 and 31 the spare word. Each flag must
  // come out as 1, not as the value of its bit.
  bytes[field_at(1) + 28] = 0xFF;  // every flag bit, and the bits beyond
  put16(bytes, field_at(1) + 30, 0xBEEF);
  bytes[field_at(1) + 15] = 'X';   // a 16th name character is never kept
  bytes[field_at(1) + 3] = 'Y';    // "qtyY"
  Dictionary* d = open_bytes(bytes);
  ASSERT_NE(d, nullptr) << derrmsg();
  const FieldEntry& f = d->fields[1];
  EXPECT_EQ(f.key_flag, 1);
  EXPECT_EQ(f.indexed_flag, 1);
  EXPECT_EQ(f.subfield_flag, 1);
  EXPECT_EQ(f.spare, 0xBEEF);
  EXPECT_STREQ(f.name, "qtyY");
  EXPECT_EQ(f.name[15], '\0');
  dtclose(d);
}

TEST_F(DtOpenTest, ShorterRecordsAreZeroFilled) {
  // A header of only 20 bytes is what zdb writes; shorter index records
  // (here 4 bytes: two field numbers) end their list early.
  Dictionary dict = parse(kSchema);
  std::vector<uint8_t> bytes = zdb::encode_dictionary(dict);
  // Drops both index records but leaves the header's highest index at 1, so the reader still
  // expects two records, and the short ones below take their place.
  bytes.resize(index_word(0));
  const uint8_t index0[] = {4, 0, 1, 0, 0, 0};          // length 4: field 1, then 0
  const uint8_t index1[] = {2, 0, 2, 0};                // length 2: field 2
  bytes.insert(bytes.end(), std::begin(index0), std::end(index0));
  bytes.insert(bytes.end(), std::begin(index1), std::end(index1));
  Dictionary* d = open_bytes(bytes);
  ASSERT_NE(d, nullptr) << derrmsg();
  EXPECT_EQ(d->indexes[0], (IndexRecord{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d->indexes[1], (IndexRecord{2, 0, 0, 0, 0, 0, 0, 0}));
  dtclose(d);
}

// The stated header length decides where the fields start. The records are moved behind the
// padding, so a reader that assumed the usual header size would take padding for a field record.
TEST_F(DtOpenTest, LongestHeaderIsAccepted) {
  std::vector<uint8_t> bytes = dictionary_bytes(kSchema);
  std::vector<uint8_t> longer(bytes.begin(), bytes.begin() + kFieldsAt);
  put16(longer, kHeaderWordAt, dtformat::kHeaderMax);
  longer.resize(kHeaderAt + dtformat::kHeaderMax, 0x5A);  // not interpreted
  longer.insert(longer.end(), bytes.begin() + kFieldsAt, bytes.end());
  Dictionary* d = open_bytes(longer);
  ASSERT_NE(d, nullptr) << derrmsg();
  EXPECT_EQ(d->fields.size(), 3u);
  dtclose(d);
}

// One way to spoil a sound file, with the error code and message its refusal must give. The
// function changes the bytes in place, so it needs a copy of its own.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  int code;
  const char* text;
};

// Code 1006 is for content that breaks the format and 1036 for a file that ends too early. The end
// of a file sets no system error, hence the unknown reason. A file too short for its version word
// counts as 1006.
const char* kBadFormat = "invalid dictionary format";
const char* kEnded = "dictionary read error [reason unknown]";

// Many cases miss a limit by one. The record has 17 bytes, so length 16 is too short and data
// offset 18 too far. Price at offset 8 with length 9 would end at 1 + 8 + 9 = 18. Offset 65535
// plus the 6 bytes of code would wrap to 5 in 16 bits, so the sum has to be taken in a wider type.
std::vector<Damage> damages() {
  // Shortens the file to n bytes. It must not be used with n above the size, as resize would then
  // add zeros.
  auto cut = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
  // Overwrites one word, low byte first. Negative values are stored in two's complement, so -2
  // becomes FE FF.
  auto word = [](size_t at, int v) { return [at, v](std::vector<uint8_t>& b) { put16(b, at, v); }; };
  return {
      {"version 3", word(kVersionAt, 3), 1006, kBadFormat},
      {"version 0", word(kVersionAt, 0), 1006, kBadFormat},
      {"empty file", cut(0), 1006, kBadFormat},
      {"one byte", cut(1), 1006, kBadFormat},
      {"no header length word", cut(kHeaderWordAt), 1036, kEnded},
      {"half a header length word", cut(kHeaderWordAt + 1), 1036, kEnded},
      {"header cut short", cut(kHeaderAt + 10), 1036, kEnded},
      {"header length past the end", word(kHeaderWordAt, 1000), 1006, kBadFormat},
      {"header length 109", word(kHeaderWordAt, dtformat::kHeaderMax + 1), 1006, kBadFormat},
      {"header length 65535", word(kHeaderWordAt, 65535), 1006, kBadFormat},
      {"header shorter than its values", word(kHeaderWordAt, 4), 1006, kBadFormat},
      {"access method 0", word(kHeaderAt + 8, 0), 1006, kBadFormat},
      {"access method 2", word(kHeaderAt + 8, 2), 1006, kBadFormat},
      {"access method 6", word(kHeaderAt + 8, 6), 1006, kBadFormat},
      {"hashed, probe method 0",
       [](auto& b) { put16(b, kHeaderAt + 8, 3); put16(b, kHeaderAt + 0, 10); }, 1006, kBadFormat},
      {"hashed, probe method 3",
       [](auto& b) { put16(b, kHeaderAt + 8, 3); put16(b, kHeaderAt + 0, 10); put16(b, kHeaderAt + 12, 3); },
       1006, kBadFormat},
      {"hashed, no slots",
       [](auto& b) { put16(b, kHeaderAt + 8, 3); put16(b, kHeaderAt + 12, 1); }, 1006, kBadFormat},
      {"hashed, negative slot count",
       [](auto& b) { put16(b, kHeaderAt + 8, 3); put16(b, kHeaderAt + 12, 1);
                     // The slot count is 32 bits wide, so both of its words are set to make it -1.
                     put16(b, kHeaderAt + 0, 0xFFFF); put16(b, kHeaderAt + 2, 0xFFFF); }, 1006, kBadFormat},
      {"record length 0", word(kHeaderAt + 4, 0), 1006, kBadFormat},
      {"data offset 0", word(kHeaderAt + 6, 0), 1006, kBadFormat},
      {"data offset past the record", word(kHeaderAt + 6, 18), 1006, kBadFormat},
      {"record too short for its fields", word(kHeaderAt + 4, 16), 1006, kBadFormat},
      {"highest index 127", word(kHeaderAt + 14, 127), 1006, kBadFormat},
      {"highest index -2", word(kHeaderAt + 14, -2), 1006, kBadFormat},
      {"highest index one more than there are", word(kHeaderAt + 14, 2), 1036, kEnded},
      {"field count one more than there are", word(kHeaderAt + 16, 4), 1006, kBadFormat},
      {"field count one fewer than there are", word(kHeaderAt + 16, 2), 1006, kBadFormat},
      {"field count far beyond the file", word(kHeaderAt + 16, 60000), 1006, kBadFormat},
      {"field length word 33", word(field_word(1), 33), 1006, kBadFormat},
      {"field length word past the end", word(field_word(2), 40000), 1006, kBadFormat},
      {"field record cut short", cut(field_at(1) + 20), 1036, kEnded},
      {"file ends after a field", cut(field_word(2)), 1036, kEnded},
      {"field number not its position", word(field_at(1) + 16, 3), 1006, kBadFormat},
      {"field length 0", word(field_at(0) + 20, 0), 1006, kBadFormat},
      {"field length past the record", word(field_at(2) + 20, 9), 1006, kBadFormat},
      {"field offset past the record", word(field_at(0) + 22, 17), 1006, kBadFormat},
      {"field offset 65535", word(field_at(0) + 22, 65535), 1006, kBadFormat},
      {"element count 0", word(field_at(1) + 24, 0), 1006, kBadFormat},
      {"element size 0", word(field_at(1) + 26, 0), 1006, kBadFormat},
      {"elements longer than the field", word(field_at(2) + 24, 2), 1006, kBadFormat},
      {"index length word 17", word(index_word(0), 17), 1006, kBadFormat},
      {"index record cut short", cut(index_at(1) + 3), 1036, kEnded},
      {"file ends before the last index", cut(index_word(1)), 1036, kEnded},
      {"index names field 4 of 3", word(index_at(1) + 2, 4), 1006, kBadFormat},
      {"index names field 0 first", word(index_at(0), 0), 1006, kBadFormat},
      {"index names field -1 first", word(index_at(1), -1), 1006, kBadFormat},
      {"an extra field record at the end",
       [](auto& b) { std::vector<uint8_t> f(b.begin() + field_word(0), b.begin() + field_word(1));
                     // The record is copied out first because a vector can't insert a range of its
                     // own elements. The added record is well formed, so it is refused only for
                     // lying behind the last index.
                     b.insert(b.end(), f.begin(), f.end()); }, 1006, kBadFormat},
      {"one stray byte at the end", [](auto& b) { b.push_back(0); }, 1006, kBadFormat},
  };
}

// Each case damages a fresh copy of the sound bytes, so no damage carries over to the next. The
// handle count taken before the loop shows whether a refusal leaves the file open.
TEST_F(DtOpenTest, DamagedDictionariesAreRefused) {
  const std::vector<uint8_t> sound = dictionary_bytes(kSchema);
  long handles = handles_open();
  for (const Damage& d : damages()) {
    std::vector<uint8_t> bytes = sound;
    d.apply(bytes);
    // Clears the code of the case before, so the check below sees only what this open recorded.
    derror();
    Dictionary* dict = open_bytes(bytes);
    EXPECT_EQ(dict, nullptr) << d.what;
    // Does nothing on the expected null. If a damaged file were accepted, this frees it, so that
    // the cases after it are still judged by themselves.
    dtclose(dict);
    EXPECT_EQ(derror(), d.code) << d.what;
    // The message stays available after derror has taken the code, so it can be compared second.
    EXPECT_STREQ(derrmsg(), d.text) << d.what;
    EXPECT_EQ(handles_open(), handles) << d.what;
  }
}

TEST_F(DtOpenTest, SoundHashedHeaderIsAccepted) {
  // The control case for the hashed refusals above.
  std::vector<uint8_t> bytes = dictionary_bytes(kSchema);
  // Method 3 is hashed, which also needs a positive slot count and probe method 1 or 2. With all
  // three words valid the file opens, so the refusals come from the one value each of them spoils.
  put16(bytes, kHeaderAt + 8, 3);
  put16(bytes, kHeaderAt + 0, 10);
  put16(bytes, kHeaderAt + 12, 2);
  Dictionary* d = open_bytes(bytes);
  ASSERT_NE(d, nullptr) << derrmsg();
  EXPECT_EQ(d->header.record_count, 10);
  EXPECT_EQ(d->header.probe_method, kProbeQuadratic);
  dtclose(d);
}

// Cuts the file at every byte, inside words and records as well as between them. Which of the two
// codes applies depends on the place of the cut, so either one is accepted.
TEST_F(DtOpenTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> sound = dictionary_bytes(kSchema);
  // Stops before the full size, since the whole file is valid.
  for (size_t n = 0; n < sound.size(); ++n) {
    Dictionary* d = open_bytes(std::vector<uint8_t>(sound.begin(), sound.begin() + n));
    EXPECT_EQ(d, nullptr) << n;
    int code = derror();
    EXPECT_TRUE(code == 1006 || code == 1036) << n << ": " << code;
  }
}

TEST_F(DtOpenTest, MissingFileGives1002WithTheNameWithoutSuffix) {
  std::string name = path("none");
  EXPECT_EQ(dt_open(name.c_str(), "r"), nullptr);
  EXPECT_EQ(derror(), 1002);
  // The file looked for has the .d suffix, but the message quotes the name as the caller gave it.
  EXPECT_EQ(std::string(derrmsg()), "can't open `" + name + "' [No such file or directory]");
}

// The mode is checked only once the file is open, so the refusal has to close it again, which the
// handle count confirms. The order also decides which error wins when both apply.
TEST_F(DtOpenTest, WriteModeIsRefusedAfterTheOpen) {
  write_bytes(path("d.d"), dictionary_bytes(kSchema));
  long handles = handles_open();
  EXPECT_EQ(dt_open(path("d").c_str(), "w"), nullptr);
  EXPECT_EQ(derror(), 1034);
  EXPECT_STREQ(derrmsg(), "dictionary write not allowed");
  EXPECT_EQ(handles_open(), handles);
  // A missing dictionary reports the missing file, not the mode.
  EXPECT_EQ(dt_open(path("none").c_str(), "w"), nullptr);
  EXPECT_EQ(derror(), 1002);
}

TEST_F(DtOpenTest, NameTooLongForItsSuffixGives1035) {
  // With the two characters of the suffix this makes 256, one more than the longest name accepted,
  // 253 + 2 = 255. The refusal uses the out of memory message, although no allocation has failed.
  std::string name(254, 'a');
  EXPECT_EQ(dt_open(name.c_str(), "r"), nullptr);
  EXPECT_EQ(derror(), 1035);
  EXPECT_STREQ(derrmsg(), "not enough memory to open dictionary");
  // One shorter passes the length test (and then finds no file).
  EXPECT_EQ(dt_open(std::string(253, 'a').c_str(), "r"), nullptr);
  EXPECT_EQ(derror(), 1002);
}

// A schema of many fields: its dictionary takes several reads.
std::string many_fields(int n) {
  // The names f0, f1 and so on are unique and stay well under the 15 characters a field name can
  // hold. The key line adds one index behind the fields.
  std::string s = "access sequential\n";
  for (int i = 0; i < n; ++i) s += "field f" + std::to_string(i) + " integer\n";
  return s + "key f0\n";
}

TEST_F(DtOpenTest, ASmallDictionaryIsReadWithOneRead) {
  write_bytes(path("d.d"), dictionary_bytes(kSchema));
  // The reset also sets the operation counts to zero, so the count below belongs to this open
  // alone.
  sys::file_fault_reset();
  Dictionary* d = dt_open(path("d").c_str(), "r");
  ASSERT_NE(d, nullptr) << derrmsg();
  // A single read means that the end of a short file is recognised without a second read that
  // returns nothing.
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Read), 1);
  dtclose(d);
  // A large one reads on where the last read ended, and all of it arrives.
  write_bytes(path("d.d"), dictionary_bytes(many_fields(400)));
  sys::file_fault_reset();
  d = dt_open(path("d").c_str(), "r");
  ASSERT_NE(d, nullptr) << derrmsg();
  EXPECT_EQ(d->header.field_count, 400);
  EXPECT_EQ(d->fields.size(), 400u);
  // The number of a field is its position, so 400 in the last entry shows that the records stayed
  // aligned across the reads.
  EXPECT_EQ(d->fields[399].number, 400);
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Read), 4);
  dtclose(d);
}

// Lets each of the four reads fail in turn, so the error is met both at the start and in the
// middle of the records.
TEST_F(DtOpenTest, ReadFailureGives1036WithTheSystemReason) {
  // Large enough that reads 2 to 4 fall inside the records.
  write_bytes(path("d.d"), dictionary_bytes(many_fields(400)));
  for (long nth = 1; nth <= 4; ++nth) {
    // Without this, the count would go on from the previous round and the nth read would be a
    // different one.
    sys::file_fault_reset();
    sys::file_fault(sys::FileOp::Read, nth, EIO);
    EXPECT_EQ(dt_open(path("d").c_str(), "r"), nullptr) << nth;
    int code = derror();
    if (nth == 1) {
      EXPECT_EQ(code, 1006);  // the version word could not be read
    } else {
      EXPECT_EQ(code, 1036) << nth;
      // Unlike a file that ends early, a failed read has a system error, and its text replaces the
      // unknown reason.
      EXPECT_STREQ(derrmsg(), "dictionary read error [Input/output error]");
    }
  }
}

}  // namespace
