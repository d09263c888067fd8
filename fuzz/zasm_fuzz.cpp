// zasm_fuzz: report assembler text from the fuzzer. Text that assembles is
// disassembled; when the report also passes the loader's checks, the
// listing must assemble again to the same bytes (an assembled report has
// zero reserved bytes, so the round trip is exact). A report that fails the
// code check is listed with the fault in a comment, not necessarily whole.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "load_report.h"
#include "zasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(text, &bytes, &error)) return 0;
  std::string listing;
  if (!disassemble(bytes, "fuzz.rpt", &listing, &error)) return 0;
  ReportImage image;
  std::string message;
  if (!load_report(bytes.data(), bytes.size(), "fuzz.rpt", image, &message)) return 0;
  // Names and texts are stored as C text: a zero byte in the source ends
  // them early, so such a source cannot come back whole.
  if (text.find('\0') != std::string::npos) return 0;
  std::vector<uint8_t> again;
  if (!assemble_report(listing, &again, &error)) fuzz::finding("the listing of an assembled report does not assemble");
  if (again != bytes) fuzz::finding("the listing of an assembled report assembles to other bytes");
  return 0;
}
