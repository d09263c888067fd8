// version: the one version of our tools, and the line each prints for
// --version.
#pragma once

#include <cstdio>

namespace tools {

// Changed with every release of the tools together.
inline constexpr char kVersion[] = "1.0.0";

// Prints "TOOL (zar tools) VERSION" on the standard output. Returns the
// exit status: 0, or 1 when the line could not be written.
inline int print_version(const char* tool) {
  std::printf("%s (zar tools) %s\n", tool, kVersion);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: write error on standard output\n", tool);
    return 1;
  }
  return 0;
}

}  // namespace tools
