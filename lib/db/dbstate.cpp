// dbstate: the directory routines' shared state and their bounded helpers
// for stored text fields; dbreset, the test seam that forgets the state.
#include "db/dbstate.h"

#include <cstring>

#include "d/d.h"
#include "err/derror.h"

namespace db {

DataBaseEntry& current_database() {
  static DataBaseEntry entry{};
  return entry;
}

DataBaseEntry& kept_database() {
  static DataBaseEntry entry{};
  return entry;
}

LogicalFileEntry& kept_logical_file() {
  static LogicalFileEntry entry{};
  return entry;
}

bool field_equals(const char* field, size_t width, const char* text) {
  size_t n = std::strlen(text);
  if (n > width) return false;
  if (std::memcmp(field, text, n) != 0) return false;
  return n == width || field[n] == '\0';
}

bool field_terminated(const char* field, size_t width) {
  return std::memchr(field, '\0', width) != nullptr;
}

void field_text(const char* field, size_t width, char* out) {
  size_t n = strnlen(field, width);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

void close_keeping_error(FileControlBlock* file) {
  const ErrorRecord saved = derrsave();
  dclose(file);
  derrrestore(saved);
}

}  // namespace db

void dbreset() {
  db::current_database() = DataBaseEntry{};
  db::kept_database() = DataBaseEntry{};
  db::kept_logical_file() = LogicalFileEntry{};
}
