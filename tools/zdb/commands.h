// commands: the zdb commands. Each takes the arguments after the command
// name (argv[0] is the command name itself) and returns the exit status.
// To add a command, declare it here, write it in its own source and list it
// in the table in zdb.cpp.
#pragma once

#include <string>

#include "d/d.h"

namespace zdb {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;    // arguments, as shown after "zdb NAME"
  const char* summary;  // one line
};

int create_command(int argc, char** argv);
int describe_command(int argc, char** argv);
int load_command(int argc, char** argv);
int dump_command(int argc, char** argv);
int check_command(int argc, char** argv);
int reindex_command(int argc, char** argv);
int log_command(int argc, char** argv);

int repair_command(int argc, char** argv);
int compact_command(int argc, char** argv);

// Checks N as `zdb check N` does, its lines added to report; returns the
// exit status.
int check_file(const std::string& name, std::string& report);

// Prints "zdb: " and the text on the error output.
void complain(const std::string& text);

// A data file a command opens, closed when the command returns. A command
// whose result depends on the close (it writes out what the library still
// holds) takes it over with release() and closes it itself.
class OpenFile {
 public:
  // Opens N with the mode; when that fails, complains with the library's
  // message and holds no file.
  OpenFile(const char* name, const char* mode);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileControlBlock* get() const { return f_; }
  FileControlBlock* release();

 private:
  FileControlBlock* f_;
};

}  // namespace zdb
