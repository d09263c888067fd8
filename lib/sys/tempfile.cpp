// tempfile: names of the form DIR/PPCCCNNN, made without ever opening a file
// that already exists.
#include "sys/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

unsigned g_counter = 0;  // 16-bit in effect; the name shows its low 15 bits
long g_process = -1;     // read once

const char* temp_dir() {
  const char* d = std::getenv("TMPDIR");
  return d != nullptr && d[0] != '\0' ? d : "/tmp";
}

void put_digits(char* at, unsigned long x) {
  for (int i = 0; i < kTempDigits; ++i, x >>= 5) at[i] = kDigits[x & 31];
}

// DIR "/" PREFIX COUNTER PROCESS into name; false when it does not fit.
bool form_name(const char* prefix, unsigned counter, char* name, size_t size) {
  const char* dir = temp_dir();
  const size_t dir_len = std::strlen(dir);
  size_t prefix_len = 0;
  while (prefix != nullptr && prefix_len < 2 && prefix[prefix_len] != '\0') ++prefix_len;
  const size_t total = dir_len + 1 + prefix_len + 2 * kTempDigits;
  if (size == 0 || total >= size) {
    if (size > 0) name[0] = '\0';
    return false;
  }
  if (g_process < 0) g_process = static_cast<long>(getpid());
  char* p = name;
  std::memcpy(p, dir, dir_len);
  p += dir_len;
  *p++ = '/';
  std::memcpy(p, prefix, prefix_len);
  p += prefix_len;
  put_digits(p, counter);
  put_digits(p + kTempDigits, static_cast<unsigned long>(g_process));
  p[2 * kTempDigits] = '\0';
  return true;
}

}  // namespace

bool temp_file_next_name(const char* prefix, char* name, size_t size) {
  return form_name(prefix, g_counter, name, size);
}

int temp_file_create(const char* prefix, char* name, size_t size, int mode, int flags) {
  for (int tries = 0; tries < kTempCounterRange; ++tries) {
    const unsigned counter = g_counter;
    g_counter = (g_counter + 1) & 0xFFFF;
    if (!form_name(prefix, counter, name, size)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // Temporary files are their owner's alone, whatever the mode asked.
    int fd = open(name, flags | O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0700);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace sys
