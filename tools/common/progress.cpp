// progress: draws and erases the progress line on the error output.
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "sys/syswrite.h"

namespace tools {
namespace {

constexpr auto kRefresh = std::chrono::milliseconds(250);
constexpr double kSettle = 0.5;  // seconds before a rate means anything

bool g_quiet = false;
Progress* g_active = nullptr;  // the innermost job whose line is on

// 1234567 as "1,234,567".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Seconds as "M:SS", or "H:MM:SS" from an hour on.
std::string clock_text(double seconds) {
  uint64_t s = seconds < 0 ? 0 : static_cast<uint64_t>(seconds + 0.5);
  char b[48];
  if (s >= 3600)
    std::snprintf(b, sizeof b, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
  else
    std::snprintf(b, sizeof b, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
  return b;
}

// Columns of the terminal on the error output, 0 when it cannot be told.
size_t terminal_width() {
  struct winsize w {};
  return ioctl(2, TIOCGWINSZ, &w) == 0 ? w.ws_col : 0;
}

// Whether this process is in the terminal's foreground: a job moved to the
// background writes nothing there (with `stty tostop` the write would stop it).
bool in_foreground() { return tcgetpgrp(2) == getpgrp(); }

void put(const std::string& s) { (void)sys::write_bytes(2, s.data(), s.size()); }

}  // namespace

void set_progress_quiet(bool quiet) { g_quiet = quiet; }

std::string progress_line(const std::string& label, const char* unit, const ProgressFigures& f, size_t width) {
  std::string line = label + ": " + grouped(f.done);
  if (f.total > 0 && f.total_in_units) line += " of " + grouped(f.total);
  line += std::string(" ") + unit;
  const bool known = f.total > 0;
  const uint64_t position = known && f.position > f.total ? f.total : f.position;
  if (known) line += "  " + std::to_string(position * 100 / f.total) + "%";
  if (f.elapsed >= kSettle) {
    line += "  " + grouped(static_cast<uint64_t>(static_cast<double>(f.done) / f.elapsed)) + "/s";
    if (known && position > 0) {
      double left = f.elapsed * static_cast<double>(f.total - position) / static_cast<double>(position);
      line += "  " + clock_text(left) + " left";
    }
  }
  if (width > 0 && line.size() > width) line.resize(width);
  return line;
}

Progress::Progress(std::string label, const char* unit, uint64_t total)
    : label_(std::move(label)), unit_(unit) {
  figures_.total = total;
  shown_ = !g_quiet && isatty(2) == 1;
  start_ = next_draw_ = std::chrono::steady_clock::now();
  if (shown_) {
    outer_ = g_active;
    if (outer_ != nullptr) outer_->erase();
    g_active = this;
  }
}

Progress::~Progress() { finish(); }

void Progress::set_total(uint64_t total, bool in_units) {
  figures_.total = total;
  figures_.total_in_units = in_units;
}

void Progress::draw() {
  auto now = std::chrono::steady_clock::now();
  next_draw_ = now + kRefresh;
  if (g_active != this) return;  // a job inside this one has the line
  if (!in_foreground()) return;
  figures_.elapsed = std::chrono::duration<double>(now - start_).count();
  size_t width = terminal_width();
  std::string line = progress_line(label_, unit_, figures_, width > 1 ? width - 1 : 0);
  std::string out = "\r" + line;
  if (line.size() < drawn_) out += std::string(drawn_ - line.size(), ' ') + "\r" + line;
  put(out);
  drawn_ = line.size();
}

void Progress::erase() {
  if (drawn_ == 0 || !in_foreground()) return;
  put("\r" + std::string(drawn_, ' ') + "\r");
  drawn_ = 0;
}

void Progress::finish() {
  if (!shown_) return;
  erase();
  shown_ = false;
  if (g_active == this) g_active = outer_;
  if (g_active != nullptr) g_active->next_draw_ = std::chrono::steady_clock::now();
}

void progress_clear() {
  if (g_active != nullptr) {
    g_active->erase();
    g_active->next_draw_ = std::chrono::steady_clock::now();
  }
}

}  // namespace tools
