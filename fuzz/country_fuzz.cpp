// country_fuzz: the country data file from fuzzed bytes. Input: a selector
// byte, a code byte (the letter that starts the code looked up), then
// parts by the selector (low two bits):
//   0: the data file, under the fixed dictionary of
//      examples/config/country.schema made sequential (the key is found by
//      scanning the records);
//   1: a 16-bit length and that many bytes of index file, then the data
//      file, under that dictionary as it is (indexed);
//   2, 3: a 16-bit length and that many bytes of dictionary, a 16-bit
//      length and that many bytes of index file, then the data file.
// fcreset forgets the previous input's choice, fcountry selects the letter
// code, then every accessor and every conversion routine runs, with
// exactly sized heap buffers.
//
// Promises: no crash and nothing out of bounds; every accessor's text ends
// within its field's width (40 for patterns, 50 for pictures, 10 for the
// boolean words, 4 for the currency sign, 20 and 4 for names); a result of
// -2 leaves built-in set 1 in force; a result of 0 means the set carries
// the code asked for. Under the fixed sequential dictionary the record is
// also found here on its own (the first record, scanning from record 1
// until one is unused or cannot be read whole, whose first 10 data bytes
// are the code): a record that fcdecode refuses, or none, gives -2 and set
// 1; one it accepts gives 0 and exactly its set.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conv/conv.h"
#include "conv/convint.h"
#include "d/d.h"
#include "db/db.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "fuzz_support.h"
#include "schema.h"

