// zdb_dir_test: a test fixture that runs the built zdb in a directory of its
// own, keeping what it wrote on each output, and reads and writes files
// there.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "recfixture.h"

namespace rectest {

class ZdbDirTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_dir(); }
  void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs zdb ARGS in the directory with input on its standard input; its
  // exit status, or -1 when a signal ended it. out_ and err_ get what it
  // wrote; the files that carried them are removed again.
  int zdb(const std::string& args, const std::string& input = "") {
    const char* bin = std::getenv("ZAR_BIN_DIR");
    std::string exe = std::string(bin != nullptr ? bin : ".") + "/tools/zdb/zdb";
    write(".stdin", input);
    std::string cmd = "cd '" + dir_ + "' && COUNTRY=01 '" + exe + "' " + args + " <.stdin >.out 2>.err";
    int status = std::system(cmd.c_str());
    out_ = read(".out");
    err_ = read(".err");
    for (const char* n : {".stdin", ".out", ".err"}) std::filesystem::remove(dir_ + "/" + n);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }

  std::string dir_, out_, err_;
};

}  // namespace rectest
