// create: `zdb create [--replace] SCHEMA [PATH]` makes the data file PATH
// (or the schema's `file`), empty, with its dictionary PATH.d and, when the
// file has indexes, an empty index file PATH.i. Existing files are left
// alone unless --replace is given. Once written, the file is opened through
// the library to prove it reads back; on any failure every file made here
// is removed again.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "d/d.h"
#include "err/derror.h"
#include "schema.h"
#include "sys/sysfile.h"

namespace zdb {
namespace {

bool read_text(const std::string& name, std::string& text) {
  if (name == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// Writes bytes as a new file; false with 1004 or 1018 recorded.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
  int flags = O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL);
  int fd = sys::file_open(path.c_str(), flags, 0666);
  if (fd < 0) {
    dseterr(derr::kCantCreate, path.c_str(), errno);
    return false;
  }
  bool ok = bytes.empty() ||
            sys::file_write_at(fd, bytes.data(), bytes.size(), 0) == static_cast<long>(bytes.size());
  int saved = errno;
  if (sys::file_close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) dseterr(derr::kIoError, path.c_str(), saved);
  return ok;
}

// Files made so far; removed again unless the command succeeds.
struct MadeFiles {
  std::vector<std::string> paths;
  bool keep = false;
  ~MadeFiles() {
    if (keep) return;
    std::error_code ec;
    for (const std::string& p : paths) std::filesystem::remove(p, ec);
  }
};

}  // namespace

int create_command(int argc, char** argv) {
  bool replace = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replace") == 0) replace = true;
    else args.emplace_back(argv[i]);
  }
  if (args.empty() || args.size() > 2) {
    return wrong_use("create");
  }
  const std::string& schema_name = args[0];
  std::string text;
  if (!read_text(schema_name, text)) {
    complain("can't read " + schema_name + ": " + std::strerror(errno));
    return 1;
  }
  Schema schema;
  std::string error;
  if (!parse_schema(text, schema, error)) {
    complain(schema_name + ": " + error);
    return 1;
  }
  std::string path = args.size() == 2 ? args[1] : schema.file;
  if (path.empty()) {
    complain(schema_name + ": no `file' line and no PATH given");
    return 1;
  }

  const DictionaryHeader& h = schema.dict.header;
  // The chain of deleted records keeps its links in the data part.
  if ((h.flags & kFlagReuse) != 0 && h.access_method != kHashed && h.record_length < h.data_offset + 4) {
    complain(schema_name + ": `reuse' needs a data part of at least 4 bytes to hold the chain of deleted records (this one has " +
             std::to_string(h.record_length > h.data_offset ? h.record_length - h.data_offset : 0) + ")");
    return 1;
  }
  bool indexed = h.access_method == kIndexed || h.highest_index > 0;
  std::vector<std::string> targets = {path + ".d", path};
  if (indexed) targets.push_back(path + ".i");
  if (!replace) {
    for (const std::string& t : targets) {
      std::error_code ec;
      if (std::filesystem::exists(std::filesystem::symlink_status(t, ec))) {
        complain(t + " already exists (--replace makes it anew)");
        return 1;
      }
    }
  }

  // Replacing a data file in use would pull it from under its reader or
  // writer: the writer's lock on the old file is held to the end.
  FileLockHold lock;
  if (replace && lock.take(path, path, Use::Change) == 0) return 1;

  MadeFiles made;
  made.paths.push_back(targets[0]);
  if (!write_file(targets[0], encode_dictionary(schema.dict), replace)) {
    complain(derrmsg());
    return 1;
  }
  made.paths.push_back(targets[1]);
  if (!write_file(targets[1], {}, replace)) {
    complain(derrmsg());
    return 1;
  }
  if (indexed) {
    made.paths.push_back(targets[2]);
    if (dmakeix(targets[2].c_str()) == 0) {
      complain(derrmsg());
      return 1;
    }
  }

  FileControlBlock* file = dopen(path.c_str(), "r");
  if (file == nullptr) {
    complain(derrmsg());
    return 1;
  }
  dclose(file);
  made.keep = true;
  return 0;
}

}  // namespace zdb
