// fuzz_support: scratch directory, file writing and findings for the targets.
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace fuzz {

namespace {

// Empty until scratch_dir has made the directory, which is how scratch_dir and remove_scratch tell
// whether one exists.
std::string made_dir;

// Removes a directory with everything in it (targets may make
// sub-directories, such as a library directory's country/data).
void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const std::string path = dir + "/" + e->d_name;
      struct stat st;
      // lstat looks at the entry itself, so a symbolic link to a directory is unlinked as a link
      // and its target is never walked.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        remove_tree(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

void remove_scratch() {
  if (!made_dir.empty()) remove_tree(made_dir);
}

}  // namespace

const std::string& scratch_dir() {
  if (made_dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zarfuzz.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy ending in a zero byte.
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
    // A short write goes on from done; an error ends the loop and shows up as done below size.
    // With size 0 the loop is skipped, so data may be null.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == size;
}

void finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  // abort runs no atexit handlers, so the scratch directory is left behind with the files of the
  // failing input.
  std::abort();
}

}  // namespace fuzz
