// The statement interpreter: GOTO, CALL, RETURN, End of code, unknown
// opcodes, the call stack limit and the statements of later issues, seen
// through the trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "e2e/e2e_texts.h"
#include "support/zar_run.h"

namespace {

// Whether the process has SIGINT in the given mask line of /proc/PID/status
// ("SigCgt" caught, "SigIgn" ignored); waits up to 10 s for it.
bool interrupt_state(int pid, const char* mask) {
  // The limit is 2000 tries with a pause of 5000 microseconds, which makes 10 seconds. The file is
  // opened anew in each try, so that each reads the process's present state; if it can't be
  // opened, the try just finds no line.
  for (int i = 0; i < 2000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(std::string(mask) + ":", 0) == 0) {
        // The mask is hexadecimal without a prefix, and signal n has bit n - 1: for SIGINT, which
        // is 2, the value tested is 0x2.
        unsigned long long bits = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        if (bits & (1ull << (SIGINT - 1))) return true;
      }
    }
    usleep(5000);
  }
  return false;
}

// The CALL that overflows is itself traced before the error, so there are 25 lines, not 24.
std::string call_stack_overflow_trace() {
  std::string calls;
  for (int i = 0; i < 25; ++i) calls += "1\tCALL\tundefined\n";
  return calls + "zar: call stack overflow\n";
}

// One report run with the trace on. The expected text is a std::string because it is put together
// from the table dump, the trace header and the trace lines.
struct TracedRun {
  const char* title;
  const char* report;
  std::string err;  // the whole error output of zar -d
  int status;
};

TEST(Interpreter, TracedRuns) {
  // The size given to empty_dump counts 16-bit code words: End of code and RETURN take two (opcode
  // and line number), CALL and GOTO take three with their target. So "call @1 main" and "end @2"
  // make 3 + 2 = 5.
  const TracedRun cases[] = {
      {"End of code stops at once", kEndOnly, empty_dump(2) + kTraceHeader + "7\tEnd of code\n", 0},
      {"CALL, RETURN and GOTO", R"(
proc report_sub start=sub
main:
    call @10 sub
    call @11 nowhere
    goto @12 done
sub:
    return @20
nowhere:
    return @30
done:
    end @40
)",
       empty_dump(15, 0, " 0\treport_sub         9\n") + kTraceHeader +
           "10\tCALL\treport_sub\n"
           "20\tRETURN\n"
           "11\tCALL\tundefined\n"
           "30\tRETURN\n"
           "12\tGOTO\t40\n"
           "40\tEnd of code\n",
       0},
      {"RETURN in the main program ends it", "main:\n return @5\n end @6\n",
       empty_dump(4) + kTraceHeader + "5\tRETURN\n", 0},
      {"nested calls return in order", R"(
proc outer
proc inner
main:
    call @1 outer
    end @2
outer:
    call @3 inner
    return @4
inner:
    return @5
)",
       empty_dump(12, 0, " 0\touter              5\n 1\tinner             10\n") + kTraceHeader +
           "1\tCALL\touter\n3\tCALL\tinner\n5\tRETURN\n4\tRETURN\n2\tEnd of code\n",
       0},
      {"unknown opcodes are skipped", "main:\n .word 11 5\n .word 0 6\n .word 31 7\n end @8\n",
       empty_dump(8) + kTraceHeader + "5\tBad code: 11\n6\tBad code: 0\n7\tBad code: 31\n8\tEnd of code\n", 0},
      {"opcode -1 ends the run", "main:\n .word -1 8\n", empty_dump(2) + kTraceHeader + "8\tBad code: -1\n", 0},
      // The main run's empty entry and 24 return addresses fit; the 25th
      // CALL overflows the call stack.
      {"call stack holds 25 entries", "main:\n call @1 main\n end @2\n",
       empty_dump(5) + kTraceHeader + call_stack_overflow_trace(), 1},
  };
  for (const TracedRun& c : cases) {
    SCOPED_TRACE(c.title);
    ZarSandbox box;
    box.assemble("r.rpt", c.report);
    // With -d both the dump and the trace go to the error output, so one comparison checks their
    // text and their order.
    RunResult r = box.run({"-d", "-P0", "r.rpt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// The same opcode 11 gives a "Bad code" line in the traced runs; without -d it must leave no
// message and not change the status.
TEST(Interpreter, UnknownOpcodesAreSilentWithoutTrace) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n .word 11 5\n end @8\n");
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Interpreter, SelectOnAnEmptyFileGoesOnAtItsContinuation) {
  ZarSandbox box;
  box.make_data_file("d", "field x real\n");
  // The three zeros stand where the loader's cases put a condition, a condition tree and a sort
  // list, so this SELECT has none of them. The file has no records, so the "yes" from eof shows
  // that the run went on at next.
  box.assemble("r.rpt",
               "file data path=\"d\"\nvar x type=real\nmain:\n select @3 all data next 0 0 0\nnext:\n"
               " open @4 data\n print @5 value ( eof data )\n end @6\n");
  RunResult r = box.run({"-t1", "-l2", "-b2", "r.rpt"});
  EXPECT_EQ(r.out, "yes\n\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Interpreter, InterruptCleansUpAndEndsWithStatusOne) {
  ZarSandbox box;
  // The report jumps to itself forever, so only the signal can end the run.
  box.assemble("r.rpt", "main:\n goto @1 main\n");
  int pid = box.start({"-P0", "r.rpt"});
  RunResult r;
  ASSERT_TRUE(interrupt_state(pid, "SigCgt"));  // the handler is armed
  // Sent before the handler is armed, SIGINT would kill the process by its default action, and the
  // status would not be the 1 expected below.
  kill(pid, SIGINT);
  ASSERT_TRUE(box.wait(pid, 10000, &r));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST(Interpreter, InterruptIgnoredAtStartStaysIgnored) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n goto @1 main\n");
  // An ignored signal stays ignored across exec, so zar finds SIGINT ignored when it starts and
  // has to leave it so.
  int pid = box.start({"-P0", "r.rpt"}, /*ignore_interrupt=*/true);
  RunResult r;
  ASSERT_TRUE(interrupt_state(pid, "SigIgn"));
  kill(pid, SIGINT);
  EXPECT_FALSE(box.wait(pid, 300, &r));  // SIGINT did not end it
  // SIGKILL can't be ignored, and the endless report needs it to end. A death by signal is
  // reported as 128 plus its number, here 128 + 9 = 137.
  kill(pid, SIGKILL);
  ASSERT_TRUE(box.wait(pid, 10000, &r));
  EXPECT_EQ(r.status, 128 + SIGKILL);
}

}  // namespace
