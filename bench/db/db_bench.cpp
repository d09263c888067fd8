// db_bench: our indexed record files against SQLite 3 on the same work:
// n records of 64 bytes (a 4-byte integer primary key, a 20-byte text with
// a secondary index, filler), loaded in random key order (SQLite: one
// transaction, the same two indexes); n random lookups by primary key and
// by the secondary index; a full scan in primary key order. Each runs for
// n = 10^4, 10^5 and 10^6; both engines work on files in $TMPDIR (or /tmp).
//
// Run: build/bench/db/db_bench  (add --benchmark_filter=... to choose)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "d/d.h"
#include "d/drec.h"
#include "dt/dt.h"
#include "dx/dxcache.h"
#include "err/derror.h"
#include "sys/sysfile.h"

namespace {

// An unset or empty TMPDIR falls back to /tmp.
std::string tmp() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// The key of record i: ids are a permutation, names derive from the id.
void name_of(int32_t id, char* out) {  // 20 bytes, blank-padded
  char b[32];
  // The product wraps modulo 2^32 and the multiplier is odd, so distinct ids give distinct names,
  // in an order unlike that of the ids: id 1 gives name2654435761, id 2 gives name1013904226.
  std::snprintf(b, sizeof b, "name%010u", static_cast<unsigned>(id) * 2654435761u);
  // The 14 characters are followed by 6 blanks and no terminating NUL, so callers must pass the
  // length 20 along.
  std::memset(out, ' ', 20);
  std::memcpy(out, b, std::min<size_t>(std::strlen(b), 20));
}

// Ids 1 to n, each once. The same n and seed give the same order, which lets both engines load and
// probe in identical sequences.
std::vector<int32_t> shuffled(int n, uint32_t seed) {
  std::vector<int32_t> ids(static_cast<size_t>(n));
  std::iota(ids.begin(), ids.end(), 1);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
  return ids;
}

// ---- our files ------------------------------------------------------------

void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// Prefixes the bytes with their length as a 16-bit word, low byte first: the 20-byte header is
// preceded by 20, 0. n must therefore stay below 65536.
void put_record(std::vector<uint8_t>& out, const uint8_t* b, size_t n) {
  uint8_t w[2];
  put16(w, static_cast<uint16_t>(n));
  out.insert(out.end(), w, w + 2);
  out.insert(out.end(), b, b + n);
}

// Dictionary bytes: indexed, record length 64, fields id (long), name
// (char 20), fill (char 39); primary key id, index 1 name.
std::vector<uint8_t> dictionary() {
  std::vector<uint8_t> d;
  uint8_t w[2];
  // This leading word goes in bare, without the length prefix that the records after it get.
  put16(w, 2);
  d.insert(d.end(), w, w + 2);
  uint8_t h[20] = {};
  // 64 is the data offset of 1 plus the 63 bytes of fields (4 + 20 + 39). The record buffers in
  // the benchmarks hold just those 63 bytes.
  put16(h + 4, 64);   // record length
  put16(h + 6, 1);    // data offset
  put16(h + 8, 5);    // indexed
  put16(h + 14, 1);   // highest index
  put16(h + 16, 3);   // fields
  put_record(d, h, sizeof h);
  // The last number is the field's offset in the caller's buffer: id at 0, name at 4, fill at 24.
  // The loader and the lookups use these offsets as literals, so a change here must be made there
  // too.
  struct F { const char* n; uint16_t type, len, off; } fs[] = {{"id", 9, 4, 0}, {"name", 1, 20, 4}, {"fill", 1, 39, 24}};
  uint16_t num = 0;
  for (const F& f : fs) {
    uint8_t r[32] = {};
    // The name has the first 16 bytes to itself, zero-padded, since the numbers start at offset
    // 16.
    std::memcpy(r, f.n, std::strlen(f.n));
    put16(r + 16, ++num);
    put16(r + 18, f.type);
    put16(r + 20, f.len);
    put16(r + 22, f.off);
    put16(r + 24, 1);
    put16(r + 26, f.type == 1 ? 1 : f.len);
    put_record(d, r, sizeof r);
  }
  // One record per index, in index order, naming its field by the number given above: index 0
  // takes field 1 (id), index 1 takes field 2 (name).
  for (int k : {1, 2}) {
    uint8_t r[16] = {};
    put16(r, static_cast<uint16_t>(k));
    put_record(d, r, sizeof r);
  }
  return d;
}

std::string our_path(int n) { return tmp() + "/db_bench_z" + std::to_string(n); }

// Writes the dictionary over any earlier one, opens the file with "w" and closes it, then returns
// a second handle opened with "u". The caller owns that handle.
FileControlBlock* our_make(int n) {
  std::string p = our_path(n);
  auto dict = dictionary();
  int fd = sys::file_open((p + ".d").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  sys::file_write_at(fd, dict.data(), dict.size(), 0);
  sys::file_close(fd);
  FileControlBlock* f = dopen(p.c_str(), "w");
  if (f != nullptr) dclose(f);
  return dopen(p.c_str(), "u");
}

void our_load(FileControlBlock* f, const std::vector<int32_t>& ids) {
  uint8_t b[63] = {};
  // The filler is the same in every record, so it is set once; the loop rewrites only the id and
  // the name.
  std::memset(b + 24, 'f', 39);
  for (int32_t id : ids) {
    std::memcpy(b, &id, 4);
    name_of(id, reinterpret_cast<char*>(b + 4));
    // A failed insert ends the whole process, as timings over a partly loaded file would mean
    // nothing.
    if (dinsert(b, f) < 0) {
      std::fprintf(stderr, "dinsert: %s\n", derrmsg());
      std::abort();
    }
  }
}

// A loaded file per n, kept for the lookup and scan benchmarks.
FileControlBlock* our_loaded(int n) {
  // Handles stay open for the rest of the run, so the lookups and the scan for one n share a file
  // and also its selected index.
  static std::map<int, FileControlBlock*> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  FileControlBlock* f = our_make(n);
  our_load(f, shuffled(n, 7));
  files[n] = f;
  return f;
}

void BM_OurLoad(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  auto ids = shuffled(n, 7);
  for (auto _ : st) {
    // Creating the empty file is not timed. Closing it is, so work left until dclose counts as
    // part of the load.
    st.PauseTiming();
    FileControlBlock* f = our_make(n);
    st.ResumeTiming();
    our_load(f, ids);
    dclose(f);
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_OurLookupKey(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  FileControlBlock* f = our_loaded(n);
  // A seed other than the load's 7 keeps the probes from following insertion order. Each id was
  // loaded, so a miss is an error and aborts.
  auto probe = shuffled(n, 11);
  uint8_t b[63];
  for (auto _ : st) {
    for (int32_t id : probe) {
      std::memcpy(b, &id, 4);
      if (dfindk(b, f) < 0) std::abort();
    }
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_OurLookupName(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  FileControlBlock* f = our_loaded(n);
  auto probe = shuffled(n, 13);
  uint8_t b[63];
  // The index chosen here stays set on the shared handle after this benchmark returns.
  if (dseti(1, f) < 0) std::abort();
  for (auto _ : st) {
    for (int32_t id : probe) {
      name_of(id, reinterpret_cast<char*>(b + 4));
      if (dfindm(b, f) < 0) std::abort();
    }
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_OurScan(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  FileControlBlock* f = our_loaded(n);
  uint8_t b[63];
  // Selects the primary key again, because the name lookups may have left index 1 selected on this
  // handle.
  if (dseti(0, f) < 0) std::abort();
  for (auto _ : st) {
    long sum = 0, count = 0;
    // The end of the file and a failure both stop this loop; the count check below tells them
    // apart.
    for (int32_t r = dfindfi(b, f); r > 0; r = dfindni(b, f)) {
      int32_t id;
      std::memcpy(&id, b, 4);
      // For n = 10^6 the ids add up to 500000500000, which does not fit in 32 bits.
      sum += id;
      ++count;
    }
    if (count != n) std::abort();
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * n);
}

// ---- SQLite ------------------------------------------------------------------

std::string lite_path(int n) { return tmp() + "/db_bench_s" + std::to_string(n) + ".sqlite"; }

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err);
    std::abort();
  }
}

sqlite3* lite_make(int n) {
  std::string p = lite_path(n);
  ::unlink(p.c_str());
  ::unlink((p + "-journal").c_str());
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  // An INTEGER PRIMARY KEY is SQLite's rowid itself, so the table's own tree serves as the first
  // index and only the name needs a separate one.
  exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL, fill TEXT NOT NULL)");
  // Made before the rows arrive, so its upkeep is part of the timed load, as with our files.
  exec(db, "CREATE INDEX t_name ON t(name)");
  return db;
}

void lite_load(sqlite3* db, const std::vector<int32_t>& ids) {
  // Without this, SQLite would commit each insert by itself.
  exec(db, "BEGIN");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?)", -1, &s, nullptr);
  char name[20];
  char fill[39];
  std::memset(fill, 'f', sizeof fill);
  for (int32_t id : ids) {
    name_of(id, name);
    sqlite3_bind_int(s, 1, id);
    // SQLITE_STATIC makes SQLite use the buffer in place, so name must not change until the step
    // is done. The next name_of comes after the reset.
    sqlite3_bind_text(s, 2, name, 20, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, fill, 39, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) std::abort();
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  exec(db, "COMMIT");
}

sqlite3* lite_loaded(int n) {
  static std::map<int, sqlite3*> dbs;
  auto it = dbs.find(n);
  if (it != dbs.end()) return it->second;
  sqlite3* db = lite_make(n);
  // Seed 7 again, so both engines hold the same rows inserted in the same order.
  lite_load(db, shuffled(n, 7));
  dbs[n] = db;
  return db;
}

void BM_SqliteLoad(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  auto ids = shuffled(n, 7);
  for (auto _ : st) {
    st.PauseTiming();
    sqlite3* db = lite_make(n);
    st.ResumeTiming();
    lite_load(db, ids);
    // Closing is timed here as well, to match BM_OurLoad.
    sqlite3_close(db);
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_SqliteLookupKey(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  sqlite3* db = lite_loaded(n);
  auto probe = shuffled(n, 11);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, fill FROM t WHERE id = ?", -1, &s, nullptr);
  char row[63];
  for (auto _ : st) {
    for (int32_t id : probe) {
      sqlite3_bind_int(s, 1, id);
      if (sqlite3_step(s) != SQLITE_ROW) std::abort();
      // Column pointers are valid only until the statement is stepped or reset, so the texts are
      // copied out first, to the offsets they have in our records.
      std::memcpy(row + 4, sqlite3_column_text(s, 1), 20);
      std::memcpy(row + 24, sqlite3_column_text(s, 2), 39);
      sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(row);
  }
  sqlite3_finalize(s);
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_SqliteLookupName(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  sqlite3* db = lite_loaded(n);
  auto probe = shuffled(n, 13);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, fill FROM t WHERE name = ?", -1, &s, nullptr);
  char name[20];
  char row[63];
  for (auto _ : st) {
    for (int32_t id : probe) {
      name_of(id, name);
      // The blanks are part of the stored text, so all 20 bytes are needed for a match.
      sqlite3_bind_text(s, 1, name, 20, SQLITE_STATIC);
      if (sqlite3_step(s) != SQLITE_ROW) std::abort();
      int32_t got = sqlite3_column_int(s, 0);
      std::memcpy(row, &got, 4);
      std::memcpy(row + 24, sqlite3_column_text(s, 2), 39);
      sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(row);
  }
  sqlite3_finalize(s);
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_SqliteScan(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  sqlite3* db = lite_loaded(n);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, fill FROM t ORDER BY id", -1, &s, nullptr);
  char row[63];
  for (auto _ : st) {
    long sum = 0, count = 0;
    // Any result but a row ends the loop, an error included; the count check catches a scan cut
    // short.
    while (sqlite3_step(s) == SQLITE_ROW) {
      sum += sqlite3_column_int(s, 0);
      std::memcpy(row + 4, sqlite3_column_text(s, 1), 20);
      std::memcpy(row + 24, sqlite3_column_text(s, 2), 39);
      ++count;
    }
    // Rewinds the statement so that a further iteration would scan from the first row.
    sqlite3_reset(s);
    if (count != n) std::abort();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(row);
  }
  sqlite3_finalize(s);
  st.SetItemsProcessed(st.iterations() * n);
}

void sizes(benchmark::internal::Benchmark* b) {
  // One iteration already covers n records or lookups, so a single one is asked for.
  for (int n : {10000, 100000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

// The loads come first because they rebuild the very paths that the lookups and scans then keep
// open.
BENCHMARK(BM_OurLoad)->Apply(sizes);
BENCHMARK(BM_SqliteLoad)->Apply(sizes);
BENCHMARK(BM_OurLookupKey)->Apply(sizes);
BENCHMARK(BM_SqliteLookupKey)->Apply(sizes);
BENCHMARK(BM_OurLookupName)->Apply(sizes);
BENCHMARK(BM_SqliteLookupName)->Apply(sizes);
BENCHMARK(BM_OurScan)->Apply(sizes);
BENCHMARK(BM_SqliteScan)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
