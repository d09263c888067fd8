// Hashed files run beside a second model of the slots written here from
// the description of hashing and probing: on random inserts (duplicate keys
// included) and deletes, both choose the same slots, return the same
// numbers and leave the same status byte in every slot. One rule differs
// from the plain description: with the reuse flag, the first deleted slot
// met takes the record even when the run then reached the probe limit
// (unless it was met as the run reached it).
#include <random>
#include <string>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

struct Config {
  uint16_t hash;
  uint16_t probe;
  uint16_t flags;
};

void PrintTo(const Config& c, std::ostream* os) {
  *os << "hash " << c.hash << ", probe " << c.probe << (c.flags & kFlagReuse ? ", reuse" : "");
}

class SlotModel {
 public:
  SlotModel(int32_t n, const Config& c) : n_(n), c_(c), status_(n + 1, 0), key_(n + 1), limit_(n / 2 + 1) {}

  int32_t insert(const std::string& k) {
    bool reuse = (c_.flags & kFlagReuse) != 0;
    int32_t r = locate(k, true);
    while (r != -1 && !(reuse && first_deleted_ != -1)) r = locate(k, false);
    // With reuse, a deleted slot met on the run serves even when the run
    // reached the probe limit, but not the slot met as it reached it (a
    // find stops there).
    const bool usable = reuse && first_deleted_ != -1 && !(count_ >= limit_ && current_ == first_deleted_);
    if (count_ >= limit_ && !usable) return -1;
    int32_t s = usable ? first_deleted_ : current_;
    status_[s] = 'a';
    key_[s] = k;
    max_written_ = std::max(max_written_, s);
    return s;
  }

  int32_t remove(int32_t r) {
    status_[r] = 'd';
    if (c_.probe != kProbeLinear) return r;
    int32_t s = r + 1 > n_ ? 1 : r + 1;
    if (s > max_written_) return s - 1;
    if (status_[s] != 0) return s;
    int32_t k = r;
    while (k <= max_written_ && status_[k] == 'd') {
      status_[k] = 0;
      k = k - 1 < 1 ? n_ : k - 1;
    }
    return k;
  }

  uint8_t status(int32_t s) const { return status_[s]; }
  const std::string& key(int32_t s) const { return key_[s]; }
  int32_t max_written() const { return max_written_; }

 private:
  int64_t hash(const std::string& k) const {
    uint32_t h = 0;
    for (unsigned char b : k) {
      uint32_t v = b & 0x7F;
      h = c_.hash == 0 ? 2 * h + v : (((h << 5) | (h >> 27)) ^ v);
    }
    auto s = static_cast<int32_t>(h);
    return s < 0 ? -static_cast<int64_t>(s) : s;
  }

  int32_t next(int32_t c) {
    int32_t s;
    if (c_.probe == kProbeQuadratic) {
      s = static_cast<int32_t>((c + increment_ - 1) % n_ + 1);
      increment_ += 2;
    } else {
      s = c % n_ + 1;
    }
    ++count_;
    return s;
  }

  // The first slot at or after the start of the run whose key is k, or -1.
  int32_t locate(const std::string& k, bool first) {
    int32_t r;
    if (first) {
      count_ = 0;
      increment_ = 1;
      r = static_cast<int32_t>(hash(k) % n_ + 1);
    } else {
      r = next(current_);
    }
    current_ = r;
    first_deleted_ = -1;
    bool found = false;
    for (;;) {
      uint8_t st = r <= max_written_ ? status_[r] : 0;
      if (st == 0) break;
      if (st == 'd') {
        if (first_deleted_ == -1) first_deleted_ = r;
      } else if (key_[r] == k) {
        found = true;
        break;
      }
      if (count_ >= limit_) break;
      r = next(r);
      current_ = r;
    }
    if (count_ >= limit_) return -1;
    return found ? r : -1;
  }

  int32_t n_;
  Config c_;
  std::vector<uint8_t> status_;
  std::vector<std::string> key_;
  int32_t limit_;
  int32_t count_ = 0, increment_ = 1, current_ = 0, first_deleted_ = -1, max_written_ = 0;
};

class HashRef : public ::testing::TestWithParam<Config> {};

TEST_P(HashRef, SlotsAndResultsAsTheProbingRulesGive) {
  const Config c = GetParam();
  const int32_t slots = 37;
  Shape s;
  s.method = kHashed;
  s.slots = slots;
  s.hash_function = c.hash;
  s.probe_method = c.probe;
  s.flags = c.flags;
  s.fields = {{"code", kTypeChar, 3}, {"n", kTypeLong, 4}};
  s.indexes = {{1}};
  DataFile d(s);
  SlotModel model(slots, c);
  const unsigned seed = 11u * c.hash + 3u * c.probe + c.flags;
  std::mt19937 rng(seed);
  std::vector<int32_t> active;
  int inserted = 0, full = 0;
  for (int step = 0; step < 600; ++step) {
    bool grow = active.empty() || std::uniform_int_distribution<int>(0, 99)(rng) < 55;
    if (grow) {
      std::string k(3, ' ');
      int v = std::uniform_int_distribution<int>(0, 40)(rng);
      k[0] = static_cast<char>('A' + v % 26);
      k[1] = static_cast<char>('a' + v / 26);
      auto b = d.buffer();
      std::memcpy(b.data(), k.data(), 3);
      rectest::put_long(b, 3, step);
      int32_t want = model.insert(k);
      int32_t got = dinsert(b.data(), d.f());
      ASSERT_EQ(got, want) << "seed " << seed << " step " << step << " key " << k;
      if (got > 0) {
        active.push_back(got);
        ++inserted;
      } else {
        EXPECT_EQ(derror(), derr::kFileFull);
        ++full;
      }
    } else {
      size_t i = std::uniform_int_distribution<size_t>(0, active.size() - 1)(rng);
      int32_t r = active[i];
      active.erase(active.begin() + static_cast<long>(i));
      auto b = d.buffer();
      ASSERT_EQ(dget(b.data(), r, d.f()), r);
      ASSERT_EQ(ddelete(d.f()), model.remove(r)) << "seed " << seed << " step " << step << " slot " << r;
    }
  }
  // Every slot's status byte, and the key of every active one.
  auto bytes = d.data_bytes();
  const size_t len = d.f()->record_length;
  const bool reuse = (c.flags & kFlagReuse) != 0;
  for (int32_t r = 1; r <= slots; ++r) {
    size_t at = static_cast<size_t>(reuse ? r : r - 1) * len;
    uint8_t st = at < bytes.size() ? bytes[at] : 0;
    EXPECT_EQ(st, model.status(r)) << "slot " << r;
    if (st == 'a') {
      EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(at) + 1, bytes.begin() + static_cast<long>(at) + 4), model.key(r));
    }
  }
  // The run went through both roomy and full states (without the reuse
  // flag deleted slots fill the file up; with it, only active records do).
  EXPECT_GT(inserted, 30);
  EXPECT_GT(full, (c.flags & kFlagReuse) != 0 ? 0 : 5);
}

INSTANTIATE_TEST_SUITE_P(Methods, HashRef,
                         ::testing::Values(Config{0, kProbeLinear, 0}, Config{2, kProbeLinear, 0},
                                           Config{0, kProbeQuadratic, 0}, Config{2, kProbeQuadratic, 0},
                                           Config{0, kProbeLinear, kFlagReuse},
                                           Config{2, kProbeQuadratic, kFlagReuse}));

}  // namespace
