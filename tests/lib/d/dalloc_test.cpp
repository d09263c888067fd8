// Fails each memory allocation of an open, a field list and a dictionary
// read in turn: each failure gives a memory error, no exception escapes,
// and nothing (memory, handles, table entries) is left behind.
#include <cstdlib>
#include <new>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// Replaces the global operator new and delete for the whole test program, so that one chosen
// allocation fails on request. A test arms a number, makes the library call under test, and then
// disarms. In between, g_fail_at falls back to 0 once the chosen allocation was reached, which
// tells the test whether the call got that far. Raising the number step by step fails the call's
// allocations one after another. The counters are plain globals without locking, so this suits a
// single thread.
long g_fail_at = 0;  // the allocation to fail, counted from arming; 0: none
long g_count = 0;

// With 3 armed, the first two calls only raise g_count; the third clears g_fail_at and gives true.
// Later allocations succeed again, so error handling after the failure can still allocate.
bool fail_this_one() {
  if (g_fail_at == 0) return false;
  if (++g_count != g_fail_at) return false;
  g_fail_at = 0;  // only the one
  return true;
}

void arm(long nth) {
  g_count = 0;
  g_fail_at = nth;
}

// Called before the assertions, since building a test message may allocate and would be counted
// too.
void disarm() { g_fail_at = 0; }

}  // namespace

// The replacements pair malloc with free throughout.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (fail_this_one()) throw std::bad_alloc();
  // malloc may give null for zero bytes, which operator new must not, so one byte is asked for.
  void* p = std::malloc(n != 0 ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // Reports by null, since an exception leaving a noexcept function ends the program.
  if (fail_this_one()) return nullptr;
  return std::malloc(n != 0 ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* kStock = R"(
access indexed
field code   char 6
field qty    integer
field price  real
key code
index qty price
)";

class DallocTest : public dttest::TempDir {
 protected:
  void TearDown() override {
    // Comes first, so that no allocation still armed can fail during the closing and clean-up.
    disarm();
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    dttest::TempDir::TearDown();
  }
};

TEST_F(DallocTest, EveryAllocationOfAnOpenMayFail) {
  // A path longer than any short-string buffer, so that copies allocate.
  std::string p = make_file("a_data_file_with_a_long_name", kStock);
  long handles = handles_open();
  std::set<int> codes;
  long nth = 1;
  for (;; ++nth) {
    derror();
    arm(nth);
    FileControlBlock* f = dopen(p.c_str(), "u");
    // Read before disarm, which sets the same 0.
    bool failed_one = g_fail_at == 0;  // the armed allocation was reached
    disarm();
    // The open made fewer than nth allocations, so each of them has had its turn and this open
    // must succeed.
    if (!failed_one) {
      ASSERT_NE(f, nullptr) << derrmsg();
      dclose(f);
      break;
    }
    if (f != nullptr) {
      // A failure the open could absorb (none expected today) must leave a
      // sound file.
      EXPECT_EQ(dcheck(f, kNeedRead), 1);
      dclose(f);
      continue;
    }
    int code = derror();
    codes.insert(code);
    // The text for 1024 shows at most 40 characters of the path. A code not named here is compared
    // with its own message, so it is judged by the list of codes below.
    std::string expected = code == 1001   ? "no available file control blocks"
                           : code == 1007 ? "no memory for key lists"
                           : code == 1024 ? "not enough memory to open file `" + p.substr(0, 40) + "'"
                           : code == 1035 ? "not enough memory to open dictionary"
                                          : std::string(derrmsg());
    EXPECT_EQ(derrmsg(), expected) << nth;
    EXPECT_TRUE(code == 1001 || code == 1002 || code == 1007 || code == 1024 || code == 1035)
        << "allocation " << nth << ": " << code << " " << derrmsg();
    EXPECT_EQ(open_files(), nullptr) << nth;
    EXPECT_EQ(physical_files(), nullptr) << nth;
    EXPECT_EQ(handles_open(), handles) << nth;
  }
  // nth ends one past the number of allocations, so at least five were failed.
  EXPECT_GT(nth, 5);
  EXPECT_TRUE(codes.count(1001)) << "the control block";
  EXPECT_TRUE(codes.count(1024)) << "the name and buffers";
  EXPECT_TRUE(codes.count(1035)) << "the dictionary";
  EXPECT_TRUE(codes.count(1007)) << "the key lists";
}

TEST_F(DallocTest, FirstAllocationIsTheControlBlock) {
  std::string p = make_file("stock", kStock);
  arm(1);
  EXPECT_EQ(dopen(p.c_str(), "r"), nullptr);
  disarm();
  EXPECT_EQ(derror(), 1001);
  EXPECT_STREQ(derrmsg(), "no available file control blocks");
}

TEST_F(DallocTest, FieldListWithoutMemoryGives1019) {
  std::string p = make_file("stock", kStock);
  FileControlBlock* f = dopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  const char* names[] = {"code", "qty", nullptr};
  arm(1);
  EXPECT_EQ(dblist(names, f), -1);
  disarm();
  EXPECT_EQ(derror(), 1019);
  EXPECT_STREQ(derrmsg(), "no space for field list");
  EXPECT_FALSE(f->field_list.has_value());
  // The same call works once memory is back: 6 bytes of code and 2 of qty.
  EXPECT_EQ(dblist(names, f), 8);
}

TEST_F(DallocTest, DictionaryWithoutMemoryGives1035) {
  std::string p = make_file("stock", kStock);
  long handles = handles_open();
  for (long nth = 1; nth <= 8; ++nth) {
    arm(nth);
    Dictionary* d = dt_open(p.c_str(), "r");
    bool failed_one = g_fail_at == 0;
    disarm();
    if (!failed_one) {
      ASSERT_NE(d, nullptr);
      dtclose(d);
      break;
    }
    EXPECT_EQ(d, nullptr) << nth;
    EXPECT_EQ(derror(), 1035) << nth;
    EXPECT_STREQ(derrmsg(), "not enough memory to open dictionary");
    EXPECT_EQ(handles_open(), handles) << nth;
  }
}

}  // namespace
