// progress: the progress line of a long job. While a job runs and the
// error output is a terminal, one line there says how far it is (units
// done, percent, rate, time left), redrawn a few times a second and erased
// when the job ends (only while the job is in the foreground). When the
// error output is not a terminal, or after set_progress_quiet(true),
// nothing at all is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tools {

// Turns every progress line of this process off (--quiet), or on again.
void set_progress_quiet(bool quiet);

// How far a job is, as the line shows it.
struct ProgressFigures {
  uint64_t done = 0;      // units done (records, lines)
  uint64_t position = 0;  // how far through the whole, in the units of total
  uint64_t total = 0;     // the whole, 0 when not known
  bool total_in_units = true;  // total counts the units of done ("N of TOTAL")
  double elapsed = 0;     // seconds since the job started
};

// The text of the line: "LABEL: DONE[ of TOTAL] UNIT  P%  RATE/s  M:SS left",
// the percent and time left only when the total is known, the rate and time
// left only once a moment has passed. Cut to width characters (0: no cut).
std::string progress_line(const std::string& label, const char* unit, const ProgressFigures& f, size_t width);

class Progress {
 public:
  // A job called label counting unit ("records") out of total (0: not
  // known). The line is drawn at the first update.
  Progress(std::string label, const char* unit, uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The whole in other units than done counts (bytes of the input, while
  // done counts lines); update's position is then given in those units.
  void set_total(uint64_t total, bool in_units);

  // Records how far the job is; redraws the line when a refresh is due.
  // Costs a test when nothing is shown, and a clock read every few calls
  // when the line is on.
  void update(uint64_t done) { update(done, done); }
  void update(uint64_t done, uint64_t position) {
    if (!shown_) return;
    figures_.done = done;
    figures_.position = position;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    skip_ = kSkipped;
    if (std::chrono::steady_clock::now() >= next_draw_) draw();
  }

  // Erases the line; nothing is drawn after it.
  void finish();

 private:
  friend void progress_clear();
  void draw();
  void erase();

  std::string label_;
  const char* unit_;
  ProgressFigures figures_;
  static constexpr int kSkipped = 15;  // updates between two looks at the clock
  bool shown_ = false;   // the line is on (terminal, not quiet, not finished)
  int skip_ = 0;         // updates before the next look at the clock
  size_t drawn_ = 0;     // characters of the line on the screen now
  std::chrono::steady_clock::time_point start_, next_draw_;
  Progress* outer_ = nullptr;  // the job's progress this one stands in for
};

// Erases the line of the progress being shown, if any, so that a message
// can be written on the error output; its next update draws it again.
void progress_clear();

}  // namespace tools
