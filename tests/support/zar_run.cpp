// zar_run: fork/exec of the zar binary in a sandbox directory.
#include "support/zar_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "zasm.h"

std::string zar_executable() { return ZAR_EXECUTABLE; }
std::string zdb_executable() { return ZDB_EXECUTABLE; }

namespace {

// A file that is missing or cannot be opened reads as an empty string, so callers such as
// read_text cannot tell it from an empty file; exists() answers that question.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code overload does not throw on a failed removal. The sandbox's destructor calls this,
// and an exception leaving a destructor would end the test program.
void remove_tree(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// Turns the raw waitpid status into one number the way shells do: a program killed by SIGKILL,
// signal 9, gives 137.
int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

ZarSandbox::ZarSandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zar-e2e-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer with a closing
  // zero byte; base_ is then read back from that buffer.
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
  base_ = buf.data();
  // Programs run in work, while the captured stdin, stdout and stderr files lie beside it in
  // base_, so they do not show up among the files a test looks at.
  work_ = base_ + "/work";
  mkdir(work_.c_str(), 0700);
  mkdir((base_ + "/tmp").c_str(), 0700);
  mkdir((base_ + "/tesra").c_str(), 0700);
  env_["TMPDIR"] = base_ + "/tmp";
  env_["TESRA"] = base_ + "/tesra";
  env_["COUNTRY"] = "01";
  env_["TZ"] = "UTC";
  env_["HOME"] = work_;
  env_["PATH"] = "/usr/bin:/bin";
  // Runs get the variables in env_ and inherit nothing from the test's own environment, so
  // sanitizer options have to be copied over by hand.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env_["ASAN_OPTIONS"] = asan;
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env_["UBSAN_OPTIONS"] = ubsan;
}

ZarSandbox::~ZarSandbox() { remove_tree(base_); }

void ZarSandbox::write_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ZarSandbox::write_text(const std::string& name, const std::string& text) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out << text;
}

std::string make_data_file_in(const std::string& dir, const std::string& name, const std::string& schema,
                              const std::string& csv) {
  // The process id keeps test processes that share dir out of each other's scratch files.
  const std::string work = dir + "/.zdb-" + std::to_string(getpid());
  mkdir(work.c_str(), 0700);
  { std::ofstream(work + "/schema", std::ios::binary) << schema; }
  { std::ofstream(work + "/data.csv", std::ios::binary) << csv; }
  const std::string zdb = "'" + zdb_executable() + "'";
  const std::string target = "'" + dir + "/" + name + "'";
  // An assignment before a command holds for that command alone, so COUNTRY is given again for
  // load, which runs only if create succeeded.
  std::string cmd = "COUNTRY=01 " + zdb + " create '" + work + "/schema' " + target;
  if (!csv.empty()) cmd += " && COUNTRY=01 " + zdb + " load " + target + " '" + work + "/data.csv'";
  cmd += " >'" + work + "/out' 2>&1";
  const int status = std::system(cmd.c_str());
  std::string said = slurp(work + "/out");
  remove_tree(work);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  // An empty string means success to the callers, so a silent failure still needs some text.
  return said.empty() ? "zdb failed" : said;
}

void ZarSandbox::make_data_file(const std::string& name, const std::string& schema, const std::string& csv) const {
  const std::string said = make_data_file_in(work_, name, schema, csv);
  EXPECT_EQ(said, "") << "making " << name;
}

RunResult ZarSandbox::run_shell(const std::string& command_line) const {
  std::vector<std::string> env = environment();
  env.push_back("ZAR=" + zar_executable());
  env.push_back("ZDB=" + zdb_executable());
  std::string out_path = base_ + "/stdout", err_path = base_ + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves the child without flushing buffers or running exit handlers copied from the
    // test program. 126 and 127 are the shell's numbers for a command that cannot be run or found.
    if (chdir(work_.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    signal(SIGINT, SIG_DFL);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
    execve("/bin/sh", const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  RunResult result;
  if (!wait(pid, 20000, &result)) {
    // After SIGKILL a second wait collects the process, so no zombie is left and the result holds
    // status 137 and the output so far.
    kill(pid, SIGKILL);
    wait(pid, 5000, &result);
    ADD_FAILURE() << "the command did not finish within 20 s";
  }
  return result;
}

bool ZarSandbox::exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

std::string ZarSandbox::read_text(const std::string& name) const { return slurp(path(name)); }

std::vector<uint8_t> ZarSandbox::assemble(const std::string& name, const std::string& zasm_text) const {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(assemble_report(zasm_text, &bytes, &error)) << error;
  write_file(name, bytes);
  return bytes;
}

std::vector<std::string> ZarSandbox::environment() const {
  std::vector<std::string> env;
  for (const auto& [k, v] : env_) env.push_back(k + "=" + v);
  return env;
}

int ZarSandbox::start(const std::vector<std::string>& args, bool ignore_interrupt) const {
  return start_program(zar_executable(), args, ignore_interrupt);
}

int ZarSandbox::start_program(const std::string& exe, const std::vector<std::string>& args,
                              bool ignore_interrupt) const {
  std::vector<std::string> env = environment();
  // The output files are shared by all runs of a sandbox and emptied at each start, so run one
  // program at a time and collect it with wait() before the next. start() writes no input: the
  // program reads what run() or run_program() last left in stdin, or /dev/null when there is none.
  std::string out_path = base_ + "/stdout", err_path = base_ + "/stderr", in_path = base_ + "/stdin";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work_.c_str()) != 0) _exit(126);
    int in = open(in_path.c_str(), O_RDONLY);
    if (in < 0) in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // An ignored signal stays ignored across execve, while a handler does not, so this choice
    // reaches the program whatever the test process had set.
    signal(SIGINT, ignore_interrupt ? SIG_IGN : SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

bool ZarSandbox::wait(int pid, int timeout_ms, RunResult* result) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int raw = 0;
    pid_t done = waitpid(pid, &raw, WNOHANG);
    // waitpid gives 0 while the process runs, so the loop polls every 5 ms until the deadline. The
    // output is read only after the exit, and on a false return *result is unchanged.
    if (done == pid) {
      result->status = status_of(raw);
      result->out = slurp(base_ + "/stdout");
      result->err = slurp(base_ + "/stderr");
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunResult ZarSandbox::run_program(const std::string& executable, const std::vector<std::string>& args) const {
  { std::ofstream in(base_ + "/stdin", std::ios::binary | std::ios::trunc); }
  RunResult result;
  int pid = start_program(executable, args, false);
  if (!wait(pid, 20000, &result)) {
    kill(pid, SIGKILL);
    wait(pid, 5000, &result);
    ADD_FAILURE() << executable << " did not finish within 20 s";
  }
  return result;
}

RunResult ZarSandbox::run(const std::vector<std::string>& args, const std::string& input) const {
  {
    // The inner block closes the stream, which flushes the input to the file before the child
    // opens it.
    std::ofstream in(base_ + "/stdin", std::ios::binary | std::ios::trunc);
    in << input;
  }
  RunResult result;
  int pid = start(args);
  if (!wait(pid, 20000, &result)) {
    kill(pid, SIGKILL);
    wait(pid, 5000, &result);
    ADD_FAILURE() << "zar did not finish within 20 s";
  }
  return result;
}
