// bench_lookup: random lookups of customers, by the primary key (custno)
// and by the secondary index (city, custno), the way a user's program does
// them: through our library's finds (dfindk; dseti and dfindm), or through
// the SQLite C API with prepared statements (the index named with INDEXED
// BY, so that SQLite too goes through it rather than through the key),
// all in one read transaction, so that SQLite takes its lock and checks
// the file once rather than at every statement. Our side likewise locks
// the file once (dlockf), which keeps every writer out for the run as
// SQLite's shared lock does.
// Each lookup's record goes to the standard output as "custno,name,city",
// so that the two can be compared.
//
//   bench_lookup keys CSV COUNT OUT          COUNT seeded random customers of
//                                            make_sample's CSV, as "custno,city"
//   bench_lookup libz key|index FILE KEYS    the lookups in our data file
//   bench_lookup sqlite key|index DB KEYS    the lookups in SQLite's database
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "seeded_random.h"

namespace {

constexpr size_t kCityLength = 12;  // the customers' city field

struct Key {
  int32_t custno = 0;
  std::string city;
};

int fail(const std::string& what) {
  std::fprintf(stderr, "bench_lookup: %s\n", what.c_str());
  return 1;
}

// The customers of the CSV (number, name, city, ...; a heading line) as
// number and a city code, then count of them drawn at random.
int make_keys(const char* csv, long count, const char* out_path) {
  FILE* in = std::fopen(csv, "r");
  if (!in) return fail(std::string("can't read ") + csv);
  std::vector<int32_t> numbers;
  std::vector<uint16_t> city_of;
  std::vector<std::string> cities;
  std::map<std::string, uint16_t> code;
  char line[512];
  bool heading = true;
  while (std::fgets(line, sizeof line, in)) {
    if (heading) {
      heading = false;
      continue;
    }
    char* name = std::strchr(line, ',');
    char* city = name ? std::strchr(name + 1, ',') : nullptr;
    char* end = city ? std::strchr(city + 1, ',') : nullptr;
    if (!end) return fail(std::string("a line of ") + csv + " has fewer than four fields");
    auto [it, added] = code.emplace(std::string(city + 1, end), uint16_t(cities.size()));
    if (added) cities.push_back(it->first);
    numbers.push_back(int32_t(std::atol(line)));
    city_of.push_back(it->second);
  }
  std::fclose(in);
  if (numbers.empty()) return fail(std::string("no customers in ") + csv);
  FILE* out = std::fopen(out_path, "w");
  if (!out) return fail(std::string("can't write ") + out_path);
  suite::Random r{20261226};
  for (long i = 0; i < count; ++i) {
    const size_t k = size_t(r.below(numbers.size()));
    std::fprintf(out, "%d,%s\n", numbers[k], cities[city_of[k]].c_str());
  }
  return std::fclose(out) == 0 ? 0 : fail(std::string("can't write ") + out_path);
}

// The keys of a file made by make_keys, read one at a time as they are
// looked up, so that neither side holds the list (at 10^7 keys that would
// be most of its memory).
struct KeyReader {
  FILE* in = nullptr;
  char line[128];
  long count = 0;
  bool next(Key* k) {
    while (std::fgets(line, sizeof line, in)) {
      char* comma = std::strchr(line, ',');
      if (!comma) continue;
      k->custno = int32_t(std::atol(line));
      k->city.assign(comma + 1, std::strcspn(comma + 1, "\n"));
      ++count;
      return true;
    }
    return false;
  }
};

// A char field's length without its trailing blanks.
size_t trimmed(const uint8_t* field, size_t length) {
  size_t n = length;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return n;
}

// The found customers as "custno,name,city" lines on the standard output,
// made by the same code for both sides (one copy of each text into a
// buffer, written a large piece at a time), so that the two differ in
// their finds alone.
class RowWriter {
 public:
  void put(int32_t custno, const char* name, size_t name_length, const char* city, size_t city_length) {
    if (kSize - used_ < 16 + name_length + city_length && !flush()) return;
    if (kSize - used_ < 16 + name_length + city_length) {  // a row larger than the buffer
      std::fprintf(stdout, "%d,%.*s,%.*s\n", custno, int(name_length), name, int(city_length), city);
      return;
    }
    char digits[12];
    int64_t v = custno;
    const bool negative = v < 0;
    if (negative) v = -v;
    size_t d = 0;
    do {
      digits[d++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    char* p = buffer_ + used_;
    if (negative) *p++ = '-';
    while (d > 0) *p++ = digits[--d];
    *p++ = ',';
    std::memcpy(p, name, name_length);
    p += name_length;
    *p++ = ',';
    std::memcpy(p, city, city_length);
    p += city_length;
    *p++ = '\n';
    used_ = size_t(p - buffer_);
  }
  // What the buffer holds, to the standard output; false when it failed.
  bool flush() {
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) failed_ = true;
    used_ = 0;
    return !failed_;
  }

 private:
  static constexpr size_t kSize = size_t(1) << 16;
  char buffer_[kSize];
  size_t used_ = 0;
  bool failed_ = false;  // a write failed: rows were lost
};

int with_libz(bool by_index, const char* path, KeyReader& keys, RowWriter& rows) {
  FileControlBlock* f = dopen(path, "r");
  if (!f || dlockf(f) != 1) return fail(std::string(path) + ": " + derrmsg());
  const char* const names[] = {"custno", "name", "city", nullptr};
  const int32_t size = dblist(names, f);
  if (size < 0 || (by_index && dseti(1, f) < 0)) return fail(std::string(path) + ": " + derrmsg());
  const FieldMap& custno = (*f->field_list)[0];
  const FieldMap& name = (*f->field_list)[1];
  const FieldMap& city = (*f->field_list)[2];
  if (city.length != kCityLength) return fail(std::string(path) + ": city is not a field of 12 characters");
  std::vector<uint8_t> buffer(size_t(size), 0);
  uint8_t* b = buffer.data();
  for (Key k; keys.next(&k);) {
    std::memcpy(b + custno.buffer_offset, &k.custno, 4);
    if (by_index) strbcpy(reinterpret_cast<char*>(b + city.buffer_offset), k.city.c_str(), kCityLength);
    if ((by_index ? dfindm(b, f) : dfindk(b, f)) < 0)
      return fail(std::string(path) + ": customer " + std::to_string(k.custno) + ": " + derrmsg());
    int32_t found;
    std::memcpy(&found, b + custno.buffer_offset, 4);
    const uint8_t* n = b + name.buffer_offset;
    const uint8_t* c = b + city.buffer_offset;
    rows.put(found, reinterpret_cast<const char*>(n), trimmed(n, name.length), reinterpret_cast<const char*>(c),
             trimmed(c, city.length));
  }
  return dclose(f) == 1 ? 0 : fail(std::string(path) + ": " + derrmsg());
}

int with_sqlite(bool by_index, const char* path, KeyReader& keys, RowWriter& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return fail(std::string(path) + ": " + sqlite3_errmsg(db));
  const char* sql = by_index
                        ? "SELECT custno, name, city FROM customers INDEXED BY customers_city WHERE city = ?2 AND custno = ?1"
                        : "SELECT custno, name, city FROM customers WHERE custno = ?1";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
    return fail(std::string(path) + ": " + sqlite3_errmsg(db));
  for (Key k; keys.next(&k);) {
    sqlite3_bind_int(s, 1, k.custno);
    if (by_index) sqlite3_bind_text(s, 2, k.city.data(), int(k.city.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) return fail(std::string(path) + ": customer " + std::to_string(k.custno) + " not found");
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const size_t name_length = size_t(sqlite3_column_bytes(s, 1));
    const char* city = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    const size_t city_length = size_t(sqlite3_column_bytes(s, 2));
    rows.put(sqlite3_column_int(s, 0), name ? name : "", name ? name_length : 0, city ? city : "", city ? city_length : 0);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  (void)sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return sqlite3_close(db) == SQLITE_OK ? 0 : fail(std::string(path) + ": not closed");
}

int usage(FILE* to, int status) {
  std::fputs(
      "usage: bench_lookup keys CSV COUNT OUT\n"
      "       bench_lookup libz|sqlite key|index FILE KEYS\n",
      to);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return usage(stdout, 0);
  if (argc != 5) return usage(stderr, 2);
  const std::string what = argv[1], how = argv[2];
  if (what == "keys") {
    const long count = std::atol(argv[3]);
    if (count <= 0) return usage(stderr, 2);
    return make_keys(argv[2], count, argv[4]);
  }
  if ((what != "libz" && what != "sqlite") || (how != "key" && how != "index")) return usage(stderr, 2);
  KeyReader keys;
  keys.in = std::fopen(argv[4], "r");
  if (!keys.in) return fail(std::string("can't read ") + argv[4]);
  static RowWriter rows;
  const int status =
      what == "libz" ? with_libz(how == "index", argv[3], keys, rows) : with_sqlite(how == "index", argv[3], keys, rows);
  std::fclose(keys.in);
  if (status == 0 && keys.count == 0) return fail(std::string("no keys in ") + argv[4]);
  if (!rows.flush() || std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("can't write the standard output");
  return status;
}
