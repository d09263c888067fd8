// file_still_named_test: an open data file whose data or index file has had
// another file renamed over it is told apart from one left as it was.
#include "setup/file_still_named.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "d/d.h"
#include "support/zar_run.h"

namespace {

namespace fs = std::filesystem;

TEST(FileStillNamed, ARenameOverTheDataOrIndexFileIsSeen) {
  char pattern[] = "/tmp/still-named-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string schema = "access indexed\nfield id long\nfield name char 8\nkey id\n";
  ASSERT_EQ(make_data_file_in(dir, "cust", schema, "id,name\n1,a\n2,b\n"), "");
  const std::string cust = dir + "/cust";
  for (const char* part : {"", ".i"}) {
    SCOPED_TRACE(std::string("cust") + part);
    FileControlBlock* f = dopen(cust.c_str(), "u");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(file_still_named(f));
    fs::copy_file(cust + part, dir + "/new", fs::copy_options::overwrite_existing);
    fs::rename(dir + "/new", cust + part);
    EXPECT_FALSE(file_still_named(f));
    dclose(f);
    FileControlBlock* again = dopen(cust.c_str(), "u");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(file_still_named(again));
    dclose(again);
  }
  fs::remove_all(dir);
}

}  // namespace
