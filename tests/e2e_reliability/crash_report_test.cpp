// crash_report_test: an updating zar report (INSERT, UPDATE and DELETE on
// an indexed, a hashed and a sequential logged file) killed with SIGKILL
// at points of its progress (10, or ZAR_CRASH_KILLS) (sizes of the growing transaction log, spread
// over a whole run's share of it). Afterwards `zdb check` is clean or
// `zdb reindex` repairs the file without touching a record; the records
// are those of the changes the log holds, with at most the last one not
// yet in the data file (the log is written before the record); and `zdb
// recover` from the backup and the log gives those same records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/address_sanitizer.h"
#include "run_program.h"
#include "shop_base.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;
using reliability::zdb_shop;
using reliability::ended;
using reliability::size_of;

#ifdef ZAR_ASAN
constexpr int kRows = 200;
#else
constexpr int kRows = 400;
#endif
constexpr int kHashedRows = 100;  // the hashed file has 211 slots

const char* kFiles[] = {"items", "codes", "notes"};

// Fields of the same name in two files are named by their number: code
// #0 and #3, text #4 and #6. Deletes every third record of each file, changes the others, then
// inserts one record into each.
const char* kReport = R"(file _parmf
file items path="shop~items" flags=1
var code
var qty
var name
file codes path="shop~codes" flags=1
var code
var text
file notes path="shop~notes" flags=1
var when
var text
file _varf
main:
    read @1 items
    test @2 codes_loop item ( eof items )
item:
    test @3 item_drop item_keep ( var qty const 3 rem const 0 eq )
item_drop:
    delete @4 items
    goto @5 main
item_keep:
    assign @6 qty ( var qty const 100000 add )
    update @7 items
    goto @8 main
codes_loop:
    read @10 codes
    test @11 notes_loop code ( eof codes )
code:
    test @12 code_drop code_keep ( var #3 const 3 rem const 0 eq )
code_drop:
    delete @13 codes
    goto @14 codes_loop
code_keep:
    assign @15 #4 ( str "changed" )
    update @16 codes
    goto @17 codes_loop
notes_loop:
    read @20 notes
    test @21 inserts note ( eof notes )
note:
    test @22 note_drop note_keep ( var when const 3 rem const 0 eq )
note_drop:
    delete @23 notes
    goto @24 notes_loop
note_keep:
    assign @25 #6 ( str "changed" )
    update @26 notes
    goto @27 notes_loop
inserts:
    assign @30 #0 ( str "new" )
    assign @30 qty ( const 7 )
    assign @30 name ( str "added" )
    insert @31 items
    assign @32 when ( const 999999 )
    assign @32 #6 ( str "added" )
    insert @33 notes
    end @34
)";

std::string csv(const std::string& file) {
  std::string s = file == "items" ? "code,qty,name\n" : file == "codes" ? "code,text\n" : "when,text\n";
  for (int i = 1; i <= (file == "codes" ? kHashedRows : kRows); ++i) {
    const std::string n = std::to_string(i);
    if (file == "items") s += "c" + n + "," + n + ",name" + n + "\n";
    else s += n + ",t" + n + "\n";
  }
  return s;
}

// The log without its last image record (and what follows it).
std::string without_last_image(const std::string& log) {
  auto word = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(log[at]) | (static_cast<uint8_t>(log[at + 1]) << 8)); };
  size_t at = 4, last_image = std::string::npos;
  while (at + 2 <= log.size()) {
    const size_t start = at;
    const int type = static_cast<uint8_t>(log[at + 2]);
    for (int item = 0; item < 3 && at + 2 <= log.size(); ++item) at += 2 + word(at);
    if (type == 5 || type == 6) last_image = start;
  }
  return last_image == std::string::npos ? log : log.substr(0, last_image);
}

std::map<std::string, std::string> dumps(const ScratchDir& dir) {
  std::map<std::string, std::string> m;
  for (const char* f : kFiles) m[f] = zdb_shop(dir, {"dump", std::string("data/") + f}).out;
  return m;
}

