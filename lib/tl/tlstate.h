// tlstate: the transaction log's library state, shared by the tl routines
// and private to lib/tl.
//
// A record is built in `pending` between tllock and tlunlock and written to
// the end of the log in one piece, so that a failed write can be cut off
// again and never leaves half a record in front of the next one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FileControlBlock;

struct LogState {
  std::string path;                // fixed by the first tlopen; "" before
  int handle = -1;                 // -1 while not open
  bool logging = true;             // the logging switch; nothing turns it off
  bool run_start_written = false;  // this run's run-start record is in the log
  bool run_start_pending = false;  // it is part of the record being built
  int64_t run_start_at = -1;       // where the write that held it began
  std::string user;                // user name of the run-start record (empty)
  int64_t start = -1;              // where the record being built goes
  std::vector<uint8_t> pending;    // the record being built
  uint32_t last_identity = 0;      // the last file identity given out
  bool plain_identities = false;   // test seam (tlreset): no process number
  int64_t fixed_time = -1;         // test seam: the time written, or -1
  // Where the last records this process wrote begin and end (the newest
  // last, at most kOwnKept), so that tlrewind cuts back only records of its
  // own: other processes may append to the same log.
  static constexpr size_t kOwnKept = 16;
  std::vector<std::pair<int64_t, int64_t>> own;
};

// File identities: the process number (its low 22 bits) above a count of
// the files of the run (10 bits, from 1), so that the identities of two
// processes writing to one log at the same time never meet.
inline constexpr int kFileBits = 10;
inline constexpr uint32_t kProcessMask = (1u << (32 - kFileBits)) - 1;

LogState& tlstate();

// Appends bytes to the record being built.
void tlput(const void* bytes, size_t n);

// The time written into headers: seconds since 1970 UTC.
uint32_t tlnow();

// The file's identity in this run's log, given out on first use.
uint32_t tlidentity(FileControlBlock* file);
