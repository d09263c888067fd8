// output_layer_bench: the output layer alone, in process: format_value of 5
// fields and emit_text of each, per report line, into a sink on /dev/null.
// Shows what the page machinery and field formatting cost per line, apart
// from the interpreter and the evaluator.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "conv/conv.h"
#include "output/emit_text.h"
#include "output/format_value.h"
#include "output/page_state.h"

namespace {

class NoEvents : public PageEvents {
 public:
  void run_block(BlockPos) override {}
  void next_page() override {}
};

struct Bench {
  ReportSink sink;
  NoEvents events;
  PageState state;
  Pager pager{state};
  Bench() {
    sink.fd = ::open("/dev/null", O_WRONLY);
    pager.sink = &sink;
    pager.events = &events;
    pager.settings.pagewidth = 200;
  }
  ~Bench() { ::close(sink.fd); }
};

void emit_field(Pager& p, const Value& v, const Value* w, const Value* pr) {
  char field[kFieldChars + 1];
  const int n = format_value(v, w, pr, field);
  emit_text(p, std::string_view(field, static_cast<size_t>(n)));
}

// The five fields of the report benchmark: three reals without precision,
// one with 2 decimals, one text.
void BM_FormatAndEmitLine(benchmark::State& state) {
  Bench b;
  const Value w10 = number_value(ValueType::Real, 10), w8 = number_value(ValueType::Real, 8),
              w4 = number_value(ValueType::Real, 4), wm6 = number_value(ValueType::Real, -6),
              p2 = number_value(ValueType::Real, 2);
  const Value abc = string_value("abc");
  double i = 0;
  for (auto _ : state) {
    ++i;
    emit_field(b.pager, number_value(ValueType::Real, static_cast<double>(static_cast<long>(i) % 1000)), &w10, nullptr);
    emit_field(b.pager, number_value(ValueType::Real, static_cast<double>(static_cast<long>(i) % 997)), &w8, nullptr);
    emit_field(b.pager, number_value(ValueType::Real, i / 4 - 250 * static_cast<long>(i / 1000)), &w10, &p2);
    emit_field(b.pager, number_value(ValueType::Real, static_cast<double>(static_cast<long>(i) % 7)), &w4, nullptr);
    emit_field(b.pager, abc, &wm6, nullptr);
    emit_text(b.pager, "\n");
  }
  state.SetItemsProcessed(state.iterations());
}

// emit_text alone: the same 43 bytes per line as prepared texts.
void BM_EmitLine(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    emit_text(b.pager, "       123");
    emit_text(b.pager, "     456");
    emit_text(b.pager, "    123.25");
    emit_text(b.pager, "   3");
    emit_text(b.pager, "   abc");
    emit_text(b.pager, "\n");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FormatAndEmitLine);
BENCHMARK(BM_EmitLine);

}  // namespace

BENCHMARK_MAIN();
