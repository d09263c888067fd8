// dcanon: the canonical form of a path: absolute (relative paths are taken
// from the current directory), with ".", ".." and repeated "/" resolved and
// symbolic links kept; case kept. False (errno set) when the current
// directory cannot be read or the result is longer than kCanonicalPathMax.
#include "d/d.h"
#include "sys/sysfile.h"

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

bool dcanon(const char* path, std::string& out) {
  std::string whole;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (sys::current_dir(cwd, sizeof cwd) != 0) return false;
    whole = cwd;
    whole += '/';
  }
  whole += path;

  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  out.clear();
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  if (out.empty()) out = "/";
  if (out.size() > kCanonicalPathMax) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}
