// commands: the zdb commands. Each takes the arguments after the command
// name (argv[0] is the command name itself) and returns the exit status.
// To add a command, declare it here, write it in its own source and list it
// in the table in zdb.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "d/d.h"
#include "dx/dxcheck.h"
#include "file_lock.h"
#include "file_state.h"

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
int recover_command(int argc, char** argv);

int repair_command(int argc, char** argv);
int compact_command(int argc, char** argv);
int stat_command(int argc, char** argv);

// Checks N as `zdb check N` does, its lines added to report; returns the
// exit status.
int check_file(const std::string& name, std::string& report);

// dxcheck of an open file with a progress line of that label; visit and
// statuses as dxcheck's.
dx::CheckReport check_with_progress(FileControlBlock* f, const std::string& label,
                                    const std::function<void(int, const uint8_t*, bool)>& visit = {},
                                    dx::RecordStatuses* statuses = nullptr);

// Prints "zdb: " and the text on the error output.
void complain(const std::string& text);

// Wrong use of a command: why (when given) as complain says it, then the
// command's usage line, on the error output. Returns the status, 2.
int wrong_use(const char* command, const std::string& why = "");

// The help page of a command, after its usage line (help_pages.cpp); and
// what `zdb --help` adds after the list of commands.
const char* command_page(const char* name);
extern const char kGeneralHelp[];

// A data file a command opens, closed when the command returns. A command
// whose result depends on the close (it writes out what the library still
// holds) takes it over with release() and closes it itself.
class OpenFile {
 public:
  // Opens the data file at path N with the mode; when that fails,
  // complains with the library's message and holds no file.
  OpenFile(const char* name, const char* mode);
  // Opens N (a path, a logical file name or database~logical) to read it
  // (mode r, under a shared lock) or to change it (mode u, under the
  // writer's lock, with SIGINT and SIGTERM recorded for stop_requested()).
  // The lock is taken before the library opens the file and held until
  // this object goes, after the file's close. When the lock is refused or
  // the open fails, complains and holds no file.
  // With held, the lock that hold_file_lock took for the command is used
  // instead of a new one.
  OpenFile(const char* name, Use use, FileLockHold* held = nullptr);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileControlBlock* get() const { return f_; }
  FileControlBlock* release();

 private:
  FileControlBlock* f_;
  FileLockHold lock_;
};

// A data file opened to read as check, dump and stat read it: under the
// reader's lock on given (a path, or a logical name), through a ReadView,
// so that nothing is made beside it. When the lock, the view or the open
// fails, complains and holds no file.
class ReadOpen {
 public:
  explicit ReadOpen(const std::string& given);
  ReadOpen(const ReadOpen&) = delete;
  ReadOpen& operator=(const ReadOpen&) = delete;

  FileControlBlock* get() const { return file_ ? file_->get() : nullptr; }
  // The data file's path, and what its files showed before the open.
  const std::string& path() const { return path_; }
  const FileState& state() const { return state_; }

 private:
  FileLockHold lock_;
  std::string path_;
  FileState state_;
  std::optional<ReadView> view_;
  std::optional<OpenFile> file_;
};

}  // namespace zdb
