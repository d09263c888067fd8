// fuzz_support: scratch directory, file writing and findings for the targets.
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace fuzz {

namespace {

std::string made_dir;

// Removes the files of the scratch directory (it holds no sub-directories)
// and the directory itself.
void remove_scratch() {
  if (made_dir.empty()) return;
  if (DIR* d = opendir(made_dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      unlink((made_dir + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(made_dir.c_str());
}

}  // namespace

const std::string& scratch_dir() {
  if (made_dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zarfuzz.XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back(0);
    if (mkdtemp(b.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    made_dir = b.data();
    std::atexit(remove_scratch);
  }
  return made_dir;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == size;
}

void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fuzz
