// stress_test: concurrent use of one small data base for a fixed time
// (ZAR_STRESS_SECONDS, 3 by default; longer by hand). Six processes at a
// time, each one of: `zdb load` of a batch of new rows into a logged
// indexed or sequential file (with or without --wait), `zdb dump`, `zdb
// check`, and a `zar` report that updates every record of the indexed
// file. Afterwards every row of every load that reported success is there
// exactly once and no row of any other load; every dump saw whole batches
// only; every refusal said why; `zdb check` is clean; and `zdb recover`
// from the backup and the log gives the same records as the live files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "shop_base.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;
using reliability::ended;

constexpr int kBatch = 40;     // rows per load
constexpr int kParallel = 6;   // processes at a time

enum class Op { LoadItems, LoadNotes, Dump, Check, Report };
const char* kOpNames[] = {"load items", "load notes", "dump", "check", "zar update"};

struct Running {
  reliability::Started started;
  Op op;
  int batch = -1;
  bool wait = false;
  std::string file;
};

std::string batch_rows(Op op, int batch) {
  std::string s = op == Op::LoadItems ? "code,qty,name\n" : "when,text\n";
  for (int i = 0; i < kBatch; ++i) {
    if (op == Op::LoadItems)
      s += "b" + std::to_string(batch) + "k" + std::to_string(i) + "," + std::to_string(i) + ",n\n";
    else
      s += std::to_string(batch * 1000 + i) + ",b" + std::to_string(batch) + "\n";
  }
  return s;
}

// The key of each data line of a dump: its first field.
std::vector<std::string> keys_of(const std::string& dump) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line.substr(0, line.find(',')));
  return out;
}

// The batch a key belongs to.
int batch_of_item(const std::string& code) { return std::atoi(code.c_str() + 1); }
int batch_of_note(const std::string& when) { return std::atoi(when.c_str()) / 1000; }

const char* kUpdateReport =
    "file _parmf\nfile items path=\"shop~items\" flags=1\nvar code\nvar qty\nvar name\nfile _varf\n"
    "main:\n"
    "    read @1 items\n"
    "    test @2 done more ( eof items )\n"
    "more:\n"
    "    assign @3 qty ( var qty const 1 add )\n"
    "    update @4 items\n"
    "    goto @5 main\n"
    "done:\n"
    "    end @6\n";

const char* kLocked = ": locked: another process is ";

