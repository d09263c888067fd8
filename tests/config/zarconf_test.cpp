// read_configuration_settings: the first record of zarconf in the library
// directory gives all seven page settings, and anything else gives the
// built-in defaults, silently and without leaving an error behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "config/config_files.h"
#include "db/db.h"
#include "sys/sysfile.h"
#include "run_settings.h"

namespace {

using configtest::PageSettings;

constexpr PageSettings kDefaults{66, 80, 4, 63, -1, 0, 0};

class Zarconf : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/zarconf-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TESRA", dir_.c_str(), 1);
    tesradir_reset();
  }
  void TearDown() override {
    (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    unsetenv("TESRA");
    tesradir_reset();
  }
  std::string path() const { return dir_ + "/zarconf"; }
  Dictionary dictionary(int record_length = -1) const {
    return configtest::dictionary_of(configtest::example("zarconf.schema"), record_length);
  }

  // The settings read, starting from a record filled with other values so
  // that every field must be set.
  PageSettings read() const {
    RunSettings s{};
    s.page_length = s.page_width = s.first_line = s.last_line = 7777;
    s.max_pages = s.skip_pages = s.no_output = 7777;
    read_configuration_settings(s);
    return {s.page_length, s.page_width, s.first_line, s.last_line, s.max_pages, s.skip_pages,
            static_cast<int8_t>(s.no_output)};
  }

  std::string dir_;
};

void expect_settings(const PageSettings& got, const PageSettings& want) {
  EXPECT_EQ(got.length, want.length);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.last, want.last);
  EXPECT_EQ(got.max_pages, want.max_pages);
  EXPECT_EQ(got.skip_pages, want.skip_pages);
  EXPECT_EQ(got.no_output, want.no_output);
}

TEST_F(Zarconf, FirstRecordGivesAllSevenSettings) {
  const PageSettings mine{72, 132, 3, 68, 12, 2, 1};
  ASSERT_TRUE(configtest::make_file(path(), dictionary(),
                                    {configtest::config_record(mine), configtest::config_record(kDefaults)}));
  expect_settings(read(), mine);
  EXPECT_EQ(derror(), 0);
}

TEST_F(Zarconf, ValuesAreTakenWithoutRangeChecks) {
  // Negative and zero values stand; No Output is a signed byte widened.
  const PageSettings odd{-5, 0, 32767, -32768, -1, -2, -1};
  ASSERT_TRUE(configtest::make_file(path(), dictionary(), {configtest::config_record(odd)}));
  expect_settings(read(), odd);
}

