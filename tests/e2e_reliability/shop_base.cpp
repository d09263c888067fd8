// shop_base: makes the test data base "shop" with zdb.
#include "shop_base.h"

#include <sys/stat.h>

namespace reliability {
namespace {

// Builds the small data base the tests work on, by writing schemas and CSV files into the scratch
// directory and running zdb on them. The two dictionary files are created and loaded first, then
// each entry of kFiles is created without records. Each zdb call goes through zdb_shop, so it gets
// the same environment, with TESRA naming the lib directory that holds the dictionary.
const char* kDbaseSchema =
    "access indexed\nfield name string 32\nfield reserved string 64\nfield directory string 45\n"
    "field log string 71\nkey name\n";
const char* kLfileSchema =
    "access indexed\nfield database string 32\nfield logical string 32\nfield reserved string 64\n"
    "field path string 71\nfield logged boolean\nkey database logical\n";

struct FileSchema {
  const char* name;
  const char* schema;
};
// Drives both the dictionary rows and the files created, so the two agree. Record lengths matter
// to the recovery test: items holds 8 + 4 + 12 = 24 bytes, the image length expected there.
const FileSchema kFiles[] = {
    {"items", "access indexed\nreuse\nfield code char 8\nfield qty long\nfield name char 12\nkey code\nindex qty\n"},
    {"codes", "access hashed\nrecords 211\nreuse\nfield code long\nfield text char 10\nkey code\n"},
    {"notes", "reuse\nfield when long\nfield text char 16\n"},
    {"plain", "access indexed\nfield code char 8\nfield qty long\nkey code\n"},
};

}  // namespace

std::vector<std::string> shop_env(const ScratchDir& dir) {
  return {"TESRA=" + dir.file("lib"), "DBASE=shop", "COUNTRY=01", "TZ=UTC"};
}

Result zdb_shop(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run(dir, built("tools/zdb/zdb"), args, shop_env(dir));
}

// Returns "" on success, otherwise the first failing step with zdb's error output; later steps are
// then not run.
std::string make_shop(const ScratchDir& dir) {
  mkdir(dir.file("lib").c_str(), 0700);
  mkdir(dir.file("lib/dbase").c_str(), 0700);
  mkdir(dir.file("data").c_str(), 0700);
  dir.write("dbase.schema", kDbaseSchema);
  dir.write("lfile.schema", kLfileSchema);
  // With /tmp the data path takes 23 of the directory field's 45 characters, so a long TMPDIR can
  // outgrow it.
  dir.write("dbase.csv", "name,directory,log\nshop," + dir.file("data") + "," + dir.file("data/journal") + "\n");
  std::string lfile = "database,logical,path,logged\n";
  for (const FileSchema& f : kFiles)
    lfile += std::string("shop,") + f.name + "," + f.name + "," + (std::string(f.name) == "plain" ? "no" : "yes") + "\n";
  dir.write("lfile.csv", lfile);
  dir.write("data/journal", "");
  const std::vector<std::vector<std::string>> steps = {
      {"create", "dbase.schema", "lib/dbase/dbase"}, {"create", "lfile.schema", "lib/dbase/lfile"},
      {"load", "lib/dbase/dbase", "dbase.csv"},      {"load", "lib/dbase/lfile", "lfile.csv"}};
  for (const auto& s : steps) {
    Result r = zdb_shop(dir, s);
    // s[2] is the target for a create but the CSV for a load, as in "load dbase.csv: ...".
    if (r.status != 0) return s[0] + " " + s[2] + ": " + r.err;
  }
  for (const FileSchema& f : kFiles) {
    std::string schema = std::string(f.name) + ".schema";
    dir.write(schema, f.schema);
    Result r = zdb_shop(dir, {"create", schema, "data/" + std::string(f.name)});
    if (r.status != 0) return std::string("create ") + f.name + ": " + r.err;
  }
  return "";
}

}  // namespace reliability
