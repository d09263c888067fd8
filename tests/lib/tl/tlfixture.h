// tlfixture: a temporary directory with a data file whose changes go to a
// transaction log there, the log's bytes, and hand-built expected records
// (written out byte by byte, independent of the writer's layout code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"
#include "tl/tl.h"

namespace tltest {

using Bytes = std::vector<uint8_t>;

// The time every header carries in these tests, and its bytes.
inline constexpr uint32_t kTime = 0x12345678;

// Fields: code char 6 (the key), qty integer (a second index), note char 10.
inline constexpr const char* kIndexedSchema =
    "access indexed\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n";
inline constexpr const char* kSequentialSchema =
    "access sequential\nreuse\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n";
inline constexpr size_t kDataBytes = 18;

inline Bytes record(const char* code, int qty, const char* note) {
  Bytes b(kDataBytes, ' ');
  for (size_t i = 0; i < 6 && code[i]; ++i) b[i] = static_cast<uint8_t>(code[i]);
  b[6] = static_cast<uint8_t>(qty);
  b[7] = static_cast<uint8_t>(qty >> 8);
  for (size_t i = 0; i < 10 && note[i]; ++i) b[8 + i] = static_cast<uint8_t>(note[i]);
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

inline Bytes item(const Bytes& body) {
  return cat({{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)}, body});
}

inline const Bytes kMagic = {0xC8, 0x08, 0x2C, 0x01};

inline Bytes header(uint8_t type) { return item(cat({{type, 0}, le32(kTime), {0, 0}})); }

inline Bytes run_start() { return cat({header(14), item(Bytes(24, 0)), item({})}); }

inline Bytes image(uint8_t type, uint8_t op, uint32_t id, int32_t rec, const Bytes& data) {
  return cat({header(type), item(cat({{op, 0}, le32(id), le32(static_cast<uint32_t>(rec))})), item(data)});
}

inline Bytes closed(uint32_t id) { return cat({header(8), item(cat({{2, 0}, le32(id), le32(0)})), item({})}); }

inline Bytes opened(const std::string& base, const std::string& logical, uint32_t id) {
  Bytes block(72, 0);
  for (size_t i = 0; i < base.size() && i < 32; ++i) block[i] = static_cast<uint8_t>(base[i]);
  for (size_t i = 0; i < logical.size() && i < 32; ++i) block[32 + i] = static_cast<uint8_t>(logical[i]);
  Bytes idb = le32(id);
  std::copy(idb.begin(), idb.end(), block.begin() + 68);
  return cat({header(7), item(block), item({})});
}

class LogDir : public dttest::OpenFilesDir {
 protected:
  void SetUp() override {
    dttest::OpenFilesDir::SetUp();
    tlreset();
    tlfixtime(kTime);
    (void)derror();
  }
  void TearDown() override {
    dttest::OpenFilesDir::TearDown();
    tlreset();
  }

  std::string log_path() const { return path("changes.log"); }
  Bytes log_bytes() const { return read_bytes(log_path()); }

  // Makes the data file and an empty log, opens the log and the file (mode
  // u unless given), and sets the file's log flag.
  FileControlBlock* open_logged(const char* schema = kIndexedSchema, const char* mode = "u") {
    std::string p = make_file("stock", schema);
    if (!std::filesystem::exists(log_path())) write_bytes(log_path(), {});
    EXPECT_EQ(tlopen(log_path().c_str()), 1) << derrmsg();
    FileControlBlock* f = dopen(p.c_str(), mode);
    EXPECT_NE(f, nullptr) << derrmsg();
    if (f != nullptr) f->log_flag = 1;
    return f;
  }
};

}  // namespace tltest
