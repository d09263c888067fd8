// dxcheck: the structural checker of index files, shared by the tests and
// `zdb check`. It walks every tree and the free list and reports each
// broken invariant (numbered I1..I8 in dxnode.h) as one line of text; it
// reads only, never repairs. "No damage detected" means no invariant was
// seen broken, not that the file is sound in every respect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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
// not used). visit, when given, sees every entry of every sound node, in
// index order per tree.
CheckReport check_trees(int fd, const std::vector<Tree>& trees,
                        const std::function<void(int tree, const uint8_t* entry)>& visit = {});

}  // namespace dx

// Checks an open file: the structure of every index of its index file, and
// that the entries of each index are exactly those of the active records of
// the data file (same record numbers, same key bytes). Returns the report;
// a file without an index file reports no problems. progress, when given,
// is told how far the check is: entries walked in the trees, then an
// index's entries for each record compared, out of twice the entries the
// file's records could have.
dx::CheckReport dxcheck(FileControlBlock* file,
                        const std::function<void(int64_t done, int64_t total)>& progress = {});
