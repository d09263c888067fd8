// dbfixture: a fresh library directory for each test. TESRA points into a
// temporary directory whose dbase/ folder holds the data base directory and
// the logical file directory, made from the example schemas through the
// library's own record routines; the test runs with that directory as its
// working directory, DBASE unset, and the directory routines' kept state
// forgotten, the transaction log's too.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "d/dtables.h"
#include "db/db.h"
#include "err/derror.h"
#include "schema.h"
#include "sys/sysfile.h"
#include "tl/tl.h"

namespace dbtest {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The schema text of an example directory file ("dbase" or "lfile").
inline std::string example_schema(const std::string& which) {
  return read_text(std::string(ZAR_DIRECTORY_SCHEMAS) + "/" + which + ".schema");
}

// Makes an empty data file at path with the dictionary of schema_text (and
// an empty index file when it has indexes).
inline void create_file(const std::string& path, const std::string& schema_text) {
  zdb::Schema s;
  std::string error;
  ASSERT_TRUE(zdb::parse_schema(schema_text, s, error)) << error;
  write_bytes(path + ".d", zdb::encode_dictionary(s.dict));
  write_bytes(path, {});
  if (s.dict.header.access_method == kIndexed || s.dict.header.highest_index > 0)
    write_bytes(path + ".i", std::vector<uint8_t>(kEmptyIndexBytes, 0));
}

// Puts text into a stored field of width bytes (cut at width; zero-filled).
inline void put(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

inline DataBaseEntry database(const std::string& name, const std::string& directory, const std::string& log = "") {
  DataBaseEntry e{};
  put(e.name, sizeof e.name, name);
  put(e.directory, sizeof e.directory, directory);
  put(e.log_path, sizeof e.log_path, log);
  return e;
}

inline LogicalFileEntry logical(const std::string& db, const std::string& name, const std::string& path,
                                uint8_t log_flag = 0) {
  LogicalFileEntry e{};
  put(e.database_name, sizeof e.database_name, db);
  put(e.logical_name, sizeof e.logical_name, name);
  put(e.path, sizeof e.path, path);
  e.log_flag = log_flag;
  return e;
}

// A small data file that logical names can point at.
inline const char* kPartsSchema = "field code char 4\nfield qty integer\nkey code\n";

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zdb_dir_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories(tesra() + "/dbase");
    setenv("TESRA", tesra().c_str(), 1);
    unsetenv("DBASE");
    tesradir_reset();
    dbreset();
    tlreset();
    sys::file_fault_reset();
    create_file(dbase_path(), example_schema("dbase"));
    create_file(lfile_path(), example_schema("lfile"));
    derror();
  }
  void TearDown() override {
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    std::filesystem::current_path(old_cwd_);
    unsetenv("DBASE");
    unsetenv("TESRA");
    tesradir_reset();
    dbreset();
    tlreset();
    derror();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string tesra() const { return dir_ + "/tesra"; }
  std::string dbase_path() const { return tesra() + "/dbase/dbase"; }
  std::string lfile_path() const { return tesra() + "/dbase/lfile"; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Adds one record, its data part given whole, to the directory file at
  // file.
  template <class Entry>
  void add(const std::string& file, const Entry& entry) {
    FileControlBlock* f = dopen(file.c_str(), "u");
    ASSERT_NE(f, nullptr) << derrmsg();
    Entry copy = entry;
    ASSERT_GT(dinsert(reinterpret_cast<uint8_t*>(&copy), f), 0) << derrmsg();
    ASSERT_EQ(dclose(f), 1);
  }
  void add_database(const DataBaseEntry& e) { add(dbase_path(), e); }
  void add_logical(const LogicalFileEntry& e) { add(lfile_path(), e); }

  // Data base stock in <dir>/stock with logical files parts (relative) and
  // orders (relative, in a sub-folder), and data base sales with a log and
  // logical files orders (logged) and rates (absolute path).
  void add_sample() {
    std::filesystem::create_directories(path("stock/orders"));
    std::filesystem::create_directories(path("sales"));
    std::filesystem::create_directories(path("shared"));
    add_database(database("stock", path("stock")));
    add_database(database("sales", path("sales"), path("sales/journal")));
    add_logical(logical("stock", "parts", "parts"));
    add_logical(logical("stock", "orders", "orders/current"));
    add_logical(logical("sales", "orders", "orders", 1));
    add_logical(logical("sales", "rates", path("shared/rates")));
    create_file(path("stock/parts"), kPartsSchema);
    create_file(path("stock/orders/current"), kPartsSchema);
    create_file(path("sales/orders"), kPartsSchema);
    create_file(path("shared/rates"), kPartsSchema);
    write_bytes(path("sales/journal"), {});
    derror();
  }

  static int open_count() {
    int n = 0;
    for (FileControlBlock* f = open_files(); f != nullptr; f = f->next) ++n;
    return n;
  }

  std::string dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace dbtest
