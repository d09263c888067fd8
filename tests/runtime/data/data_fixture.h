// data_fixture: a report's data file set up in this process, over a data
// file made with the real zdb in a fresh directory, so that the reading
// strategies can be driven by filling the file's selection state the way
// SELECT fills it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleanup.h"
#include "data/data_file.h"
#include "data/selection_state.h"
#include "load_report.h"
#include "release_run.h"
#include "runtime.h"
#include "setup_report.h"
#include "support/zar_run.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"
#include "values/value_heap.h"
#include "zasm.h"

namespace data_test {

struct SetUpFailed {
  int status;
};

[[noreturn]] inline void throw_exit(int status) { throw SetUpFailed{status}; }

class DataFixture {
 public:
  // The data file "cust" from schema and CSV, and a report whose tables
  // (and code) are zasm text; its file entries name "$DATADIR/cust".
  DataFixture(const std::string& schema, const std::string& csv, const std::string& report) {
    char pattern[] = "/tmp/data-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("DATADIR", dir_.c_str(), 1);
    setenv("TMPDIR", dir_.c_str(), 1);
    EXPECT_EQ(make_data_file_in(dir_, "cust", schema, csv), "");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(assemble_report(report, &bytes, &error)) << error;
    EXPECT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt.image, &error)) << error;
    rt.out = stdout;
    values_use_settings(&rt.settings);
    set_money_scale();
    scratch_reset();
    set_exit_hook(throw_exit);
    set_cleanup_runtime(&rt);
    try {
      setup_report(rt);
    } catch (const SetUpFailed&) {
      ADD_FAILURE() << "set-up failed";
    }
  }
  ~DataFixture() {
    clean_up_registered();
    set_cleanup_runtime(nullptr);
    set_exit_hook(nullptr);
    release_run(rt);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  int file(const char* name) const {
    for (int i = 0; i < rt.image.file_count; ++i)
      if (std::string(rt.image.files[i].name) == name) return i;
    return -1;
  }
  FileSymbol& cust() { return rt.image.files[file("cust")]; }
  int var(const char* name) const {
    for (int i = 0; i < rt.image.var_count; ++i)
      if (std::string(rt.image.vars[i].name) == name) return i;
    return -1;
  }
  VarSymbol& field(const char* name) { return rt.image.vars[var(name)]; }

  // Fills slot j of the match list, as SELECT does; a null bound is none.
  void bound(int j, const char* name, int lower_op, Value* lower, int upper_op = 0, Value* upper = nullptr) {
    FileSymbol& f = cust();
    KeySlot& s = f.lookup_pattern[j];
    s.field = &field(name);
    s.lower_op = static_cast<int16_t>(lower_op);
    s.lower = lower;
    s.upper_op = static_cast<int16_t>(upper_op);
    s.upper = upper;
    f.match_list = f.lookup_pattern;
  }
  static Value* number(double x) {
    Value* v = value_structure_new();
    *v = number_value(ValueType::Real, x);
    return v;
  }
  static Value* money(double x) {
    Value* v = value_structure_new();
    *v = number_value(ValueType::Money, x);
    return v;
  }
  static Value* text(const char* t) {
    Value* v = value_structure_new();
    *v = string_value(value_string_new(t, std::strlen(t)), kValueOwned);
    return v;
  }

  // Reads the file to its end, each record made current as READ makes it;
  // the ids in the
  // order read.
  std::vector<int> read_ids(int limit = 100) {
    std::vector<int> ids;
    const int f = file("cust");
    while (static_cast<int>(ids.size()) < limit && read_next(rt, f) == 0) {
      after_read_sequence(rt, f, true);  // the record becomes current
      ids.push_back(value_as_long(*field("id").value));
    }
    return ids;
  }

  Runtime rt;

 private:
  std::string dir_;
};

}  // namespace data_test
