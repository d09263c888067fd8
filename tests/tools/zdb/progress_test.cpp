// progress_test: the progress line of zdb load, reindex, check and recover
// seen through a pseudo-terminal: drawn while the job runs, erased when it
// ends and before a message; nothing with --quiet, and nothing at all when
// the error output is a pipe. The line's text from its figures, as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_reliability/shop_base.h"
#include "progress.h"
#include "tool_run.h"

namespace {

using toolstest::Ran;
using toolstest::Scratch;

const char kSchema[] = "file t\naccess indexed\nfield code char 8\nfield qty integer\nkey code\nindex qty\n";

std::string rows(int n) {
  std::string csv = "code,qty\n";
  for (int i = 1; i <= n; ++i) csv += "k" + std::to_string(i) + "," + std::to_string(i % 50) + "\n";
  return csv;
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("t.schema", kSchema);
    dir_.write("in.csv", rows(300));
    ASSERT_EQ(zdb({"create", "t.schema"}).status, 0);
  }
  Ran zdb(std::vector<std::string> args) {
    args.insert(args.begin(), toolstest::zdb());
    return toolstest::run(dir_.dir(), args);
  }
  Ran zdb_on_terminal(std::vector<std::string> args) {
    args.insert(args.begin(), toolstest::zdb());
    return toolstest::run_on_terminal(dir_.dir(), args);
  }
  Scratch dir_;
};

// Each "\r"-led stretch of what was written, as a line drawn.
std::vector<std::string> drawn(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = bytes.find('\r', at)) != std::string::npos) {
    size_t end = bytes.find('\r', at + 1);
    std::string l = bytes.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    if (!l.empty()) lines.push_back(l);
    at = at + 1;
  }
  return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

TEST_F(Progress, LoadReindexAndCheckDrawALineAndEraseIt) {
  struct Job {
    std::vector<std::string> args;
    std::vector<std::string> first_lines;  // lines drawn, each seen at least once
    std::string out;                       // the standard output, whole
  };
  const Job jobs[] = {
      {{"load", "t", "in.csv"}, {"load t: reading: 0 lines  0%", "load t: 0 of 300 records  0%"}, ""},
      {{"reindex", "t"}, {"reindex t: 0 of 300 records  0%", "reindex t: checking: 1 of 1,200 entries  0%"}, ""},
      {{"check", "t"}, {"check t: records: 0 of 300 records  0%", "check t: indexes: 1 of 1,200 entries  0%"},
       // The reindex before it filled every node but the last two of a level.
       "t: 300 active and 0 deleted records; 2 indexes, 20 blocks (0 free, 0 unused): no damage detected\n"},
  };
  for (const Job& j : jobs) {
    Ran r = zdb_on_terminal(j.args);
    EXPECT_EQ(r.status, 0) << j.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, j.out) << j.args[0];
    std::vector<std::string> lines = drawn(r.err);
    for (const std::string& l : j.first_lines)
      EXPECT_TRUE(has_line_starting(lines, l)) << j.args[0] << ": no line `" << l << "' in:\n" << r.err;
    // Gone at the end: the terminal shows nothing, and the last bytes
    // written were the erasure.
    EXPECT_EQ(toolstest::screen(r.err), std::vector<std::string>{""}) << j.args[0];
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\r') << j.args[0];
  }
}

