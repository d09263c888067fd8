// The tutorial of docs/language.md, taken from the document itself: its two
// schemas made with zdb, its whole report compiled by zrc and run by zar
// over a few records, so that what a reader copies from it runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "zrc_harness.h"

namespace {

std::string document() {
  std::ifstream in(std::string(ZAR_SOURCE_DIR) + "/docs/language.md", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The indented code block that starts with first_line, without its indent.
std::string code_block(const std::string& doc, const std::string& first_line) {
  const size_t start = doc.find("    " + first_line + "\n");
  if (start == std::string::npos) return "";
  std::string out;
  std::istringstream in(doc.substr(start));
  std::string line;
  while (std::getline(in, line) && (line.empty() || line.compare(0, 4, "    ") == 0)) out += line.substr(line.empty() ? 0 : 4) + "\n";
  while (out.size() > 1 && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

TEST(ZrcDocs, TheTutorialReportRuns) {
  const std::string doc = document();
  const std::string schemas = code_block(doc, "# customers               # orders");
  const std::string report = code_block(doc, "# sales.zr: orders of 100 or more by region, with customer names");
  ASSERT_NE(schemas, "");
  ASSERT_NE(report, "");
  // The two schemas stand side by side, the second from column 27.
  std::string left, right;
  std::istringstream in(schemas);
  for (std::string line; std::getline(in, line);) {
    left += line.substr(0, std::min<size_t>(26, line.size())) + "\n";
    if (line.size() > 26) right += line.substr(26) + "\n";
  }
  ZarSandbox box;
  make_data_file(box, left);
  make_data_file(box, right);
  box.write_text("c.csv", "custno,name,city\n1,Smith,Oslo\n2,Jones,Bergen\n");
  box.write_text("o.csv",
                 "orderno,custno,region,amount,day\n1,1,NORTH,150,01/02/2026\n2,2,SOUTH,99,01/02/2026\n"
                 "3,2,NORTH,300,01/03/2026\n4,1,SOUTH,100,01/04/2026\n");
  ASSERT_EQ(box.run_program(ZDB_EXECUTABLE, {"load", "customers", "c.csv"}).status, 0);
  ASSERT_EQ(box.run_program(ZDB_EXECUTABLE, {"load", "orders", "o.csv"}).status, 0);
  RunResult r = compile_and_run(box, report, {"-t1", "-b20", "-l20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page("Sales over 100 by region                                   Page 1\n"
                        "\n"
                        "Region NORTH\n"
                        "       2 Jones                     300.00\n"
                        "       1 Smith                     150.00\n"
                        "                              ------------\n"
                        "         Total NORTH                450.00\n"
                        "\n"
                        "Region SOUTH\n"
                        "       1 Smith                     100.00\n"
                        "                              ------------\n"
                        "         Total SOUTH                100.00\n"
                        "\n"
                        "    3 orders                        550.00\n",
                        20));
}

}  // namespace
