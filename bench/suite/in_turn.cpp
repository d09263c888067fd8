// in_turn: the rounds of contenders, their medians and peak memory.
#include "in_turn.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace suite {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // With an even count this is the upper of the two middle values: 10, 20, 30 and 40 give 30, not
  // 25.
  return v.empty() ? 0 : v[v.size() / 2];
}

bool run_once(const std::vector<Contender>& all, double* timed_ms) {
  double total = 0;
  for (const Contender& c : all) {
    Run r;
    if (!step(c.prepare) || !step(c.timed, &r)) return false;
    total += r.ms;
  }
  if (timed_ms != nullptr) *timed_ms = total;
  return true;
}

bool time_in_turn(const std::vector<Contender>& all, int rounds, std::vector<Timing>* timings) {
  std::vector<std::vector<double>> ms(all.size());
  timings->assign(all.size(), Timing{});
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < all.size(); ++i) {
      Run r;
      // A failed step returns before the medians are worked out, so every median_ms is still 0
      // then, while peak_kb may already hold values from earlier runs.
      if (!step(all[i].prepare) || !step(all[i].timed, &r)) return false;
      ms[i].push_back(r.ms);
      (*timings)[i].peak_kb = std::max((*timings)[i].peak_kb, r.max_rss_kb);
    }
  for (size_t i = 0; i < all.size(); ++i) (*timings)[i].median_ms = median(ms[i]);
  return true;
}

bool same_files(const std::string& a, const std::string& b) {
  struct stat sa {};
  // The size test is needed because cmp finds two empty files equal; looking at a alone is enough,
  // since files that cmp finds equal have the same size.
  if (stat(a.c_str(), &sa) == 0 && sa.st_size > 0 && run({"cmp", "-s", a, b}).status == 0) return true;
  std::fprintf(stderr, "%s and %s differ\n", a.c_str(), b.c_str());
  return false;
}

}  // namespace suite
