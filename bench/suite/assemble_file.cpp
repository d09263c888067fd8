// assemble_file: assemble_report into a byte vector, written out whole.
#include "assemble_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "zasm.h"

namespace suite {

bool assemble_to(const char* text, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(text, &bytes, &error)) {
    std::fprintf(stderr, "zasm: %s\n", error.c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush pushes buffered bytes out before the stream's state is read, so a path that can't be
  // opened or a failed write also gives false, though with no message.
  return bool(out.flush());
}

}  // namespace suite
