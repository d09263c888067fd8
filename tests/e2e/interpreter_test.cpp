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
  for (int i = 0; i < 2000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(std::string(mask) + ":", 0) == 0) {
        unsigned long long bits = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        if (bits & (1ull << (SIGINT - 1))) return true;
      }
    }
    usleep(5000);
  }
  return false;
}

// Runs the report with -d and returns the trace after the table dump.
std::string trace_after_dump(const RunResult& r) {
  size_t at = r.err.find("\n\f");
  return at == std::string::npos ? r.err : r.err.substr(at + 2);
}

TEST(Interpreter, EndOfCodeStopsAtOnce) {
  ZarSandbox box;
  box.assemble("r.rpt", kEndOnly);
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) + "7\tEnd of code\n");
}

TEST(Interpreter, CallReturnAndGoto) {
  ZarSandbox box;
  box.assemble("r.rpt", R"(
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
)");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) +
                                     "10\tCALL\treport_sub\n"
                                     "20\tRETURN\n"
                                     "11\tCALL\tundefined\n"
                                     "30\tRETURN\n"
                                     "12\tGOTO\t40\n"
                                     "40\tEnd of code\n");
}

TEST(Interpreter, ReturnInTheMainProgramEndsIt) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n return @5\n end @6\n");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) + "5\tRETURN\n");
}

TEST(Interpreter, NestedCallsReturnInOrder) {
  ZarSandbox box;
  box.assemble("r.rpt", R"(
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
)");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) +
                                     "1\tCALL\touter\n3\tCALL\tinner\n5\tRETURN\n4\tRETURN\n2\tEnd of code\n");
}

TEST(Interpreter, UnknownOpcodesAreSkipped) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n .word 11 5\n .word 0 6\n .word 31 7\n end @8\n");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r),
            std::string(kTraceHeader) + "5\tBad code: 11\n6\tBad code: 0\n7\tBad code: 31\n8\tEnd of code\n");
}

TEST(Interpreter, UnknownOpcodesAreSilentWithoutTrace) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n .word 11 5\n end @8\n");
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Interpreter, OpcodeMinusOneEndsTheRun) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n .word -1 8\n");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) + "8\tBad code: -1\n");
}

TEST(Interpreter, CallStackHoldsTwentyFiveEntries) {
  // The main run's empty entry and 24 return addresses fit; the 25th CALL
  // overflows the stack.
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n call @1 main\n end @2\n");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  std::string calls;
  for (int i = 0; i < 25; ++i) calls += "1\tCALL\tundefined\n";
  EXPECT_EQ(trace_after_dump(r), std::string(kTraceHeader) + calls + "zar: call stack overflow\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

struct LaterStatement {
  const char* code;
  const char* message;
};

TEST(Interpreter, StatementsOfLaterIssuesStopClearly) {
  const char* tables = "file data path=\"d\"\nvar x type=real\n";
  const LaterStatement cases[] = {
      {"select @3 all data next 0 0 0\nnext:\n end @4", "SELECT"},
      {"open @3 data\n end @4", "Open"},
      {"read @3 data\n end @4", "READ"},
      {"update @3 data\n end @4", "UPDATE"},
      {"delete @3 data\n end @4", "DELETE"},
      {"insert @3 data\n end @4", "INSERT"},
  };
  for (const LaterStatement& c : cases) {
    SCOPED_TRACE(c.message);
    ZarSandbox box;
    box.assemble("r.rpt", std::string(tables) + "main:\n " + c.code + "\n");
    RunResult r = box.run({"-P0", "r.rpt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zar: ") + c.message + " statement is not supported yet\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Interpreter, InterruptCleansUpAndEndsWithStatusOne) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n goto @1 main\n");
  int pid = box.start({"-P0", "r.rpt"});
  RunResult r;
  ASSERT_TRUE(interrupt_state(pid, "SigCgt"));  // the handler is armed
  kill(pid, SIGINT);
  ASSERT_TRUE(box.wait(pid, 10000, &r));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

TEST(Interpreter, InterruptIgnoredAtStartStaysIgnored) {
  ZarSandbox box;
  box.assemble("r.rpt", "main:\n goto @1 main\n");
  int pid = box.start({"-P0", "r.rpt"}, /*ignore_interrupt=*/true);
  RunResult r;
  ASSERT_TRUE(interrupt_state(pid, "SigIgn"));
  kill(pid, SIGINT);
  EXPECT_FALSE(box.wait(pid, 300, &r));  // SIGINT did not end it
  kill(pid, SIGKILL);
  ASSERT_TRUE(box.wait(pid, 10000, &r));
  EXPECT_EQ(r.status, 128 + SIGKILL);
}

}  // namespace
