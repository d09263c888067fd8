// in_turn: times programs against each other on a shared machine. The
// contenders run one after another, round after round (ours, reference,
// ours, ...), so that a change of the machine's load falls on all alike;
// the medians are what counts.
#pragma once

#include <string>
#include <vector>

#include "spawn_run.h"

namespace suite {

struct Contender {
  std::string name;
  Step prepare;  // run before each timed run, not timed
  Step timed;
};

struct Timing {
  double median_ms = 0;
  long peak_kb = 0;  // the largest of its runs
};

// Runs every contender's prepare and timed step in turn, rounds times; one
// Timing per contender in *timings. False when a step failed.
bool time_in_turn(const std::vector<Contender>& all, int rounds, std::vector<Timing>* timings);

// Runs every contender's prepare and timed step once (the runs whose
// outputs are compared before anything is timed; their times, added up, in
// *timed_ms when given, to choose the rounds). False when a step failed.
bool run_once(const std::vector<Contender>& all, double* timed_ms = nullptr);

double median(std::vector<double> v);

// The two files hold the same bytes and are not empty (compared by cmp, so
// that the caller stays small: a child's peak memory counts the parent's
// at its start). Says which differ on standard error when they do not.
bool same_files(const std::string& a, const std::string& b);

}  // namespace suite
