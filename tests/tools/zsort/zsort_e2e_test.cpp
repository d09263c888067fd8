// zsort end to end: the built program against `LC_ALL=C sort -s` with the
// same keys (each written as +F[n][r] -F+1, as zar writes them for sort),
// on a table of inputs and on random ones; runs larger than the memory
// given; output over input; failures, which leave every file as it was;
// --help and wrong use.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/address_sanitizer.h"

extern char** environ;

namespace {

struct Key {
  int field;
  bool numeric, reverse;
};

struct Result {
  int status = -1;
  std::string out, err;
};

class Scratch {
 public:
  Scratch() {
    const char* t = std::getenv("TMPDIR");
    std::string pattern = std::string(t && *t ? t : "/tmp") + "/zsort-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary | std::ios::ate);
    if (!in) return "";
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
  }
  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }
  // The names in the directory, sorted.
  std::string listing() const {
    std::string cmd = "ls -A '" + dir_ + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string s;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) s += buf;
    if (p) pclose(p);
    return s;
  }

 private:
  std::string dir_;
};

// Runs program with args, standard input from in_file ("" for /dev/null),
// extra environment entries added.
Result run(const Scratch& s, std::vector<std::string> args, const std::string& in_file = "",
           const std::vector<std::string>& env_extra = {}, int closed_handle = -1) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(env_extra);
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = s.path(".out"), err = s.path(".err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in_file.empty() ? "/dev/null" : in_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (closed_handle >= 0) posix_spawn_file_actions_addclose(&fa, closed_handle);
  pid_t pid;
  Result r;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = s.read(".out");
  r.err = s.read(".err");
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

std::vector<std::string> zsort_args(const std::vector<Key>& keys) {
  std::vector<std::string> a{ZSORT_EXECUTABLE};
  for (const Key& k : keys)
    a.push_back("-" + std::to_string(k.field) + (k.numeric ? "n" : "") + (k.reverse ? "r" : ""));
  return a;
}

std::vector<std::string> sort_args(const std::vector<Key>& keys) {
  std::vector<std::string> a{"sort", "-s", "-t^"};
  for (const Key& k : keys) {
    a.push_back("+" + std::to_string(k.field) + (k.numeric ? "n" : "") + (k.reverse ? "r" : ""));
    a.push_back("-" + std::to_string(k.field + 1));
  }
  return a;
}

const std::vector<std::string> kCLocale = {"LC_ALL=C"};

// What sort writes for input with these keys.
std::string sorted_by_sort(const Scratch& s, const std::string& input, const std::vector<Key>& keys) {
  s.write("ref.in", input);
  std::vector<std::string> a = sort_args(keys);
  a.push_back(s.path("ref.in"));
  Result r = run(s, a, "", kCLocale);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string keys_text(const std::vector<Key>& keys) {
  std::string t;
  for (const std::string& a : zsort_args(keys)) t += (t.empty() ? "zsort" : " " + a);
  return t;
}

// zsort with keys (and extra options) over a file holding input, written
// with -o to a new file: its output, checked to be sort's.
void expect_same_as_sort(const Scratch& s, const std::string& input, const std::vector<Key>& keys,
                         const std::vector<std::string>& extra = {}, const std::string& note = "",
                         const std::vector<std::string>& env = {}) {
  s.write("in", input);
  std::vector<std::string> a = zsort_args(keys);
  a.insert(a.end(), extra.begin(), extra.end());
  a.insert(a.end(), {"-o", s.path("out"), s.path("in")});
  Result r = run(s, a, "", env);
  ASSERT_EQ(r.status, 0) << r.err << note;
  EXPECT_EQ(r.err, "") << note;
  EXPECT_EQ(r.out, "") << note;
  ASSERT_EQ(s.read("out"), sorted_by_sort(s, input, keys)) << keys_text(keys) << note;
  EXPECT_EQ(s.read("in"), input);
}

struct TableCase {
  const char* name;
  std::string input;
  std::vector<Key> keys;
};

TEST(ZsortAgainstSort, TableOfInputs) {
  const std::string work =  // as zar writes them: name, amount, "^^" and the record number
      "Smith     ^1234.50^^1\nJones     ^-12.00^^2\nSmith     ^999.00^^3\nAdams     ^12000.00^^4\n"
      "Jones     ^-12^^5\nSmith     ^1234.5^^6\nadams     ^0.00^^7\nAdams     ^-0.00^^8\n";
  const TableCase cases[] = {
      {"text ascending", work, {{0, false, false}}},
      {"text descending", work, {{0, false, true}}},
      {"name then amount descending", work, {{0, false, false}, {1, true, true}}},
      {"amount ascending", work, {{1, true, false}}},
      {"amount descending then name descending", work, {{1, true, true}, {0, false, true}}},
      {"record number as text", work, {{3, false, false}}},
      {"empty middle field", work, {{2, false, false}}},
      {"no keys", work, {}},
      {"numbers as a numeric sort reads them",
       "5\n+5\n 3\n\t4\n\r2\n-0\n-\n.5\n1.\n-.5\n\n0.50\n-0.0\n007\n1e3\n1,000\n12000.00\n999.00\n-\t1\n",
       {{0, true, false}}},
      {"the same reversed",
       "5\n+5\n 3\n\t4\n\r2\n-0\n-\n.5\n1.\n-.5\n\n0.50\n-0.0\n007\n1e3\n1,000\n12000.00\n999.00\n-\t1\n",
       {{0, true, true}}},
      {"missing fields", "a^b^c\na\na^\n^\n\nb^a\na^b\n", {{1, false, false}, {2, true, false}}},
      {"bytes unsigned and blanks kept", "b\n\xff\na\n a\nA\n\x01\n~\na \n", {{0, false, false}}},
      {"last line without its end", "b^2\na^1\nc^0", {{0, false, false}}},
      {"equal keys keep input order", "k^1^^9\nk^1^^3\nk^01^^1\nk^1.0^^5\nj^2^^7\n", {{0, false, false}, {1, true, false}}},
      {"same field twice", "b^2\na^2\nb^10\n", {{1, true, true}, {1, false, false}, {0, false, false}}},
      {"a field far away", "a^b^c^d^e^f^g^h^i^j^k^1\nz^b^c^d^e^f^g^h^i^j^k^0\n", {{11, true, false}}},
      {"empty input", "", {{0, false, false}}},
      {"one line", "only\n", {{0, true, true}}},
      {"empty lines", "\n\n\n", {{0, false, false}}},
      {"bytes 0 inside keys", std::string("a\0b^1\na^2\na\0^3\na\0\0^0\n", 20), {{0, false, false}, {1, true, true}}},
      {"long numbers", "123456789012345678901234567890.5\n123456789012345678901234567890.25\n-99999999999999999999\n",
       {{0, true, false}}},
  };
  Scratch s;
  for (const TableCase& c : cases) expect_same_as_sort(s, c.input, c.keys, {}, std::string(" in case: ") + c.name);
}

// Random lines of up to five fields made of the pieces that matter to
// the comparison, and up to four random keys.
std::string random_field(std::mt19937_64& rng, size_t most_pieces = 2) {
  static const char* const kPieces[] = {"-0", "1.", ".5", " 3", "+5", "", "00", "1e3", "\t4", "-", "12,000.00",
                                        "999.00", "-12.5", "0.0", "a", "B", " ", "\xff", "\x01", "\r", "zz",
                                        "Smith", "smith", "9", "10", "-10", "1.50", "-.25"};
  std::string f;
  size_t n = rng() % (most_pieces + 1);
  for (size_t i = 0; i < n; ++i) f += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  return f;
}

std::string random_input(std::mt19937_64& rng, size_t lines, size_t most_pieces = 2) {
  std::string s;
  for (size_t i = 0; i < lines; ++i) {
    size_t fields = rng() % 6;
    for (size_t f = 0; f < fields; ++f) s += (f ? "^" : "") + random_field(rng, most_pieces);
    s += '\n';
  }
  return s;
}

std::vector<Key> random_keys(std::mt19937_64& rng) {
  std::vector<Key> keys;
  size_t n = rng() % 5;
  for (size_t i = 0; i < n; ++i) keys.push_back({int(rng() % 6), rng() % 2 == 0, rng() % 2 == 0});
  return keys;
}

TEST(ZsortAgainstSort, RandomInputsWithFixedSeeds) {
  Scratch s;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    std::mt19937_64 rng(seed);
    std::string input = random_input(rng, 1 + rng() % 400);
    std::vector<Key> keys = random_keys(rng);
    expect_same_as_sort(s, input, keys, {}, " with seed " + std::to_string(seed));
    if (HasFatalFailure()) return;
  }
}

// Long keys, whose codes go beyond what the records hold, and few
// distinct pieces, so that many lines agree far into their keys.
TEST(ZsortAgainstSort, RandomLongKeysWithFixedSeeds) {
  Scratch s;
  for (uint64_t seed = 201; seed <= 215; ++seed) {
    std::mt19937_64 rng(seed);
    std::string input = random_input(rng, 1 + rng() % 3000, 1 + rng() % 60);
    if (seed % 2) {  // every field starts with the same 100 digits
      std::string lead;
      for (int i = 0; i < 10; ++i) lead += "1234567890";
      std::string led = lead;
      for (char c : input) led += c == '^' || c == '\n' ? std::string(1, c) + lead : std::string(1, c);
      input = led.substr(0, led.size() - lead.size());
    }
    std::vector<Key> keys = random_keys(rng);
    expect_same_as_sort(s, input, keys, {}, " with seed " + std::to_string(seed));
    if (HasFatalFailure()) return;
  }
}

// Many runs kept in files and merged in more than one round: a few hundred
// bytes of memory for about 200 kB of lines.
TEST(ZsortAgainstSort, RunsLargerThanTheMemoryAreMerged) {
  Scratch s;
  mkdir(s.path("tmp").c_str(), 0700);
  const std::vector<std::string> env{"TMPDIR=" + s.path("tmp")};
  for (uint64_t seed = 101; seed <= 103; ++seed) {
    std::mt19937_64 rng(seed);
    std::string input = random_input(rng, 20000);
    std::vector<Key> keys = random_keys(rng);
    expect_same_as_sort(s, input, keys, {"-S", "2000b"}, " with seed " + std::to_string(seed), env);
    expect_same_as_sort(s, input, keys, {"-S", "64K"}, " with seed " + std::to_string(seed), env);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(s.listing(), "in\nout\nref.in\ntmp\n");
  Result r = run(s, {"ls", "-A", s.path("tmp")});
  EXPECT_EQ(r.out, "");  // no run file left behind
}

// Lines longer than the memory given, and lines longer than the length a
// record holds (8 MB), alone or among short ones.
TEST(ZsortAgainstSort, LongLines) {
  Scratch s;
  std::string input = "m^" + std::string(100000, 'x') + "\nb^1\n" + "m^" + std::string(100000, 'w') + "\na^2\n";
  expect_same_as_sort(s, input, {{1, false, false}}, {"-S", "4K"});
  expect_same_as_sort(s, input, {{0, false, true}, {1, false, false}}, {"-S", "4K"});
  std::string huge = std::string(9 << 20, 'z') + "^1\n" + std::string(9 << 20, 'z') + "^0\nz^5\n";
  expect_same_as_sort(s, huge, {{0, false, false}, {1, true, false}});
  expect_same_as_sort(s, huge, {{0, false, false}, {1, true, false}}, {"-S", "1M"});
}

// Big enough for many slices, merge rounds and output pieces on threads.
TEST(ZsortAgainstSort, ManyThreadsOnALargerInput) {
  Scratch s;
  std::mt19937_64 rng(7);
  std::string input;
  char line[96];
  for (int i = 0; i < 140000; ++i) {
    static const char* const kNames[] = {"SMITH, JOHN", "SMITH, JO", "JONES, ANN", "ADAMS-BROWN, ELIZABETH"};
    long cents = long(rng() % 2000000) - 100000;
    std::snprintf(line, sizeof line, "%-20s^%s%ld.%02ld^^%d\n", kNames[rng() % 4], cents < 0 ? "-" : "",
                  std::labs(cents) / 100, std::labs(cents) % 100, i + 1);
    input += line;
  }
  std::vector<Key> keys{{0, false, false}, {1, true, true}};
  expect_same_as_sort(s, input, keys, {"--parallel=8"});
  expect_same_as_sort(s, input, keys, {"--parallel=3", "-S", "2M"});
  expect_same_as_sort(s, input, {{1, true, false}}, {"--parallel=1"});
}

TEST(Zsort, WritesOverItsInputKeepingThePermissions) {
  Scratch s;
  s.write("work", "b^2^^1\na^1^^2\n");
  chmod(s.path("work").c_str(), 0600);
  Result r = run(s, {ZSORT_EXECUTABLE, "-0", "-1nr", "-o", s.path("work"), s.path("work")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(s.read("work"), "a^1^^2\nb^2^^1\n");
  struct stat st;
  ASSERT_EQ(stat(s.path("work").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(s.listing(), "work\n");

  // Through a link: the file it names is replaced, the link stays.
  ASSERT_EQ(symlink("work", s.path("link").c_str()), 0);
  r = run(s, {ZSORT_EXECUTABLE, "-1nr", "-o", s.path("link"), s.path("link")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("work"), "b^2^^1\na^1^^2\n");
  struct stat lst;
  ASSERT_EQ(lstat(s.path("link").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_EQ(s.listing(), "link\nwork\n");
}

// A file the caller names as its scratch is written over where it lies
// (the same file, no other left beside it) with what a replacing sort
// writes: sorted in one run or merged from runs, over its own input or over
// a longer file cut back. Any other output is still replaced whole.
TEST(Zsort, ScratchOutputIsWrittenInPlaceWithTheSameLines) {
  Scratch s;
  std::string input;
  for (int i = 0; i < 30000; ++i)
    input += std::to_string((i * 7919) % 1009) + "^k" + std::to_string(i % 97) + "^^" + std::to_string(i + 1) + "\n";
  const std::vector<Key> keys{{0, true, true}, {1, false, false}};
  const std::string expected = sorted_by_sort(s, input, keys);
  auto inode = [&](const std::string& name) {
    struct stat st;
    return stat(s.path(name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  struct Case {
    const char* title;
    std::vector<std::string> extra;
    std::string before;  // the output file's bytes first ("" : the input itself)
  } cases[] = {
      {"one run over its input", {}, ""},
      {"merged runs over its input", {"-S", "100K", "--parallel=3"}, ""},
      {"a longer file cut back", {}, input + input},
      {"a longer file cut back after merging", {"-S", "100K"}, input + "x^1^^1\n"},
      {"a shorter file", {}, "a^^1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const bool over_input = c.before.empty();
    s.write("in", input);
    s.write("work", over_input ? input : c.before);
    const ino_t before = inode("work");
    std::vector<std::string> a = zsort_args(keys);
    a.insert(a.end(), c.extra.begin(), c.extra.end());
    a.insert(a.end(), {"-o", s.path("work"), s.path(over_input ? "work" : "in")});
    Result r = run(s, a, "", {"ZSORT_SCRATCH=" + s.path("work")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(s.read("work"), expected);
    EXPECT_EQ(inode("work"), before);
    EXPECT_EQ(s.listing(), "in\nref.in\nwork\n");  // ref.in: sort's own input
  }
  // Naming another file changes nothing for this one: it is replaced.
  s.write("work", input);
  const ino_t before = inode("work");
  std::vector<std::string> a = zsort_args(keys);
  a.insert(a.end(), {"-o", s.path("work"), s.path("work")});
  Result r = run(s, a, "", {"ZSORT_SCRATCH=" + s.path("in")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("work"), expected);
  EXPECT_NE(inode("work"), before);
}

// Memory that runs out is a failure like any other: one line, status 1.
TEST(Zsort, MemoryThatRunsOutFailsCleanly) {
#ifdef ZAR_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  Scratch s;
  std::string input;
  for (int i = 0; i < 2000000; ++i) input += std::to_string(i * 7919LL % 1000003) + "^x^^" + std::to_string(i) + "\n";
  s.write("in", input);
  s.write("old", "old output\n");
  Result r = run(s, {"/bin/sh", "-c", "ulimit -v 60000 && exec \"$0\" \"$@\"", ZSORT_EXECUTABLE, "-0n", "-S", "1G",
                     "-o", s.path("old"), s.path("in")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "zsort: not enough memory to sort\n");
  EXPECT_EQ(s.read("old"), "old output\n");
  EXPECT_EQ(s.read("in"), input);
  EXPECT_EQ(s.listing(), "in\nold\n");
}

TEST(Zsort, ReadsStandardInputAndWritesStandardOutput) {
  Scratch s;
  s.write("in", "b\nc\na\n");
  Result r = run(s, {ZSORT_EXECUTABLE}, s.path("in"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a\nb\nc\n");
  r = run(s, {ZSORT_EXECUTABLE, "-0r", "-"}, s.path("in"));
  EXPECT_EQ(r.out, "c\nb\na\n");
}

// Failures: status 1, one line on the error output, nothing on the
// standard output, and every file as it was.
TEST(Zsort, FailuresLeaveEveryFileAsItWas) {
  Scratch s;
  const std::string input = "b^1\na^2\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* message;
  };
  s.write("in", input);
  s.write("old", "old output\n");
  mkdir(s.path("dir").c_str(), 0700);
  const std::vector<Case> cases = {
      {"missing input", {"-0", "-o", s.path("old"), s.path("missing")}, {}, "zsort: cannot open `"},
      {"one of several inputs missing", {"-o", s.path("old"), s.path("in"), s.path("missing")}, {},
       "zsort: cannot open `"},
      {"input is a directory", {"-o", s.path("old"), s.path("dir")}, {}, "zsort: cannot read `"},
      {"output in a missing directory", {"-0", "-o", s.path("nodir/out"), s.path("in")}, {}, "zsort: cannot write `"},
      {"output under a plain file", {"-0", "-o", s.path("in/out"), s.path("in")}, {}, "zsort: cannot write `"},
      {"output device full", {"-0", "-o", "/dev/full", s.path("in")}, {}, "zsort: write error on `/dev/full': "},
      {"no room for runs", {"-0", "-S", "20b", "-o", s.path("old"), s.path("in")}, {"TMPDIR=" + s.path("nodir")},
       "zsort: cannot make a temporary file in `"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a{ZSORT_EXECUTABLE};
    a.insert(a.end(), c.args.begin(), c.args.end());
    Result r = run(s, a, "", c.env);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_EQ(s.read("in"), input) << c.name;
    EXPECT_EQ(s.read("old"), "old output\n") << c.name;
    EXPECT_EQ(s.listing(), "dir\nin\nold\n") << c.name;
  }
}

// A sort ended by a signal at any moment leaves its output either as it
// was or complete, its input as it was, and no other file.
TEST(Zsort, InterruptedAtAnyMomentLeavesNoTrace) {
  Scratch s;
  std::mt19937_64 rng(11);
  std::string input;
  for (int i = 0; i < 300000; ++i) input += std::to_string(rng() % 100000) + "^name " + std::to_string(rng()) + "\n";
  s.write("in", input);
  mkdir(s.path("tmp").c_str(), 0700);
  const std::vector<std::string> args{ZSORT_EXECUTABLE, "-0nr", "-1", "-o", s.path("out"), s.path("in")};
  s.write("out", "old\n");
  ASSERT_EQ(run(s, args).status, 0);
  const std::string sorted = s.read("out");
  for (int sig : {SIGINT, SIGKILL}) {
    for (int delay_ms : {0, 5, 20, 50, 100}) {
      for (const char* memory : {"1G", "1M"}) {  // one run, or runs in TMPDIR
        s.write("out", "old\n");
        std::vector<std::string> a(args);
        a.insert(a.begin() + 1, {"-S", memory});
        std::vector<char*> argv;
        for (std::string& x : a) argv.push_back(x.data());
        argv.push_back(nullptr);
        std::string tmpdir = "TMPDIR=" + s.path("tmp");
        char* envp[] = {tmpdir.data(), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp), 0);
        usleep(useconds_t(delay_ms) * 1000);
        kill(pid, sig);
        int status;
        waitpid(pid, &status, 0);
        std::string out = s.read("out");
        EXPECT_TRUE(out == "old\n" || out == sorted) << "signal " << sig << " after " << delay_ms << " ms";
        EXPECT_EQ(s.read("in"), input);
        std::string listing = s.listing();
        // Only a kill in the moment between naming the finished output and
        // renaming it into place can leave it under its hidden name.
        const std::string hidden = ".zsort." + std::to_string(pid) + ".0";
        if (sig == SIGKILL && listing == hidden + "\nin\nout\ntmp\n") {
          EXPECT_EQ(s.read(hidden), sorted);
          unlink(s.path(hidden).c_str());
          listing = s.listing();
        }
        EXPECT_EQ(listing, "in\nout\ntmp\n") << "signal " << sig << " after " << delay_ms << " ms";
        EXPECT_EQ(run(s, {"ls", "-A", s.path("tmp")}).out, "");
      }
    }
  }
}

// A standard handle closed at start: the data meant for it is an error,
// never dropped; with -o and a named input the sort does not need them.
TEST(Zsort, ClosedStandardHandles) {
  Scratch s;
  s.write("in", "b\na\n");
  Result r = run(s, {ZSORT_EXECUTABLE, s.path("in")}, "", {}, 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zsort: write error on standard output: Bad file descriptor\n");
  r = run(s, {ZSORT_EXECUTABLE, "-o", s.path("out")}, "", {}, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zsort: read error on standard input: Bad file descriptor\n");
  EXPECT_FALSE(s.exists("out"));
  r = run(s, {ZSORT_EXECUTABLE, "-o", s.path("out"), s.path("in")}, "", {}, 1);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.read("out"), "a\nb\n");
}

TEST(Zsort, WrongUseGivesTheUsageAndStatus2) {
  Scratch s;
  s.write("in", "a\n");
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-0q"}, {"-o"}, {"-S"}, {"-S", "abc"}, {"-S", "0"}, {"--parallel=0"}, {"--parallel=x"},
      {"-99999999999"}, {"--bogus"}, {"-o", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> a{ZSORT_EXECUTABLE, s.path("in")};
    a.insert(a.end(), c.begin(), c.end());
    Result r = run(s, a);
    EXPECT_EQ(r.status, 2) << c[0];
    EXPECT_EQ(r.out, "") << c[0];
    EXPECT_NE(r.err.find("\nusage: zsort "), std::string::npos) << c[0] << ": " << r.err;
    EXPECT_EQ(r.err.rfind("zsort: ", 0), 0u) << c[0] << ": " << r.err;
  }
  EXPECT_EQ(s.read("in"), "a\n");
}

TEST(Zsort, HelpGoesToTheStandardOutput) {
  Scratch s;
  Result r = run(s, {ZSORT_EXECUTABLE, "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("usage: zsort ", 0), 0u);
  EXPECT_NE(r.out.find("-S SIZE"), std::string::npos);
  EXPECT_NE(r.out.find("LC_ALL=C sort -s"), std::string::npos);
}

}  // namespace
