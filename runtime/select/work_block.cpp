// work_block: writing SELECT's gathered work-file lines.
#include "select/work_block.h"

bool flush_work_block(std::FILE* out, std::string& block, size_t at) {
  if (block.empty() || block.size() < at) return true;
  const bool written = std::fwrite(block.data(), 1, block.size(), out) == block.size();
  block.clear();
  return written;
}
