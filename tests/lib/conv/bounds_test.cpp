// Malformed and oversized input: random pictures, patterns and texts, with
// buffers of exactly the allowed size on the heap so that the sanitizer
// build sees any access outside them. Each result must be a valid code or
// a length that matches the text written.
#include "conv/conv.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// A heap copy of s with nothing after its terminator.
std::unique_ptr<char[]> exact(const std::string& s) {
  auto p = std::make_unique<char[]>(s.size() + 1);
  std::memcpy(p.get(), s.c_str(), s.size() + 1);
  return p;
}

class BoundsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_EQ(conv::fcountry(GetParam()), 0); }
  std::string random_text(std::mt19937& rng, int max_len) {
    static const char kAlphabet[] = "#0,.-$5\\;()*dmyhHs yY0123456789:/AMPampDec%l";
    std::uniform_int_distribution<int> len(0, max_len), pick(0, sizeof kAlphabet - 2),
        byte(1, 255), which(0, 9);
    std::string s;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
      s += which(rng) == 0 ? static_cast<char>(byte(rng)) : kAlphabet[pick(rng)];
    return s;
  }
};

// Checks a result against the text written into a buffer of `bytes` bytes.
void check(int r, const char* buf, int bytes, const std::string& what) {
  if (r < 0) {
    ASSERT_TRUE(r == -3 || r == -4 || r == -5) << r << " " << what;
    return;
  }
  ASSERT_LT(r, bytes) << what;
  ASSERT_EQ(static_cast<size_t>(r), strnlen(buf, bytes)) << what;
}

TEST_P(BoundsTest, RandomPicturesAndPatterns) {
  const uint32_t seed = 12345;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> size(0, 40), prec(-1, 12), sign(0, 1);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX), day(-5, 120000),
      sec(-5, 86405);
  std::uniform_real_distribution<double> real(-1e16, 1e16);
  for (int i = 0; i < 20000; ++i) {
    const std::string pic = random_text(rng, i % 50 == 0 ? 300 : 60);
    const auto p = exact(pic);
    const std::string what = "'" + pic + "' seed " + std::to_string(seed);
    const int n = size(rng);
    auto buf = std::make_unique<char[]>(n + 1);  // n + 1 bytes: size n + NUL
    const int pr = prec(rng);
    // size counts the NUL: n + 1 bytes may be used.
    check(conv::fmtnum(p.get(), buf.get(), n + 1, "12345678901234", sign(rng) ? 20 : -3,
                       sign(rng), pr), buf.get(), n + 1, what);
    check(conv::longtoa(any(rng), p.get(), buf.get(), n + 1), buf.get(), n + 1, what);
    check(conv::moneytoa(real(rng), p.get(), buf.get(), n + 1, pr), buf.get(), n + 1, what);
    check(conv::realtoa(real(rng) * (sign(rng) ? 1e30 : 1e-30), p.get(), buf.get(), n + 1, pr),
          buf.get(), n + 1, what);
    // size is the number of characters: n + 1 bytes again.
    check(conv::datetoa(day(rng), p.get(), buf.get(), n), buf.get(), n + 1, what);
    check(conv::timetoa(sec(rng), p.get(), buf.get(), n), buf.get(), n + 1, what);
    check(conv::booltoa(sign(rng), p.get(), buf.get(), n), buf.get(), n + 1, what);
    // Formats take numbers only here: a random "%s" would read an int as
    // a pointer.
    std::string fmt = pic;
    int directives = 0;
    for (char& c : fmt) {
      if (c == 's') c = 'x';
      if (c == '%' && ++directives > 20) c = 'x';  // no more than the arguments
    }
    const auto fm = exact(fmt);
    check(conv::ftnirps(buf.get(), n + 1, fm.get(), 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L,
                        11L, 12L, 13L, 14L, 15L, 16L, 17L, 18L, 19L, 20L),
          buf.get(), n + 1, what);
    const char* f = conv::fmtfield(p.get(), 1 + i % 4);
    if (f != nullptr) {
      ASSERT_LE(std::strlen(f), 51u) << what;
    }
  }
}

TEST_P(BoundsTest, RandomTextsAgainstPatterns) {
  const uint32_t seed = 54321;
  std::mt19937 rng(seed);
  const char* pictures[] = {"-###,###,###,##0.00", "$#,##0.005;(#,##0.00);zero", "*###",
                            "##0.00#-", "\\(##\\)", "", nullptr};
  const char* patterns[] = {"mm/dd/yy", "dddd, mmmm d, yyyy", "h:mm:ss AM;h:mm:ss PM",
                            "HHmmss", "ddmmyy", "H\\h.mm.ss", "", nullptr};
  for (int i = 0; i < 20000; ++i) {
    const std::string s = random_text(rng, i % 50 == 0 ? 400 : 30);
    const auto t = exact(s);
    const std::string what = "'" + s + "' seed " + std::to_string(seed);
    for (const char* pic : pictures) {
      char out[25];
      int neg;
      const int r = conv::fscannum(t.get(), pic, out, sizeof out, &neg, true);
      ASSERT_TRUE(r == -3 || r == -7 || (r >= 0 && r <= static_cast<int>(s.size()))) << what;
      if (r >= 0) {
        ASSERT_LT(std::strlen(out), sizeof out) << what;
      }
      int32_t l;
      double d;
      const int rl = conv::atolong(t.get(), pic, &l, 4);
      ASSERT_TRUE(rl == -3 || rl == -7 || rl >= 0) << what;
      const int rm = conv::atomoney(t.get(), pic, &d, 8);
      ASSERT_TRUE(rm == -3 || rm == -7 || rm >= 0) << what;
      const int rr = conv::atoreal(t.get(), pic, &d, 8);
      ASSERT_TRUE(rr == -3 || rr == -7 || rr >= 0) << what;
    }
    for (const char* pat : patterns) {
      int32_t v;
      const int rd = conv::atodate(t.get(), pat, &v, 4);
      ASSERT_TRUE((rd >= -7 && rd <= -3) || (rd >= 0 && rd <= static_cast<int>(s.size()))) << what;
      if (rd >= 0) {
        ASSERT_GT(v, 0) << what;
      }
      const int rt = conv::atotime(t.get(), pat, &v, 4);
      ASSERT_TRUE((rt >= -7 && rt <= -3) || (rt >= 0 && rt <= static_cast<int>(s.size()))) << what;
      if (rt >= 0) {
        ASSERT_TRUE(v >= 1 && v <= 86400) << what;
      }
      unsigned char b;
      const int rb = conv::atobool(t.get(), pat, &b, 1);
      ASSERT_TRUE(rb == -4 || rb == -5 || rb >= 0) << what;
    }
    // Random patterns read random texts too.
    const auto p = exact(random_text(rng, 45));
    int32_t v;
    const int rd = conv::atodate(t.get(), p.get(), &v, 4);
    ASSERT_TRUE((rd >= -7 && rd <= -3) || rd >= 0) << what;
    const int rt = conv::atotime(t.get(), p.get(), &v, 4);
    ASSERT_TRUE((rt >= -7 && rt <= -3) || rt >= 0) << what;
    conv::fmtmatch(t.get(), p.get());
  }
}

INSTANTIATE_TEST_SUITE_P(Countries, BoundsTest, ::testing::Values("01", "39"));

}  // namespace
