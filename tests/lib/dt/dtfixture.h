// dtfixture: a temporary directory in which tests make dictionaries and data
// files from schema text (through zdb's schema reader and encoder), raw
// byte helpers to damage them at known offsets, and a variant of the
// directory that closes every data file a test left open.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "schema.h"
#include "sys/sysfile.h"

namespace dttest {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zdt_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    sys::file_fault_reset();
  }
  void TearDown() override {
    sys::file_fault_reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static Dictionary parse(const std::string& schema_text) {
    zdb::Schema s;
    std::string error;
    EXPECT_TRUE(zdb::parse_schema(schema_text, s, error)) << error;
    return s.dict;
  }

  static std::vector<uint8_t> dictionary_bytes(const std::string& schema_text) {
    return zdb::encode_dictionary(parse(schema_text));
  }

  static void write_bytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
  }

  static std::vector<uint8_t> read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Makes data file name (empty) with its dictionary, and an empty index
  // file when the schema gives it indexes. Returns the data file's path.
  std::string make_file(const std::string& name, const std::string& schema_text) {
    std::string p = path(name);
    Dictionary d = parse(schema_text);
    write_bytes(p + ".d", zdb::encode_dictionary(d));
    write_bytes(p, {});
    if (d.header.access_method == kIndexed || d.header.highest_index > 0)
      write_bytes(p + ".i", std::vector<uint8_t>(kEmptyIndexBytes, 0));
    return p;
  }

  // Operating-system handles this process holds open.
  static long handles_open() {
    long n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }

  std::string dir_;
};

// A TempDir for tests that open data files: whatever a test leaves open is
// closed before the directory goes.
class OpenFilesDir : public TempDir {
 protected:
  void TearDown() override {
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    TempDir::TearDown();
  }
};

inline void put16(std::vector<uint8_t>& b, size_t at, int v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

}  // namespace dttest
