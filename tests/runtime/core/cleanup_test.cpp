// clean_up: temporary files of data-file entries are deleted and lock marks
// cleared; the pseudo-files whose names begin with "_" are left alone.
#include "cleanup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "runtime.h"

namespace {

std::string make_file(const char* stem) {
  std::string path = std::string(testing::TempDir()) + stem + std::to_string(getpid());
  std::ofstream(path) << "x";
  return path;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(CleanUp, DeletesTemporaryFilesOfDataFilesOnly) {
  Runtime rt;
  rt.image.file_count = 3;
  rt.image.files.reset(static_cast<FileSymbol*>(std::calloc(3, sizeof(FileSymbol))));
  const char* names[] = {"_parmf", "cust", "orders"};
  std::string temps[] = {make_file("zar_cleanup_a"), make_file("zar_cleanup_b"), ""};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(rt.image.files[i].name, names[i]);
    std::snprintf(rt.image.files[i].temp_name, kTempNameBytes, "%s", temps[i].c_str());
  }
  rt.image.files[1].flags = kFileLocked | kFileUpdate;
  clean_up(rt);
  EXPECT_TRUE(exists(temps[0]));   // pseudo-file: skipped
  EXPECT_FALSE(exists(temps[1]));
  EXPECT_EQ(rt.image.files[1].flags, kFileUpdate);  // lock mark cleared
  clean_up(rt);                    // a second run finds nothing to delete and goes on
  EXPECT_FALSE(exists(temps[1]));
  std::remove(temps[0].c_str());
}

}  // namespace