TEST(Stress, ConcurrentLoadsDumpsChecksAndReportsLoseNothing) {
  const char* secs = std::getenv("ZAR_STRESS_SECONDS");
  const int seconds = secs != nullptr && std::atoi(secs) > 0 ? std::atoi(secs) : 3;
  ScratchDir dir;
  ASSERT_EQ(reliability::make_shop(dir), "");
  std::map<std::string, std::string> backup;
  for (const char* p : {"items", "items.d", "notes", "notes.d"}) backup[p] = dir.read(std::string("data/") + p);
  dir.write("update.zasm", kUpdateReport);
  ASSERT_EQ(reliability::run(dir, built("tools/zasm/zasm"), {"-o", "update.rpt", "update.zasm"}).status, 0);
  std::vector<std::string> env = reliability::shop_env(dir);
  env.push_back("TMPDIR=" + dir.path());
  const std::string zdb = built("tools/zdb/zdb");

  std::mt19937 rng(20261226);
  std::vector<Running> running;
  std::map<std::string, int> ops, refusals, failures;
  std::set<int> items_written, notes_written, items_tried, notes_tried;
  std::vector<std::string> problems;
  int next_batch = 0, started = 0, whole_dumps = 0;
  auto finish = [&](Running& r) {
    Result res = reliability::finish(dir, r.started);
    const std::string what = kOpNames[static_cast<int>(r.op)];
    ++ops[what];
    if (res.signal != 0) {
      problems.push_back(what + " ended by signal " + std::to_string(res.signal));
      return;
    }
    const bool refused = res.err.find(kLocked) != std::string::npos ||
                         res.err.find("unable to lock file") != std::string::npos;
    if (res.status != 0) {
      if (!refused || r.wait) {
        ++failures[what];
        problems.push_back(what + " failed without a lock refusal: " + res.err + res.out);
      } else {
        ++refusals[what];
        // One line naming the file and the reason.
        if (r.op != Op::Report && res.err != "zdb: " + r.file + kLocked + "changing it (--wait waits until it is done)\n" &&
            res.err != "zdb: " + r.file + kLocked + "reading it (--wait waits until it is done)\n")
          problems.push_back(what + " refused with: " + res.err);
      }
      return;
    }
    if (r.op == Op::LoadItems) items_written.insert(r.batch);
    if (r.op == Op::LoadNotes) notes_written.insert(r.batch);
    if (r.op == Op::Dump) {
      // A dump never sees a load half done.
      std::map<int, int> per_batch;
      bool items = r.file == "shop~items";
      for (const std::string& k : keys_of(res.out)) ++per_batch[items ? batch_of_item(k) : batch_of_note(k)];
      for (auto [b, n] : per_batch)
        if (n != kBatch) problems.push_back("a dump saw " + std::to_string(n) + " rows of batch " + std::to_string(b));
      ++whole_dumps;
    }
    if (r.op == Op::Check && res.out.find("no damage detected") == std::string::npos)
      problems.push_back("check: " + res.out);
  };

  const auto stop_at = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < stop_at || !running.empty()) {
    for (size_t i = 0; i < running.size();) {
      if (ended(running[i].started.pid)) {
        finish(running[i]);
        running.erase(running.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    while (std::chrono::steady_clock::now() < stop_at && running.size() < kParallel) {
      Running r;
      r.op = static_cast<Op>(rng() % 5);
      r.wait = rng() % 2 == 0;
      std::vector<std::string> args;
      const bool on_items = r.op == Op::LoadItems || r.op == Op::Report || rng() % 2 == 0;
      r.file = on_items ? "shop~items" : "shop~notes";
      switch (r.op) {
        case Op::LoadItems:
        case Op::LoadNotes: {
          r.batch = next_batch++;
          const std::string csv = "batch" + std::to_string(r.batch) + ".csv";
          dir.write(csv, batch_rows(r.op, r.batch));
          r.file = r.op == Op::LoadItems ? "shop~items" : "shop~notes";
          (r.op == Op::LoadItems ? items_tried : notes_tried).insert(r.batch);
          args = {"load", r.file, csv};
          break;
        }
        case Op::Dump: args = {"dump", r.file}; break;
        case Op::Check: args = {"check", r.file}; break;
        case Op::Report: r.wait = false; break;
      }
      if (r.wait && r.op != Op::Report) args.insert(args.begin() + 1, "--wait");
      r.started = r.op == Op::Report ? reliability::start(dir, built("runtime/zar"), {"update.rpt"}, env)
                                     : reliability::start(dir, zdb, args, env);
      ++started;
      running.push_back(r);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  for (const std::string& p : problems) ADD_FAILURE() << p;
  // Every row of a load that said it was written is there exactly once;
  // nothing of a load that was refused.
  long records_checked = 0;
  for (const char* file : {"shop~items", "shop~notes"}) {
    const bool items = std::string(file) == "shop~items";
    Result dump = reliability::run(dir, zdb, {"dump", file}, env);
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::map<int, std::set<std::string>> per_batch;
    std::set<std::string> seen;
    for (const std::string& k : keys_of(dump.out)) {
      EXPECT_TRUE(seen.insert(k).second) << file << ": " << k << " twice";
      per_batch[items ? batch_of_item(k) : batch_of_note(k)].insert(k);
      ++records_checked;
    }
    const std::set<int>& written = items ? items_written : notes_written;
    for (int b : written) EXPECT_EQ(per_batch[b].size(), static_cast<size_t>(kBatch)) << file << ": batch " << b << " lost rows";
    for (const auto& [b, keys] : per_batch)
      EXPECT_TRUE(written.count(b)) << file << ": batch " << b << " is there, its load did not say so";
    Result check = reliability::run(dir, zdb, {"check", file}, env);
    EXPECT_EQ(check.status, 0) << check.out;
  }
  // The log of all those runs brings the same records back from the backup.
  std::map<std::string, std::string> live;
  for (const char* file : {"shop~items", "shop~notes"}) live[file] = reliability::run(dir, zdb, {"dump", file}, env).out;
  for (const auto& [p, bytes] : backup) dir.write("data/" + p, bytes);
  Result rec = reliability::run(dir, zdb, {"recover", "data/journal"}, env);
  EXPECT_EQ(rec.status, 0) << rec.err;
  for (const char* file : {"shop~items", "shop~notes"})
    EXPECT_EQ(reliability::run(dir, zdb, {"dump", file}, env).out, live[file]) << file << " recovered differently";

  std::printf("stress: %d s, %d processes (%d at a time), %d batches tried, %zu + %zu loads written, %ld records checked\n",
              seconds, started, kParallel, next_batch, items_written.size(), notes_written.size(), records_checked);
  for (const auto& [what, n] : ops)
    std::printf("  %-10s %4d runs, %3d refused (said why), %d failed\n", what.c_str(), n, refusals[what], failures[what]);
  std::printf("  dumps that saw only whole batches: %d\n", whole_dumps);
  EXPECT_GT(items_written.size() + notes_written.size(), 0u);
}

}  // namespace
