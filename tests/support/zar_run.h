// zar_run: the end-to-end harness. It assembles zasm text, lays out files in
// a fresh temporary directory and runs the real zar binary there with a
// controlled environment (TMPDIR, TESRA, COUNTRY, TZ, HOME, PATH), capturing
// its whole standard output, error output and exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

class ZarSandbox {
 public:
  ZarSandbox();
  ~ZarSandbox();
  ZarSandbox(const ZarSandbox&) = delete;
  ZarSandbox& operator=(const ZarSandbox&) = delete;

  const std::string& dir() const { return work_; }
  std::string path(const std::string& name) const { return work_ + "/" + name; }

  // Extra or changed environment variables for the runs.
  void set_env(const std::string& name, const std::string& value) { env_[name] = value; }

  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write_text(const std::string& name, const std::string& text) const;
  bool exists(const std::string& name) const;
  std::string read_text(const std::string& name) const;

  // Assembles text into the named report file; fails the test on errors.
  std::vector<uint8_t> assemble(const std::string& name, const std::string& zasm_text) const;

  // Makes the data file NAME (with its dictionary, and its index file when
  // it has indexes) in the sandbox directory with the real zdb: `zdb create`
  // from the schema text, then `zdb load` of the CSV text when it is not
  // empty (its first line names the fields; country 01). Fails the test
  // when zdb refuses either.
  void make_data_file(const std::string& name, const std::string& schema, const std::string& csv = "") const;

  // Runs a command line through /bin/sh in the sandbox directory with the
  // runs' environment, plus ZAR and ZDB naming the built programs (for
  // pipes: "printf 'a^1\n' | $ZAR -s f r.rpt").
  RunResult run_shell(const std::string& command_line) const;

  // Runs zar with these arguments (argv[1]...) in the sandbox directory.
  RunResult run(const std::vector<std::string>& args, const std::string& input = "") const;

  // Runs another built program (zrc, zdb) the same way.
  RunResult run_program(const std::string& executable, const std::vector<std::string>& args) const;

  // Starts zar without waiting; returns its process id.
  int start(const std::vector<std::string>& args, bool ignore_interrupt = false) const;
  // Waits up to timeout_ms for the process; false when it is still running.
  bool wait(int pid, int timeout_ms, RunResult* result) const;

 private:
  std::vector<std::string> environment() const;
  int start_program(const std::string& exe, const std::vector<std::string>& args, bool ignore_interrupt) const;
  std::string base_, work_;
  std::map<std::string, std::string> env_;
};

// The path of the built zar executable.
std::string zar_executable();
// The path of the built zdb executable.
std::string zdb_executable();

// make_data_file for any directory: "" when it worked, else what zdb said.
std::string make_data_file_in(const std::string& dir, const std::string& name, const std::string& schema,
                              const std::string& csv = "");