TEST(CrashReport, KilledUpdatingReportsLoseNothingAndRecoverGivesTheLiveRecords) {
  // 10 kill points; ZAR_CRASH_KILLS sets another number (by hand, longer).
  const char* kills_env = std::getenv("ZAR_CRASH_KILLS");
  const int kKills = kills_env != nullptr && std::atoi(kills_env) > 0 ? std::atoi(kills_env) : 10;
  ScratchDir dir;
  ASSERT_EQ(reliability::make_shop(dir), "");
  std::map<std::string, std::string> backup;
  for (const char* f : kFiles)
    for (const std::string ext : {"", ".d"}) backup[std::string(f) + ext] = dir.read("data/" + std::string(f) + ext);
  for (const char* f : kFiles) {
    dir.write(std::string(f) + ".csv", csv(f));
    Result r = zdb_shop(dir, {"load", std::string("shop~") + f, std::string(f) + ".csv"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The state every round starts from.
  std::map<std::string, std::string> loaded;
  for (const char* f : kFiles)
    for (const std::string ext : {"", ".d", ".i"}) loaded[std::string(f) + ext] = dir.read("data/" + std::string(f) + ext);
  loaded["journal"] = dir.read("data/journal");
  dir.write("r.zasm", kReport);
  Result a = reliability::run(dir, built("tools/zasm/zasm"), {"-o", "r.rpt", "r.zasm"});
  ASSERT_EQ(a.status, 0) << a.err;
  std::vector<std::string> env = reliability::shop_env(dir);
  env.push_back("TMPDIR=" + dir.path());
  auto restore = [&](const std::map<std::string, std::string>& files) {
    for (const auto& [p, b] : files) dir.write("data/" + p, b);
  };

  // A whole run: how much it adds to the log.
  Result whole = reliability::run(dir, built("runtime/zar"), {"r.rpt"}, env);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const uintmax_t run_bytes = size_of(dir.file("data/journal")) - loaded["journal"].size();
  ASSERT_GT(run_bytes, 0u);
  // The whole run changed, deleted and inserted as the report says.
  const std::map<std::string, std::string> done = dumps(dir);
  for (const auto& [f, has] : std::vector<std::pair<std::string, std::string>>{
           {"items", "\nc1,100001,name1\n"}, {"items", "\nnew,7,added\n"}, {"codes", "\n1,changed\n"},
           {"notes", "\n1,changed\n"}, {"notes", "\n999999,added\n"}})
    EXPECT_NE(done.at(f).find(has), std::string::npos) << f << ":\n" << done.at(f);
  for (const auto& [f, hasnt] : std::vector<std::pair<std::string, std::string>>{
           {"items", "\nc3,"}, {"codes", "\n3,"}, {"notes", "\n3,"}})
    EXPECT_EQ(done.at(f).find(hasnt), std::string::npos) << f << ": a record that should be deleted";

  std::mt19937 rng(20261226);
  int killed = 0, repaired = 0, last_not_written = 0;
  long records_checked = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    restore(loaded);
    const uintmax_t point = loaded["journal"].size() + rng() % (run_bytes + 1);
    reliability::Started s = reliability::start(dir, built("runtime/zar"), {"r.rpt"}, env);
    while (!ended(s.pid) && size_of(dir.file("data/journal")) < point)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    kill(s.pid, SIGKILL);
    Result r = reliability::finish(dir, s);
    if (r.signal == SIGKILL) ++killed;
    else ASSERT_EQ(r.status, 0) << r.err;

    for (const char* f : kFiles) {
      const std::string path = std::string("data/") + f;
      Result check = zdb_shop(dir, {"check", path});
      if (check.status == 0) continue;
      Result before = zdb_shop(dir, {"dump", path});
      Result reindex = zdb_shop(dir, {"reindex", path});
      ASSERT_EQ(reindex.status, 0) << f << ": " << check.out << reindex.err;
      Result again = zdb_shop(dir, {"check", path});
      ASSERT_EQ(again.status, 0) << f << ": " << again.out;
      EXPECT_EQ(zdb_shop(dir, {"dump", path}).out, before.out) << f << ": reindex changed a record";
      ++repaired;
    }
    const std::map<std::string, std::string> live = dumps(dir);
    for (const auto& [f, d] : live) records_checked += static_cast<long>(std::count(d.begin(), d.end(), '\n')) - 1;
    const std::string log = dir.read("data/journal");
    const std::map<std::string, std::string> live_files = [&] {
      std::map<std::string, std::string> m;
      for (const char* f : kFiles)
        for (const std::string ext : {"", ".d", ".i"}) m[std::string(f) + ext] = dir.read("data/" + std::string(f) + ext);
      return m;
    }();

    // From the backup: with the whole log, or without its last change.
    restore(backup);
    Result rec = zdb_shop(dir, {"recover", "data/journal"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::map<std::string, std::string> full = dumps(dir);
    if (full != live) {
      restore(backup);
      dir.write("cut.log", without_last_image(log));
      Result rec2 = zdb_shop(dir, {"recover", "cut.log"});
      ASSERT_EQ(rec2.status, 0) << rec2.err;
      EXPECT_EQ(dumps(dir), live) << "the live records are neither those of the log nor of the log but its last change";
      ++last_not_written;
    }
    dir.write("data/journal", log);
    restore(live_files);
  }
  EXPECT_GE(killed, 1);
  std::printf("crash: %d kill points, %d killed, %d files repaired by reindex, %d runs whose last logged change "
              "was not in the data file yet, %ld records checked, 0 lost\n",
              kKills, killed, repaired, last_not_written, records_checked);
}

}  // namespace
