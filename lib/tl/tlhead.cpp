// tlhead: adds the record's header item (type and time of writing) to the
// record being built, preceded by this run's run-start record when that is
// not in the log yet. Returns 1.
#include "tl/tl.h"
#include "tl/tlformat.h"
#include "tl/tlstate.h"

namespace {

void header(int type) {
  uint8_t h[tlf::kHeaderBytes] = {};
  h[tlf::kHeaderType] = static_cast<uint8_t>(type);
  tlf::put32(h + tlf::kHeaderTime, tlnow());
  tlsize(static_cast<int>(sizeof h));
  tlput(h, sizeof h);
}

}  // namespace

int tlhead(int record_type) {
  LogState& s = tlstate();
  if (!s.run_start_written && !s.run_start_pending) {
    header(kLogRunStart);
    const uint8_t block[tlf::kRunStartBytes] = {};
    tlsize(static_cast<int>(sizeof block));
    tlput(block, sizeof block);
    tlsize(static_cast<int>(s.user.size()));
    tlput(s.user.data(), s.user.size());
    s.run_start_pending = true;
  }
  header(record_type);
  return 1;
}