namespace {

constexpr char kSchema[] =
    "file format\naccess indexed\n"
    "field code string 10\nfield date string 40\nfield time string 40\n"
    "field money string 50\nfield real string 50\nfield boolean string 10\n"
    "field integer string 50\nfield currency string 4\nfield point char 1\n"
    "field thousands char 1\nfield scale integer\nfield dateorder integer\n"
    "field months string 20[12]\nfield monabbr string 4[12]\n"
    "field days string 20[7]\nfield dayabbr string 4[7]\nfield clock string 20[4]\n"
    "key code\n";

constexpr size_t kRecord = 1 + 796;  // status byte and the layout

const std::string& library_dir() {
  static const std::string dir = [] {
    std::string d = fuzz::scratch_dir();
    setenv("TESRA", d.c_str(), 1);
    unsetenv("COUNTRY");
    tesradir_reset();
    ::mkdir((d + "/country").c_str(), 0700);
    ::mkdir((d + "/country/data").c_str(), 0700);
    return d;
  }();
  return dir;
}

std::vector<uint8_t> dictionary(bool indexed) {
  zdb::Schema s;
  std::string error;
  if (!zdb::parse_schema(kSchema, s, error)) fuzz::finding("the fixed schema does not parse");
  if (!indexed) s.dict.header.access_method = kSequential;
  return zdb::encode_dictionary(s.dict);
}

const std::vector<uint8_t>& sequential_dictionary() {
  static const std::vector<uint8_t> bytes = dictionary(false);
  return bytes;
}
const std::vector<uint8_t>& indexed_dictionary() {
  static const std::vector<uint8_t> bytes = dictionary(true);
  return bytes;
}

// A heap copy of text, exactly its length plus the terminator.
std::unique_ptr<char[]> exact(const char* s) {
  const size_t n = std::strlen(s);
  std::unique_ptr<char[]> p(new char[n + 1]);
  std::memcpy(p.get(), s, n + 1);
  return p;
}

void within(const char* text, size_t width, const char* what) {
  if (text == nullptr || strnlen(text, width) >= width) fuzz::finding(what);
}

void list_within(const char* const* list, int count, size_t width, const char* what) {
  for (int i = 0; i < count; ++i) within(list[i], width, what);
}

// Every accessor: texts end within their widths.
void check_accessors() {
  within(conv::fcdate(), 40, "date pattern passes its width");
  within(conv::fctime(), 40, "time pattern passes its width");
  within(conv::fcmoney(), 50, "money picture passes its width");
  within(conv::fcreal(), 50, "real picture passes its width");
  within(conv::fcbool(), 10, "boolean words pass their width");
  within(conv::fclong(), 50, "integer picture passes its width");
  within(conv::fccurrency(), 4, "currency sign passes its width");
  within(conv::fcrealpic(), 50, "real picture passes its width");
  within(conv::fcmoneypic(), 50, "money picture passes its width");
  within(conv::fclongpic(), 50, "integer picture passes its width");
  (void)conv::fcpoint();
  (void)conv::fcthousands();
  (void)conv::fcscale();
  (void)conv::fcdateorder();
  list_within(conv::fcmonths(), 12, 20, "month name passes its width");
  list_within(conv::fcmonabbr(), 12, 4, "short month name passes its width");
  list_within(conv::fcdays(), 7, 20, "day name passes its width");
  list_within(conv::fcdayabbr(), 7, 4, "short day name passes its width");
  list_within(conv::fcclock(), 4, 20, "clock word passes its width");
}

void check_length(int n, const char* buf, int size) {
  if (n < 0) {
    if (n < -7) fuzz::finding("result code below -7");
    return;
  }
  if (n > size) fuzz::finding("result longer than its buffer");
  if (static_cast<int>(strnlen(buf, static_cast<size_t>(size) + 1)) != n)
    fuzz::finding("result length differs from the text");
}

// Every conversion by the country's formats, writers into buffers of
// exactly size + 1 bytes, readers on heap copies of what the writers made.
void run_conversions() {
  const int32_t date = conv::mdytodt(3, 15, 1990);
  const int32_t time = 13 * 3600 + 30 * 60 + 5 + 1;
  for (int size : {0, 3, 12, 60, 200}) {
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(size) + 1]);
    auto pattern = exact(conv::fcdate());
    check_length(conv::datetoa(date, pattern.get(), buf.get(), size), buf.get(), size);
    pattern = exact(conv::fctime());
    check_length(conv::timetoa(time, pattern.get(), buf.get(), size), buf.get(), size);
    pattern = exact(conv::fclong());
    check_length(conv::longtoa(-1234567, pattern.get(), buf.get(), size), buf.get(), size);
    pattern = exact(conv::fcmoney());
    check_length(conv::moneytoa(-123456789.0, pattern.get(), buf.get(), size, -1), buf.get(), size);
    check_length(conv::moneytoa(0.0, pattern.get(), buf.get(), size, 2), buf.get(), size);
    pattern = exact(conv::fcreal());
    check_length(conv::realtoa(9876543.25, pattern.get(), buf.get(), size, -1), buf.get(), size);
    pattern = exact(conv::fcbool());
    check_length(conv::booltoa(1, pattern.get(), buf.get(), size), buf.get(), size);
    check_length(conv::booltoa(0, pattern.get(), buf.get(), size), buf.get(), size);
  }
  // The one-argument forms, and each text read back by the matching reader.
  const std::string texts[] = {conv::datetoa(date), conv::timetoa(time), conv::longtoa(-1234567),
                               conv::moneytoa(-1234567.5), conv::realtoa(0.125), conv::booltoa(1),
                               conv::booltoa(0)};
  uint8_t out[8];
  for (const std::string& t : texts) {
    auto text = exact(t.c_str());
    auto pattern = exact(conv::fcdate());
    (void)conv::atodate(text.get(), pattern.get(), out, 4);
    pattern = exact(conv::fctime());
    (void)conv::atotime(text.get(), pattern.get(), out, 4);
    pattern = exact(conv::fclong());
    (void)conv::atolong(text.get(), pattern.get(), out, 4);
    (void)conv::atolong(text.get(), pattern.get(), out, 2);
    pattern = exact(conv::fcmoney());
    (void)conv::atomoney(text.get(), pattern.get(), out, 8);
    pattern = exact(conv::fcreal());
    (void)conv::atoreal(text.get(), pattern.get(), out, 8);
    pattern = exact(conv::fcbool());
    (void)conv::atobool(text.get(), pattern.get(), out, 1);
    (void)conv::atodate(text.get());
    (void)conv::atotime(text.get());
    (void)conv::atolong(text.get());
    (void)conv::atomoney(text.get());
    (void)conv::atoreal(text.get());
    (void)conv::atobool(text.get());
  }
}

