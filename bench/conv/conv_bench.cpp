// conv_bench: fmtnum, moneytoa and datetoa against the C library's
// snprintf("%'.2f") and strftime on the same values, in one run.
//
// snprintf groups thousands only in a locale that has a separator. The run
// tries en_US.UTF-8 first, then C.UTF-8, and prints which one it got and
// whether that locale groups. A grouping locale can be built without root:
//   localedef -i en_US -f UTF-8 /tmp/zar-locale/en_US.UTF-8
//   LOCPATH=/tmp/zar-locale ./conv_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true   (one command line)
// strftime gets the dates already broken down (struct tm); datetoa starts
// from the date number, and BM_gmtime_strftime_short shows the C library's
// cost from a time value.
#include "conv/conv.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kValues = 1024;
const char* const kMoneyPicture = "-###,###,###,##0.00";

struct MoneySample {
  std::vector<double> units;   // money units (cents)
  std::vector<double> amount;  // the same in currency, for snprintf
  std::vector<std::string> digits;
  std::vector<int> decpos;
  std::vector<int> negative;
};

const MoneySample& money() {
  static MoneySample s = [] {
    conv::fcountry("01");
    MoneySample m;
    std::mt19937_64 rng(1);
    std::uniform_int_distribution<int64_t> cents(-99999999999, 99999999999);
    for (int i = 0; i < kValues; ++i) {
      const int64_t c = cents(rng);
      m.units.push_back(static_cast<double>(c));
      m.amount.push_back(static_cast<double>(c) / 100.0);
      // Digits and point position as moneytoa hands them to fmtnum.
      const std::string t = std::to_string(c < 0 ? -c : c);
      m.digits.push_back(t);
      m.decpos.push_back(static_cast<int>(t.size()) - 2);
      m.negative.push_back(c < 0);
    }
    return m;
  }();
  return s;
}

struct DateSample {
  std::vector<int32_t> dates;
  std::vector<struct tm> tms;  // the same dates, broken down for strftime
  std::vector<time_t> times;   // the same dates as calendar times (UTC)
};

const DateSample& dates() {
  static DateSample s = [] {
    DateSample d;
    std::mt19937 rng(2);
    std::uniform_int_distribution<int32_t> any(1, 109573);
    for (int i = 0; i < kValues; ++i) {
      const int32_t n = any(rng);
      int m, dd, y;
      conv::dttomdy(n, &m, &dd, &y);
      struct tm t {};
      t.tm_year = y - 1900;
      t.tm_mon = m - 1;
      t.tm_mday = dd;
      t.tm_wday = (n + 2) % 7;
      d.dates.push_back(n);
      d.tms.push_back(t);
      d.times.push_back(timegm(&t));
    }
    return d;
  }();
  return s;
}

// Calls call(k) once per iteration, k running over the samples, and keeps
// its result; every benchmark below is this loop around one call.
template <typename Call>
void over_samples(benchmark::State& state, Call call) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(i++ % kValues));
    benchmark::ClobberMemory();
  }
}

void BM_fmtnum(benchmark::State& state) {
  const MoneySample& m = money();
  char buf[50];
  over_samples(state, [&](size_t k) {
    return conv::fmtnum(kMoneyPicture, buf, sizeof buf, m.digits[k].c_str(),
                        m.decpos[k], m.negative[k], -1);
  });
}
BENCHMARK(BM_fmtnum);

void BM_moneytoa(benchmark::State& state) {
  const MoneySample& m = money();
  char buf[50];
  over_samples(state, [&](size_t k) {
    return conv::moneytoa(m.units[k], kMoneyPicture, buf, sizeof buf, -1);
  });
}
BENCHMARK(BM_moneytoa);

void BM_snprintf_grouped(benchmark::State& state) {
  const MoneySample& m = money();
  char buf[50];
  over_samples(state, [&](size_t k) {
    return std::snprintf(buf, sizeof buf, "%'19.2f", m.amount[k]);
  });
}
BENCHMARK(BM_snprintf_grouped);

void BM_datetoa_short(benchmark::State& state) {
  const DateSample& d = dates();
  char buf[61];
  over_samples(state, [&](size_t k) {
    return conv::datetoa(d.dates[k], "mm/dd/yy", buf, 60);
  });
}
BENCHMARK(BM_datetoa_short);

void BM_strftime_short(benchmark::State& state) {
  const DateSample& d = dates();
  char buf[61];
  over_samples(state, [&](size_t k) {
    return std::strftime(buf, sizeof buf, "%m/%d/%y", &d.tms[k]);
  });
}
BENCHMARK(BM_strftime_short);

// The C library's whole road from a day count: break the time down, then
// format it.
void BM_gmtime_strftime_short(benchmark::State& state) {
  const DateSample& d = dates();
  char buf[61];
  over_samples(state, [&](size_t k) {
    struct tm t;
    gmtime_r(&d.times[k], &t);
    return std::strftime(buf, sizeof buf, "%m/%d/%y", &t);
  });
}
BENCHMARK(BM_gmtime_strftime_short);

void BM_datetoa_long(benchmark::State& state) {
  const DateSample& d = dates();
  char buf[61];
  over_samples(state, [&](size_t k) {
    return conv::datetoa(d.dates[k], "dddd, mmmm dd, yyyy", buf, 60);
  });
}
BENCHMARK(BM_datetoa_long);

void BM_strftime_long(benchmark::State& state) {
  const DateSample& d = dates();
  char buf[61];
  over_samples(state, [&](size_t k) {
    return std::strftime(buf, sizeof buf, "%A, %B %d, %Y", &d.tms[k]);
  });
}
BENCHMARK(BM_strftime_long);

// Picks the locale before the benchmarks run and reports it.
const bool kLocale = [] {
  const char* got = std::setlocale(LC_ALL, "en_US.UTF-8");
  if (got == nullptr) got = std::setlocale(LC_ALL, "C.UTF-8");
  if (got == nullptr) got = std::setlocale(LC_ALL, "");
  const char* sep = std::localeconv()->thousands_sep;
  std::fprintf(stderr, "locale for snprintf/strftime: %s (thousands separator \"%s\"%s)\n",
               got ? got : "(none)", sep, (sep && *sep) ? "" : ": no grouping");
  return true;
}();

}  // namespace
