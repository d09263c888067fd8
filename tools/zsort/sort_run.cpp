// sort_run: the lines of a run are cut into slices at line starts, one per
// task; each task makes its slice's records and sorts them by key prefix
// (and input order), and rounds of merges, each split at balanced points,
// join the slices two by two. Only integers are compared up to here. Last,
// each group of records with equal prefixes whose codes did not fit is put
// in order by the next bytes of their codes, and so on.
#include "sort_run.h"

#include <algorithm>
#include <vector>

#include "parallel.h"

namespace zsort {
namespace {

constexpr size_t kSliceBytes = size_t(1) << 20;  // smaller runs are not split
constexpr size_t kFetchAhead = 64;                // records
constexpr size_t kSettlePiece = 16384;            // records settled by one task at least
constexpr size_t kDeepestSkip = 4 * kPrefixBytes;  // code bytes compared as prefixes

// By prefix, then input order.
struct PrefixLess {
  bool operator()(const LineRecord& a, const LineRecord& b) const {
    for (size_t i = 0; i < kPrefixWords; ++i)
      if (a.word[i] != b.word[i]) return a.word[i] < b.word[i];
    return record_offset(a) < record_offset(b);
  }
};

// By the whole comparison of the lines, then input order.
struct LineLess {
  const char* text;
  const KeyList* keys;
  bool operator()(const LineRecord& a, const LineRecord& b) const {
    int c = compare_lines(record_line(text, a), record_end(text, a), record_line(text, b), record_end(text, b), *keys);
    if (c != 0) return c < 0;
    return record_offset(a) < record_offset(b);
  }
};

bool same_prefix(const LineRecord& a, const LineRecord& b) { return compare_prefixes(a.word, b.word) == 0; }

size_t count_in(const char* p, const char* end) {
  size_t n = 0;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))) + 1;
    ++n;
  }
  return n;
}

// Offsets where the slices of text start, and size at the end.
std::vector<size_t> slice_text(const char* text, size_t size, unsigned threads) {
  size_t wanted = std::min<size_t>(threads, std::max<size_t>(1, size / kSliceBytes));
  std::vector<size_t> cuts{0};
  for (size_t s = 1; s < wanted; ++s) {
    size_t at = std::max(size * s / wanted, cuts.back());
    const char* nl = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
    at = size_t(nl - text) + 1;
    if (at >= size) break;
    if (at > cuts.back()) cuts.push_back(at);
  }
  cuts.push_back(size);
  return cuts;
}

// How many of a[0..na) come among the first k of the merge of a and b.
size_t split_point(const LineRecord* a, size_t na, const LineRecord* b, size_t nb, size_t k) {
  PrefixLess less;
  size_t lo = k > nb ? k - nb : 0, hi = k < na ? k : na;
  while (lo < hi) {
    size_t i = lo + (hi - lo) / 2, j = k - i;
    if (j > 0 && less(b[j - 1], a[i]))
      hi = i;  // b[j - 1] comes before a[i]: fewer of a
    else
      lo = i + 1;
  }
  return lo;
}

struct Slice {
  size_t begin, end;  // record positions
};

// Merges neighbouring slices two by two from `from` into `to`; each pair's
// output is cut into pieces merged by separate tasks.
std::vector<Slice> merge_round(const std::vector<Slice>& slices, const LineRecord* from, LineRecord* to,
                               unsigned threads) {
  PrefixLess less;
  size_t pairs = slices.size() / 2;
  size_t parts = std::max<size_t>(1, (threads + pairs - 1) / pairs);
  size_t tasks = pairs * parts + (slices.size() % 2);
  run_tasks(tasks, threads, [&](size_t t) {
    if (t == pairs * parts) {  // the odd slice left over
      const Slice& s = slices.back();
      std::copy(from + s.begin, from + s.end, to + s.begin);
      return;
    }
    const Slice& sa = slices[2 * (t / parts)];
    const Slice& sb = slices[2 * (t / parts) + 1];
    const LineRecord* a = from + sa.begin;
    const LineRecord* b = from + sb.begin;
    size_t na = sa.end - sa.begin, nb = sb.end - sb.begin, total = na + nb;
    size_t part = t % parts;
    size_t k0 = total * part / parts, k1 = total * (part + 1) / parts;
    size_t i = split_point(a, na, b, nb, k0), i_end = split_point(a, na, b, nb, k1);
    size_t j = k0 - i, j_end = k1 - i_end;
    LineRecord* out = to + sa.begin + k0;
    while (i < i_end && j < j_end) *out++ = less(b[j], a[i]) ? b[j++] : a[i++];
    out = std::copy(a + i, a + i_end, out);
    std::copy(b + j, b + j_end, out);
  });
  std::vector<Slice> joined;
  for (size_t p = 0; p < pairs; ++p) joined.push_back({slices[2 * p].begin, slices[2 * p + 1].end});
  if (slices.size() % 2) joined.push_back(slices.back());
  return joined;
}

bool whole_code(const LineRecord& r) { return (r.place & kWholeCode) != 0; }

