// zrc_harness: see zrc_harness.h.
#include "zrc_harness.h"

#include <gtest/gtest.h>

#include "zasm.h"

// Drives zrc, zar and zdb inside one sandbox, where each step reads the files the step before it
// left. run_zrc leaves r.zr by default, compile_clean lists that same file again with -S, and
// compile_and_run hands the resulting r.rpt to zar. Arguments given to run_zrc replace the file
// name, so they must name the source themselves.
RunResult run_zrc(const ZarSandbox& box, const std::string& source, const std::vector<std::string>& args,
                  const std::string& name) {
  box.write_text(name, source);
  return box.run_program(ZRC_EXECUTABLE, args.empty() ? std::vector<std::string>{name} : args);
}

void compile_clean(const ZarSandbox& box, const std::string& source) {
  RunResult c = run_zrc(box, source);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.out, "");
  RunResult s = box.run_program(ZRC_EXECUTABLE, {"-S", "-o", "r.zasm", "r.zr"});
  ASSERT_EQ(s.status, 0) << s.err;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(assemble_report(box.read_text("r.zasm"), &bytes, &error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), box.read_text("r.rpt")) << "zasm of zrc -S differs";
}

RunResult compile_and_run(const ZarSandbox& box, const std::string& source, std::vector<std::string> args) {
  compile_clean(box, source);
  args.push_back("r.rpt");
  return box.run(args);
}

std::string page(const std::string& body, int lines) {
  int n = 0;
  for (char c : body) n += c == '\n';
  // A body of 2 lines on a page of 5 gets 3 newlines; a body that already fills the page comes
  // back unchanged.
  return body + std::string(n < lines ? lines - n : 0, '\n');
}

void make_data_file(const ZarSandbox& box, const std::string& schema) {
  box.write_text("schema.txt", schema);
  RunResult r = box.run_program(ZDB_EXECUTABLE, {"create", "--replace", "schema.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
}
