// dxcheck: the structural checker of index files, shared by the tests and
// `zdb check`. It walks every tree and the free list and reports each
// broken invariant (numbered I1..I8 in dxnode.h) as one line of text; it
// reads only, never repairs. "No damage detected" means no invariant was
// seen broken, not that the file is sound in every respect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dx/dxtree.h"

struct FileControlBlock;

namespace dx {

// Problems kept as text; more are counted but not kept.
inline constexpr size_t kKeptProblems = 1000;

struct CheckReport {
  std::vector<std::string> problems;  // one line each (the first kKeptProblems), empty when none seen
  int64_t problem_count = 0;          // every problem seen, kept or not
  int64_t blocks = 0;                 // whole blocks in the file
  int64_t free_blocks = 0;            // on the free list
  int64_t unreached = 0;              // neither in a tree nor free (leaked)
  std::vector<int64_t> entries;       // per tree given, entries counted
};

// Counts a problem and keeps its text while fewer than kKeptProblems are kept.
inline void add_problem(CheckReport& rep, std::string text) {
  ++rep.problem_count;
  if (rep.problems.size() < kKeptProblems) rep.problems.push_back(std::move(text));
}

// Checks the trees of one index file (the cursor fields of the trees are
// not used), one after the other. visit, when given, sees every entry of every sound node, in
// index order per tree.
CheckReport check_trees(int fd, const std::vector<Tree>& trees,
                        const std::function<void(int tree, const uint8_t* entry)>& visit = {});

// Index files of at most this many blocks (2 MiB) are read whole, in one
// read, and walked one tree after the other; larger ones a tree a thread.
inline constexpr int64_t kAtOnceBlocks = 4096;

// The walks of check_trees, each tree in a thread of its own reading the
// file directly (changes the block cache holds are written first), while
// the caller does other work. visit is called from the tree's thread: the
// calls for one tree come in its order, those of different trees at the
// same time.
class TreeWalks {
 public:
  // Starts the walks, when the file is large enough, the cache's changes
  // could be written and a thread could be had for each tree.
  TreeWalks(int fd, const std::vector<Tree>& trees, std::function<void(int tree, const uint8_t* entry)> visit);
  ~TreeWalks();
  TreeWalks(const TreeWalks&) = delete;
  TreeWalks& operator=(const TreeWalks&) = delete;

  bool started() const { return started_; }
  // Waits for the walks. True with *out the report check_trees makes; false
  // when they did not start, or when two trees share a block (check_trees
  // then reports otherwise and walks less: the caller calls it instead).
  bool finish(CheckReport* out);

 private:
  struct Shared;
  std::unique_ptr<Shared> s_;
  bool started_ = false;
};

// The status bytes of the records, summed up as a check reads them.
struct RecordStatuses {
  bool every_record = false;  // every record was read whole, and counted
  int64_t active = 0, deleted = 0;
  // The records whose status byte is none of the three, in record order:
  // the first `keep` of them, and how many there are.
  std::vector<std::pair<int32_t, uint8_t>> odd;
  int64_t odd_count = 0;
  size_t keep = 1000;
};

}  // namespace dx

// Checks an open file: the structure of every index of its index file, and
// that the entries of each index are exactly those of the active records of
// the data file (same record numbers, same key bytes). Returns the report;
// a file without an index file reports no problems. progress, when given,
// is told how far the check is: entries walked in the trees, then an
// index's entries for each record compared, out of twice the entries the
// file's records could have. visit, when given, sees each entry of each
// index in index order, with tie true when its key compares equal to the
// previous entry's (record numbers aside); the calls for one index come
// from one thread, those of different indexes may come at the same time.
// What it saw holds only when the report has no problem: a damaged file
// may show it entries more than once. statuses, when given, sums up the
// status bytes of the records as they are read, and learns whether every
// record of the file was read whole, so that a caller needs no pass of its
// own over the records.
dx::CheckReport dxcheck(FileControlBlock* file,
                        const std::function<void(int64_t done, int64_t total)>& progress = {},
                        const std::function<void(int index, const uint8_t* entry, bool tie)>& visit = {},
                        dx::RecordStatuses* statuses = nullptr);