bool is_set_one() {
  return std::strcmp(conv::fcdate(), "mm/dd/yy") == 0 && std::strcmp(conv::fccurrency(), "$") == 0 &&
         conv::fcscale() == 2 && std::strcmp(conv::fcmonths()[11], "December") == 0;
}

bool same_set(const conv::CountryFormat& f) {
  auto same = [](const char* a, const char* b, size_t n) { return strncmp(a, b, n) == 0; };
  bool ok = same(conv::fcdate(), f.date, 40) && same(conv::fctime(), f.time, 40) &&
            same(conv::fcmoney(), f.money, 50) && same(conv::fcreal(), f.real, 50) &&
            same(conv::fcbool(), f.boolw, 10) && same(conv::fclong(), f.integer, 50) &&
            same(conv::fccurrency(), f.currency, 4) && conv::fcpoint() == f.point &&
            conv::fcthousands() == f.thousands && conv::fcscale() == f.scale &&
            conv::fcdateorder() == f.dateorder;
  for (int i = 0; i < 12 && ok; ++i) ok = same(conv::fcmonths()[i], f.months[i], 20);
  for (int i = 0; i < 12 && ok; ++i) ok = same(conv::fcmonabbr()[i], f.monabbr[i], 4);
  for (int i = 0; i < 7 && ok; ++i) ok = same(conv::fcdays()[i], f.days[i], 20);
  for (int i = 0; i < 7 && ok; ++i) ok = same(conv::fcdayabbr()[i], f.dayabbr[i], 4);
  for (int i = 0; i < 4 && ok; ++i) ok = same(conv::fcclock()[i], f.clock[i], 20);
  return ok;
}

// Under the fixed sequential dictionary: the record the scan for the key
// finds, as the file's bytes hold it, or nullptr.
const uint8_t* scan_for(const std::vector<uint8_t>& data, const uint8_t* key) {
  for (size_t start = 0; start + kRecord <= data.size(); start += kRecord) {
    const uint8_t status = data[start];
    if (status == 0) return nullptr;  // an unused record ends the scan
    if (status == 'd') continue;
    if (std::memcmp(data.data() + start + 1, key, 10) == 0) return status == 'a' ? data.data() + start : nullptr;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = library_dir() + "/country/data/format";
  fuzz::Input in(data, size);
  const int kind = in.byte() & 3;
  char code[3] = {static_cast<char>('A' + in.byte() % 26), 'E', 0};
  std::vector<uint8_t> dict, index;
  if (kind == 0) dict = sequential_dictionary();
  if (kind == 1) dict = indexed_dictionary();
  if (kind >= 2) dict = in.bytes(in.word());
  if (kind >= 1) index = in.bytes(in.word());
  const std::vector<uint8_t> file = in.rest();
  if (!fuzz::write_file(base + ".d", dict.data(), dict.size())) return 0;
  if (!fuzz::write_file(base, file.data(), file.size())) return 0;
  if (kind == 0) {
    ::unlink((base + ".i").c_str());
  } else if (!fuzz::write_file(base + ".i", index.data(), index.size())) {
    return 0;
  }

  conv::fcreset();
  const int r = conv::fcountry(code);
  if (r != 0 && r != -2) fuzz::finding("fcountry gives neither 0 nor -2");
  if (derror() != 0) fuzz::finding("a failure was left pending");
  if (r == -2 && !is_set_one()) fuzz::finding("-2 without built-in set 1");
  if (r == 0 && std::strncmp(conv::detail::country_unselected().code, code, 10) != 0)
    fuzz::finding("the set chosen does not carry the code asked for");
  if (kind == 0) {
    uint8_t key[10] = {};
    std::memcpy(key, code, 2);
    const uint8_t* rec = scan_for(file, key);
    conv::CountryFormat f;
    const bool accepted = rec != nullptr && conv::fcdecode(rec + 1, 796, &f) == 0;
    if (!accepted && r != -2) fuzz::finding("a refused or missing record gives a set");
    if (accepted && (r != 0 || !same_set(f))) fuzz::finding("an accepted record does not give its set");
  }
  check_accessors();
  run_conversions();
  check_accessors();
  return 0;
}
