// commands: the zdb commands. Each takes the arguments after the command
// name (argv[0] is the command name itself) and returns the exit status.
// To add a command, declare it here, write it in its own source and list it
// in the table in zdb.cpp.
#pragma once

#include <string>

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

// Prints "zdb: " and the text on the error output.
void complain(const std::string& text);

}  // namespace zdb
