// fuzz_regress_test: replays the inputs that once made a fuzz target fail
// (fuzz/regress/<target>) through that target's entry point, in the normal
// and the sanitizer builds. The target itself holds the oracle: a broken
// promise aborts, a sanitizer report fails the run, and each input must
// finish within a few seconds (the loops it once caused are gone).
#include <dirent.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> inputs() {
  std::vector<std::string> out;
  if (DIR* d = opendir(ZAR_REGRESS_DIR)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(std::string(ZAR_REGRESS_DIR) + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

TEST(FuzzRegress, EveryKeptInputRunsCleanly) {
  std::vector<std::string> files = inputs();
  ASSERT_FALSE(files.empty()) << "no inputs in " << ZAR_REGRESS_DIR;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << f;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0) << f;
  }
}

}  // namespace
