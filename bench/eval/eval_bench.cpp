// eval_bench: evaluates expressions of 10 operators (21 codes and the end
// marker) 10 million times each and reports nanoseconds per code. Every
// malloc, calloc and realloc of the process is counted while the loop runs:
// a numeric expression must cost no heap allocation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "load_report.h"
#include "runtime.h"
#include "values/money_scale.h"
#include "values/value_heap.h"
#include "zasm.h"

// ---- counting allocator: the process's allocations go through these ------
extern "C" {
// glibc's own entry points. The replacements below must call these, since calling malloc from
// malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {
// Runs from process start, so only the difference between two readings has a meaning.
long g_allocations = 0;
}

// A definition in the program takes the place of the C library's for shared libraries too, and
// operator new is counted because it gets its memory from malloc. free needs no replacement: the
// blocks still come from glibc's heap.
extern "C" void* malloc(size_t n) {
  ++g_allocations;
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
  ++g_allocations;
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  ++g_allocations;
  return __libc_realloc(p, n);
}

namespace {

// Each expression in the table must keep this count, or its ns_per_code comes out wrong.
constexpr int kCodesPerEvaluation = 22;  // 11 operands, 10 operators, end marker

struct Expression {
  const char* name;
  const char* code;  // the SKIP statement's expression in zasm text
};

// Operands come before their operator. The constants run 1+2=3, *3=9, -4=5, /5=1, +6=7, *7=49,
// -8=41, +9=50, *10=500, -11=489.
const Expression kExpressions[] = {
    {"constants", "(const 1 const 2 add const 3 mul const 4 sub const 5 div const 6 add "
                  "const 7 mul const 8 sub const 9 add const 10 mul const 11 sub)"},
    {"variables", "(var a var b add var c mul var d sub var e div var a add "
                  "var b mul var c sub var d add var e mul var a sub)"},
    {"integers", "(var i var j add var i mul var j sub var i add var j add "
                 "var i mul var j sub var i add var j mul var i sub)"},
    {"comparisons", "(var a var b lt var c var d ge and var e var a ne or var b var c "
                    "le and var d var e gt or var a and)"},
};

struct LoadedReport {
  Runtime rt;
  int start = 0;
};

// Assembles a small report around the expression, loads it and gives the variables values. Any
// failure ends the process. The caller owns the result and must release the variables' values
// before deleting it.
LoadedReport* load(const Expression& e) {
  std::string text =
      "file _varf path=\"\"\n"
      "var a type=real\nvar b type=real\nvar c type=real\nvar d type=real\nvar e type=real\n"
      "var i type=integer\nvar j type=integer\n"
      "main:\n    skip @1 " + std::string(e.code) + "\n    end @2\n";
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(text, &bytes, &error)) {
    std::fprintf(stderr, "eval_bench: %s\n", error.c_str());
    std::exit(1);
  }
  auto* report = new LoadedReport;
  if (!load_report(bytes.data(), bytes.size(), "bench", report->rt.image, &error)) {
    std::fprintf(stderr, "eval_bench: %s\n", error.c_str());
    std::exit(1);
  }
  // Matched to the variables by position: a to e get 1.5 to 5.5, i gets 7 and j gets 3. A variable
  // added to the text needs an entry here.
  const double values[] = {1.5, 2.25, 3.0, 4.75, 5.5, 7, 3};
  for (int v = 0; v < report->rt.image.var_count; ++v) {
    VarSymbol& var = report->rt.image.vars[v];
    var.value = value_structure_new();
    var.other_value = value_structure_new();
    *var.value = number_value(var.type, values[v]);
  }
  report->rt.var_file = 0;
  report->start = 2;  // after the SKIP statement's opcode and line words
  return report;
}

void BM_Evaluate(benchmark::State& state, const Expression* e) {
  set_money_scale_factor(2);
  // Read before load so that the difference covers assembling and loading.
  const long before_load = g_allocations;
  LoadedReport* report = load(*e);
  // Loading allocates: a non-zero count here shows that the hook sees the
  // process's allocations.
  state.counters["allocations_to_load"] = static_cast<double>(g_allocations - before_load);
  Runtime& rt = report->rt;
  double sum = 0;
  long allocations_before = g_allocations;
  for (auto _ : state) {
    // Sets the program counter back to the expression, so that every pass evaluates the same
    // codes.
    rt.pc = report->start;
    evaluate_expression(rt);
    // Popping the result leaves the stack empty for the next pass, and the sum keeps the value in
    // use.
    sum += value_number(pop_value());
  }
  // Read before the counters below are filled in, since adding them can allocate and would be
  // charged to the loop.
  long allocations = g_allocations - allocations_before;
  benchmark::DoNotOptimize(sum);
  // The rate is codes per second and the inversion makes it seconds per code: 10 million passes
  // are 220 million codes, so 2.2 seconds would give 10 nanoseconds.
  state.counters["ns_per_code"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCodesPerEvaluation,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_evaluation"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  // Each pass should leave nothing behind; leftovers are reported, then cleared so that the next
  // expression starts with an empty stack.
  if (value_stack_depth() != 0) state.SkipWithError("stack not empty");
  clear_value_stack();
  for (int v = 0; v < report->rt.image.var_count; ++v) {
    value_release(report->rt.image.vars[v].value);
    value_release(report->rt.image.vars[v].other_value);
  }
  delete report;
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks keep a pointer to their table entry and run later, which works because the loop
  // variable refers to the static array and not to a copy.
  for (const Expression& e : kExpressions)
    benchmark::RegisterBenchmark((std::string("BM_Evaluate/") + e.name).c_str(), BM_Evaluate, &e)
        ->Iterations(10'000'000)
        ->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
