// tesradir: paths in the library directory, where the data base
// directories, the runtime's configuration file and the country data live.
// The directory is TESRA when it is set and not empty, otherwise
// "/tesra/lib"; it is read on the first call and kept for the run.
#include "db/db.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kDefaultDirectory = "/tesra/lib";

bool g_have_directory = false;
std::string g_directory;
std::string g_result;  // what the last call returned

}  // namespace

const char* tesradir(const char* name) {
  if (!g_have_directory) {
    const char* env = std::getenv("TESRA");
    g_directory = (env != nullptr && env[0] != '\0') ? env : kDefaultDirectory;
    g_have_directory = true;
  }
  g_result = g_directory;
  if (name != nullptr) {
    bool joined = (!g_result.empty() && g_result.back() == '/') || name[0] == '/';
    if (!joined) g_result += '/';
    g_result += name;
  }
  return g_result.c_str();
}

void tesradir_reset() {
  g_have_directory = false;
  g_directory.clear();
}