TEST_F(Zarconf, DeletedFirstRecordGivesTheFirstActiveOne) {
  const PageSettings second{20, 40, 1, 18, -1, 0, 0};
  ASSERT_TRUE(configtest::make_file(path(), dictionary(),
                                    {configtest::config_record({1, 1, 1, 1, 1, 1, 1}),
                                     configtest::config_record(second)}));
  {
    std::fstream f(path(), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(0);
    f.put('d');
  }
  expect_settings(read(), second);
}

TEST_F(Zarconf, LongerRecordsGiveTheirFirstThirteenBytes) {
  // A dictionary whose records have room beyond the seven settings: the
  // library copies the whole data part, which must not overflow anything.
  const PageSettings mine{30, 60, 2, 27, 3, 1, 0};
  std::vector<uint8_t> record = configtest::config_record(mine);
  record.resize(200, 0x5a);
  ASSERT_TRUE(configtest::make_file(path(), dictionary(1 + 200), {record}));
  expect_settings(read(), mine);
}

TEST_F(Zarconf, EverythingElseGivesTheDefaults) {
  struct Case {
    const char* title;
    void (*make)(const Zarconf&);
  } cases[] = {
      {"no file", [](const Zarconf&) {}},
      {"dictionary without data file",
       [](const Zarconf& t) { configtest::write_bytes(t.path() + ".d", zdb::encode_dictionary(t.dictionary())); }},
      {"data file without dictionary",
       [](const Zarconf& t) { configtest::write_bytes(t.path(), {'a', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); }},
      {"empty file", [](const Zarconf& t) { ASSERT_TRUE(configtest::make_file(t.path(), t.dictionary(), {})); }},
      {"damaged dictionary",
       [](const Zarconf& t) {
         configtest::write_bytes(t.path() + ".d", {0xff, 0xff, 0x01, 0x02, 0x03});
         configtest::write_bytes(t.path(), std::vector<uint8_t>(14, 'a'));
       }},
      {"record one byte short of the layout",
       [](const Zarconf& t) {
         Dictionary d = configtest::dictionary_of(
             configtest::without_field(configtest::example("zarconf.schema"), "nooutput"));
         ASSERT_EQ(d.header.record_length, 1 + 12);
         ASSERT_TRUE(configtest::make_file(t.path(), d, {{72, 0, 132, 0, 3, 0, 68, 0, 1, 0, 0, 0}}));
       }},
      {"dictionary whose fields pass its record length",
       [](const Zarconf& t) {
         configtest::write_bytes(t.path() + ".d", zdb::encode_dictionary(t.dictionary(1)));
         configtest::write_bytes(t.path(), {'a', 'a', 'a'});
       }},
      {"only deleted records",
       [](const Zarconf& t) {
         std::vector<uint8_t> bytes = {'d'};
         std::vector<uint8_t> r = configtest::config_record({10, 10, 1, 9, -1, 0, 0});
         bytes.insert(bytes.end(), r.begin(), r.end());
         configtest::write_bytes(t.path() + ".d", zdb::encode_dictionary(t.dictionary()));
         configtest::write_bytes(t.path(), bytes);
       }},
      {"truncated first record",
       [](const Zarconf& t) {
         configtest::write_bytes(t.path() + ".d", zdb::encode_dictionary(t.dictionary()));
         configtest::write_bytes(t.path(), {'a', 72, 0, 132, 0, 3});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    (void)std::system(("rm -f '" + path() + "' '" + path() + ".d'").c_str());
    c.make(*this);
    expect_settings(read(), kDefaults);
    EXPECT_EQ(derror(), 0);  // the failure is not left pending
  }
}

TEST_F(Zarconf, AnyFailingFileOperationGivesTheRecordOrTheDefaults) {
  // Each open, read and size query of a good read fails in turn: the
  // settings are then the defaults or the whole record, never a mixture.
  const PageSettings mine{72, 132, 3, 68, 12, 2, 1};
  ASSERT_TRUE(configtest::make_file(path(), dictionary(), {configtest::config_record(mine)}));
  sys::file_fault_reset();
  expect_settings(read(), mine);
  const sys::FileOp ops[] = {sys::FileOp::Open, sys::FileOp::Read, sys::FileOp::Size};
  long counts[3];
  for (int k = 0; k < 3; ++k) counts[k] = sys::file_op_count(ops[k]);
  int defaults = 0;
  for (int k = 0; k < 3; ++k) {
    for (long n = 1; n <= counts[k]; ++n) {
      SCOPED_TRACE("operation " + std::to_string(k) + " call " + std::to_string(n));
      sys::file_fault_reset();
      sys::file_fault(ops[k], n, EIO);
      const PageSettings got = read();
      sys::file_fault_reset();
      EXPECT_EQ(derror(), 0);
      if (got.length == kDefaults.length) {
        expect_settings(got, kDefaults);
        ++defaults;
      } else {
        expect_settings(got, mine);
      }
    }
  }
  EXPECT_GT(defaults, 0);
}

TEST_F(Zarconf, HashedFileWithAHugeSlotCountIsReadQuickly) {
  // The dictionary claims two thousand million slots; the data file holds
  // three, and the third is the first active one. Trying every claimed slot
  // would take minutes: only the slots the file holds are tried.
  std::string schema = configtest::example("zarconf.schema");
  schema.insert(schema.find("field pagelength"), "access hashed\nrecords 2000000000\n");
  schema += "key pagelength\n";
  Dictionary d = configtest::dictionary_of(schema);
  configtest::write_bytes(path() + ".d", zdb::encode_dictionary(d));
  const PageSettings mine{50, 70, 5, 45, -1, 0, 0};
  std::vector<uint8_t> bytes(2 * 14, 0);
  bytes[14] = 'd';
  bytes.push_back('a');
  for (uint8_t b : configtest::config_record(mine)) bytes.push_back(b);
  configtest::write_bytes(path(), bytes);
  expect_settings(read(), mine);
  configtest::write_bytes(path(), {});
  expect_settings(read(), kDefaults);
}

TEST_F(Zarconf, PendingErrorOfTheCallerIsKept) {
  dseterr(derr::kNotFound);
  expect_settings(read(), kDefaults);
  EXPECT_EQ(derror(), derr::kNotFound);
}

}  // namespace
