// A compiled report built in memory for the evaluator tests: each
// expression is the operand of a SKIP statement, so the loader's code check
// walks it exactly as it walks any report. The fixture loads the report,
// gives the VAR entries value slots, and evaluates one expression at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "load_report.h"
#include "report_format.h"
#include "runtime.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_env.h"
#include "values/value_heap.h"

struct VarEntry {
  const char* name;
  int16_t file;
  uint16_t flags;
  int16_t type;
  int16_t esize;
  int16_t elements;
};

class ReportBuilder {
 public:
  // Returns the code index where the expression starts.
  int expression(const std::vector<int16_t>& words) {
    code_.push_back(6);  // SKIP
    code_.push_back(static_cast<int16_t>(++line_));
    int start = static_cast<int>(code_.size());
    code_.insert(code_.end(), words.begin(), words.end());
    return start;
  }
  int16_t constant(double x) {
    constants_.push_back(x);
    return static_cast<int16_t>(constants_.size() - 1);
  }
  int16_t string(const char* s) {
    strings_.push_back(s);
    return static_cast<int16_t>(strings_.size() - 1);
  }
  int16_t file(const char* name) {
    files_.push_back(name);
    return static_cast<int16_t>(files_.size() - 1);
  }
  int16_t var(const VarEntry& v) {
    vars_.push_back(v);
    return static_cast<int16_t>(vars_.size() - 1);
  }

  std::vector<uint8_t> bytes() const {
    std::vector<int16_t> code = code_;
    code.push_back(30);  // End of code
    code.push_back(static_cast<int16_t>(line_ + 1));
    std::vector<uint8_t> b;
    auto word = [&](int16_t w) {
      uint8_t p[2];
      put_le16(p, w);
      b.insert(b.end(), p, p + 2);
    };
    auto name = [&](const char* n) {
      uint8_t field[16] = {};
      std::strncpy(reinterpret_cast<char*>(field), n, 15);
      b.insert(b.end(), field, field + 16);
    };
    word(kMagicCurrent);
    word(static_cast<int16_t>(code.size()));
    word(0);
    for (int16_t w : code) word(w);
    word(static_cast<int16_t>(files_.size()));
    for (const char* f : files_) {
      name(f);
      for (int i = 0; i < 4; ++i) b.push_back(0);
      word(path_string_);
      b.push_back(0);
      b.push_back(0);
      word(-1);
      for (int i = 0; i < 4; ++i) b.push_back(0);
    }
    word(static_cast<int16_t>(vars_.size()));
    for (const VarEntry& v : vars_) {
      name(v.name);
      word(-1);
      word(v.file);
      word(static_cast<int16_t>(v.flags));
      word(v.type);
      word(static_cast<int16_t>(v.esize * v.elements));
      word(v.esize);
      word(v.elements);
      word(-1);
      word(0);
    }
    word(0);  // no procedures
    word(static_cast<int16_t>(strings_.size()));
    for (const std::string& s : strings_) {
      word(static_cast<int16_t>(s.size() + 1));
      b.insert(b.end(), s.begin(), s.end());
      b.push_back(0);
    }
    word(static_cast<int16_t>(constants_.size()));
    for (double c : constants_) {
      uint8_t p[8];
      put_le_double(p, c);
      b.insert(b.end(), p, p + 8);
    }
    return b;
  }

  // FILE entries name this string as their path.
  int16_t path_string_ = 0;

 private:
  std::vector<int16_t> code_;
  std::vector<double> constants_;
  std::vector<std::string> strings_{"path"};
  std::vector<const char*> files_;
  std::vector<VarEntry> vars_;
  int line_ = 0;
};

class EvalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(set_money_scale_factor(2));
    scratch_reset();
    clear_value_stack();
    set_candidate_mode(false);
  }
  void TearDown() override {
    for (int i = 0; i < rt_.image.var_count; ++i) {
      VarSymbol& v = rt_.image.vars[i];
      for (Value* slot : {v.value, v.other_value}) release_store(v, slot);
      value_release(v.value);
      value_release(v.other_value);
    }
    clear_value_stack();
    values_set_settings_for_test(false, false);
  }

  // Array stores live to the end of a run; the tests free them.
  static void release_store(const VarSymbol& v, Value* slot) {
    if (!slot || !(slot->flags & kValueArray) || !(slot->flags & kValueOwned)) return;
    if (is_text_type(slot->type)) {
      char** table = reinterpret_cast<char**>(value_text(*slot));
      for (int i = 0; i < v.elements; ++i) std::free(table[i]);
    }
    std::free(value_text(*slot));
    slot->flags &= ~kValueOwned;
    slot->type = ValueType::None;
  }

  // Loads the report and gives every VAR entry two value slots of its type
  // (arrays unallocated), as set-up does.
  void load() {
    std::vector<uint8_t> b = builder_.bytes();
    std::string message;
    ASSERT_TRUE(load_report(b.data(), b.size(), "test.rpt", rt_.image, &message)) << message;
    for (int i = 0; i < rt_.image.var_count; ++i) setup_variable_slots(rt_.image.vars[i]);
  }

  // Evaluates the expression at start; returns the trace (Trace on when
  // tracing) and leaves the stack for the test to inspect.
  std::string evaluate(int start, bool tracing = true, bool verbose = false) {
    rt_.settings.trace = tracing;
    rt_.settings.verbose = verbose;
    rt_.pc = start;
    testing::internal::CaptureStderr();
    evaluate_expression(rt_);
    return testing::internal::GetCapturedStderr();
  }

  // Evaluates without capturing the error output (for death tests).
  void evaluate_raw(int start) {
    rt_.settings.trace = 0;
    rt_.pc = start;
    evaluate_expression(rt_);
  }

  ReportBuilder builder_;
  Runtime rt_;
};