TEST_F(Progress, QuietAndPipesGetNoLine) {
  Ran quiet = zdb_on_terminal({"load", "--quiet", "t", "in.csv"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  for (const char* c : {"check", "reindex"}) {
    Ran q = zdb_on_terminal({c, "t", "--quiet"});
    EXPECT_EQ(q.status, 0) << c;
    EXPECT_EQ(q.err, "") << c;
  }
  // On a pipe nothing but the data.
  Ran piped = zdb({"load", "t", "in.csv"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  for (const char* c : {"check", "reindex"}) {
    Ran p = zdb({c, "t"});
    EXPECT_EQ(p.status, 0) << c;
    EXPECT_EQ(p.err, "") << c;
  }
}

// A job in the background draws nothing on the terminal.
TEST_F(Progress, ABackgroundJobDrawsNothing) {
  Ran r = toolstest::run_on_terminal(dir_.dir(), {toolstest::zdb(), "load", "t", "in.csv"}, {}, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Ran check = toolstest::run_on_terminal(dir_.dir(), {toolstest::zdb(), "check", "t"}, {}, true);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out.rfind("t: 300 active and 0 deleted records", 0), 0u) << check.out;
  EXPECT_EQ(check.err, "");
}

// A message in the middle of a job is not written over the line: the
// line is erased first, the message stands alone on the terminal.
TEST_F(Progress, AMessageErasesTheLineFirst) {
  dir_.write("bad.csv", rows(200) + "k999,many\n");
  Ran r = zdb_on_terminal({"load", "t", "bad.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has_line_starting(drawn(r.err), "load t: reading: "));
  EXPECT_EQ(toolstest::screen(r.err),
            (std::vector<std::string>{"zdb: bad.csv: line 202: field qty: `many' is not a value of this field's type", ""}));
}

// The standard input as the load's input: no size, so no percent.
TEST_F(Progress, APipedInputHasNoPercent) {
  Ran r = toolstest::run_on_terminal(dir_.dir(), {"/bin/sh", "-c", "cat in.csv | '" + toolstest::zdb() + "' load t -"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = drawn(r.err);
  EXPECT_TRUE(has_line_starting(lines, "load t: reading: 0 lines")) << r.err;
  for (const std::string& l : lines) {
    if (l.rfind("load t: reading: ", 0) == 0) {
      EXPECT_EQ(l.find('%'), std::string::npos) << l;
    }
  }
  EXPECT_EQ(toolstest::screen(r.err), std::vector<std::string>{""});
}

// recover from a backup: a load into a logged file, the file put back as
// it was, then the log's changes made again.
TEST(RecoverProgress, DrawsALinePerStepAndErasesIt) {
  reliability::ScratchDir dir;
  ASSERT_EQ(reliability::make_shop(dir), "");
  const std::string data = dir.read("data/items"), index = dir.read("data/items.i");
  dir.write("in.csv", "code,qty,name\na1,1,one\na2,2,two\na3,3,three\n");
  reliability::Result load = reliability::zdb_shop(dir, {"load", "shop~items", "in.csv"});
  ASSERT_EQ(load.status, 0) << load.err;
  dir.write("data/items", data);
  dir.write("data/items.i", index);
  Ran r = toolstest::run_on_terminal(dir.path(), {toolstest::zdb(), "recover", "data/journal"},
                                     reliability::shop_env(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "shop~items: 3 changes made again\n");
  std::vector<std::string> lines = drawn(r.err);
  for (const char* l : {"recover data/journal: 0 of 3 changes  0%", "recover shop~items: indexing: ",
                        "recover shop~items: checking: "})
    EXPECT_TRUE(has_line_starting(lines, l)) << "no line `" << l << "' in:\n" << r.err;
  EXPECT_EQ(toolstest::screen(r.err), std::vector<std::string>{""});
  // And quiet.
  dir.write("data/items", data);
  dir.write("data/items.i", index);
  Ran quiet = toolstest::run_on_terminal(dir.path(), {toolstest::zdb(), "recover", "--quiet", "data/journal"},
                                         reliability::shop_env(dir));
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

struct LineCase {
  const char* label;
  const char* unit;
  tools::ProgressFigures f;
  size_t width;
  const char* line;
};

TEST(ProgressLine, TextFromTheFigures) {
  const LineCase cases[] = {
      {"load t", "records", {0, 0, 300, true, 0.0}, 0, "load t: 0 of 300 records  0%"},
      {"load t", "records", {150, 150, 300, true, 0.4}, 0, "load t: 150 of 300 records  50%"},
      {"load t", "records", {150, 150, 300, true, 3.0}, 0, "load t: 150 of 300 records  50%  50/s  0:03 left"},
      {"load big", "records", {1234567, 1234567, 10000000, true, 10.0}, 0,
       "load big: 1,234,567 of 10,000,000 records  12%  123,456/s  1:11 left"},
      {"load t: reading", "lines", {4000, 1000, 4000, false, 2.0}, 0,
       "load t: reading: 4,000 lines  25%  2,000/s  0:06 left"},
      {"load t: reading", "lines", {4000, 4000, 0, false, 2.0}, 0, "load t: reading: 4,000 lines  2,000/s"},
      {"x", "records", {10, 10, 1000000, true, 4000.0}, 0, "x: 10 of 1,000,000 records  0%  0/s  111110:00:00 left"},
      {"x", "records", {1, 1, 10000, true, 3.6}, 0, "x: 1 of 10,000 records  0%  0/s  9:59:56 left"},
      {"x", "records", {12, 20, 10, true, 1.0}, 0, "x: 12 of 10 records  100%  12/s  0:00 left"},
      {"check t: records", "records", {5, 5, 10, true, 1.0}, 20, "check t: records: 5 "},
  };
  for (const LineCase& c : cases) EXPECT_EQ(tools::progress_line(c.label, c.unit, c.f, c.width), c.line) << c.line;
}

}  // namespace
