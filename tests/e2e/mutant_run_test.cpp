// Damaged reports that the loader accepts run without a sanitizer report or
// a crash: the interpreter reads only code the load-time walk checked.
// Mutants that loop forever are ended by the test; fixed seed.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "load_report.h"
#include "support/zar_run.h"
#include "zasm.h"

namespace {

const char* kReport = R"(
proc one
proc two
main:
    call @1 one
    .word 11 2
    call @3 two
    goto @4 last
one:
    call @5 two
    return @6
two:
    return @7
last:
    end @8
)";

TEST(MutantRun, AcceptedMutantsRunSafely) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(assemble_report(kReport, &good, &error)) << error;
  size_t code_words = static_cast<size_t>(good[2] | (good[3] << 8));
  std::mt19937 rng(7);
  int ran = 0;
  for (int round = 0; round < 2000 && ran < 40; ++round) {
    std::vector<uint8_t> bytes = good;
    size_t at = 4 + 2 * (rng() % (code_words + 1));  // MAIN entry or a code word
    int16_t values[] = {-1, 0, 1, 2, 3, 4, 5, 9, 11, 13, 20, 30, 31};
    int16_t v = values[rng() % 13];
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    ReportImage im;
    std::string message;
    if (!load_report(bytes.data(), bytes.size(), "m", im, &message)) continue;
    ++ran;
    ZarSandbox box;
    box.write_file("m.rpt", bytes);
    int pid = box.start({"-d", "-P0", "m.rpt"});
    RunResult r;
    if (!box.wait(pid, 300, &r)) {  // a loop the mutation made
      kill(pid, SIGKILL);
      ASSERT_TRUE(box.wait(pid, 10000, &r));
      continue;
    }
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ran, 40);
}

}  // namespace