// Orders a group of records whose codes agree in their first `skip` bytes
// and did not all fit: by the next bytes of their codes, and so on with the
// groups that still agree; past kDeepestSkip by the whole lines.
void settle_group(const char* text, const KeyList& keys, LineRecord* recs, size_t count, size_t skip) {
  if (skip > kDeepestSkip) {
    std::sort(recs, recs + count, LineLess{text, &keys});
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    LineRecord& r = recs[i];
    LinePrefix p = line_prefix(record_line(text, r), record_end(text, r), keys, skip);
    std::copy(p.word, p.word + kPrefixWords, r.word);
    r.place = (r.place & ~kWholeCode) | (p.whole ? kWholeCode : 0);
  }
  std::sort(recs, recs + count, PrefixLess());
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    bool whole = whole_code(recs[i]);
    while (j < count && same_prefix(recs[i], recs[j])) whole = whole && whole_code(recs[j]), ++j;
    if (j - i > 1 && !whole) settle_group(text, keys, recs + i, j - i, skip + kPrefixBytes);
    i = j;
  }
}

// Orders each group of records with equal prefixes whose codes did not fit.
// The records are cut into pieces at group boundaries, one task each.
// (Equal whole codes are equal keys: such a group stays in input order.)
void settle_ties(const char* text, const KeyList& keys, LineRecord* recs, size_t count, unsigned threads) {
  size_t pieces = std::min<size_t>(threads, count / kSettlePiece + 1);
  std::vector<size_t> starts{0};
  for (size_t t = 1; t < pieces; ++t) {
    size_t at = std::max(count * t / pieces, starts.back());
    while (at < count && at > 0 && same_prefix(recs[at - 1], recs[at])) ++at;
    if (at >= count) break;
    if (at > starts.back()) starts.push_back(at);
  }
  starts.push_back(count);
  run_tasks(starts.size() - 1, threads, [&](size_t p) {
    // The lines lie far apart in memory: those of the records ahead are
    // fetched while the group at hand is settled.
    size_t fetched = starts[p];
    for (size_t i = starts[p], end = starts[p + 1]; i < end;) {
      for (size_t ahead = std::min(end, i + kFetchAhead); fetched < ahead; ++fetched)
        if (!whole_code(recs[fetched])) __builtin_prefetch(record_line(text, recs[fetched]));
      size_t j = i + 1;
      bool whole = whole_code(recs[i]);
      while (j < end && same_prefix(recs[i], recs[j])) whole = whole && whole_code(recs[j]), ++j;
      if (j - i > 1 && !whole) settle_group(text, keys, recs + i, j - i, kPrefixBytes);
      i = j;
    }
  });
}

}  // namespace

size_t count_lines(const char* text, size_t size, unsigned threads) {
  std::vector<size_t> cuts = slice_text(text, size, threads);
  std::vector<size_t> lines(cuts.size() - 1);
  run_tasks(lines.size(), threads, [&](size_t s) { lines[s] = count_in(text + cuts[s], text + cuts[s + 1]); });
  size_t n = 0;
  for (size_t l : lines) n += l;
  return n;
}

bool sort_run(const char* text, size_t size, const KeyList& keys, unsigned threads, RunOrder* order) {
  if (threads < 1) threads = 1;
  std::vector<size_t> cuts = slice_text(text, size, threads);
  size_t nslices = cuts.size() - 1;
  std::vector<size_t> lines(nslices);
  run_tasks(nslices, threads, [&](size_t s) { lines[s] = count_in(text + cuts[s], text + cuts[s + 1]); });
  std::vector<Slice> slices;
  size_t count = 0;
  for (size_t s = 0; s < nslices; ++s) slices.push_back({count, count + lines[s]}), count += lines[s];

  size_t bytes = (count ? count : 1) * sizeof(LineRecord);
  if (!order->first.resize(bytes) || (nslices > 1 && !order->second.resize(bytes))) return false;
  order->count = count;

  LineRecord* recs = reinterpret_cast<LineRecord*>(order->first.data());
  run_tasks(nslices, threads, [&](size_t s) {
    LineRecord* r = recs + slices[s].begin;
    const char* slice_end = text + cuts[s + 1];
    for (const char* p = text + cuts[s]; p < slice_end; ++r) {
      const char* end = static_cast<const char*>(std::memchr(p, '\n', size_t(slice_end - p)));
      LinePrefix prefix = line_prefix(p, end, keys);
      uint64_t length = std::min<uint64_t>(uint64_t(end - p), kLongLine);
      std::copy(prefix.word, prefix.word + kPrefixWords, r->word);
      r->place = uint64_t(p - text) | length << kLengthShift | (prefix.whole ? kWholeCode : 0);
      p = end + 1;
    }
    std::sort(recs + slices[s].begin, recs + slices[s].end, PrefixLess());
  });

  LineRecord* from = recs;
  LineRecord* to = reinterpret_cast<LineRecord*>(order->second.data());
  while (slices.size() > 1) {
    slices = merge_round(slices, from, to, threads);
    std::swap(from, to);
  }
  settle_ties(text, keys, from, count, threads);
  order->records = from;
  return true;
}

}  // namespace zsort
