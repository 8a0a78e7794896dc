// The facility's speed: each of the program's two lines formatted into memory, beside snprintf of
// the equivalent C format and the same text assembled by hand from std::to_chars (the floor), and
// a long line at several lengths. After the usual table, each line's ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radix/print/print.hpp"

namespace radix::bench {
namespace {

using namespace std::string_view_literals;

/// Room for either line, on the stack.
using line_storage = std::array<char, 64>;

/// Appends the digits of `value` in `base` at `next`.
char* digits(char* next, char* end, std::int64_t value, int base = 10) {
  return std::to_chars(next, end, value, base).ptr;
}

char* text(char* next, std::string_view piece) {
  return std::copy(piece.begin(), piece.end(), next);
}

/// The program's first line, three ways.
struct octal_line {
  static constexpr std::string_view name = "octal_line";
  static constexpr print::format_string format{"%d %[1]o %#[1]o\n"sv};
  static constexpr std::int64_t value = 438;

  static print::arg make_arg(std::int64_t value) {
    return print::arg::native_int(static_cast<std::intptr_t>(value));
  }

  static std::size_t with_snprintf(line_storage& out, std::int64_t value) {
    const auto native = static_cast<long>(value);
    return static_cast<std::size_t>(
        std::snprintf(out.data(), out.size(), "%ld %lo %#lo\n", native, native, native));
  }

  /// The floor: only the digits are computed, every other byte is known in advance.
  static std::size_t by_hand(line_storage& out, std::int64_t value) {
    char* const end = out.data() + out.size();
    char* next = digits(out.data(), end, value);
    next = digits(text(next, " "), end, value, 8);
    next = digits(text(next, " 0"), end, value, 8);
    next = text(next, "\n");
    return static_cast<std::size_t>(next - out.data());
  }
};

/// The program's second line, three ways.
struct hex_line {
  static constexpr std::string_view name = "hex_line";
  static constexpr print::format_string format{"%d %[1]x %#[1]x %#[1]X\n"sv};
  static constexpr std::int64_t value = 2748;

  static print::arg make_arg(std::int64_t value) { return print::arg::int64(value); }

  static std::size_t with_snprintf(line_storage& out, std::int64_t value) {
    const auto wide = static_cast<long long>(value);
    return static_cast<std::size_t>(
        std::snprintf(out.data(), out.size(), "%lld %llx %#llx %#llX\n", wide, wide, wide, wide));
  }

  static std::size_t by_hand(line_storage& out, std::int64_t value) {
    char* const end = out.data() + out.size();
    char* next = digits(out.data(), end, value);
    next = digits(text(next, " "), end, value, 16);
    next = digits(text(next, " 0x"), end, value, 16);
    char* const upper = text(next, " 0X");
    next = digits(upper, end, value, 16);
    std::transform(upper, next, upper, [](char digit) {
      return digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit;
    });
    next = text(next, "\n");
    return static_cast<std::size_t>(next - out.data());
  }
};

constexpr std::array line_names{octal_line::name, hex_line::name};

// The value goes through DoNotOptimize in every loop, so that no contender is folded at compile
// time.

/// The facility, with the line's format read when the program is compiled, as the program hands
/// it over, or read at every call (`at_run_time`).
template <typename line, bool at_run_time>
void facility(benchmark::State& state) {
  for (auto _ : state) {
    std::int64_t value = line::value;
    benchmark::DoNotOptimize(value);
    const std::array args{line::make_arg(value)};
    print::text_buffer text;
    if constexpr (at_run_time) {
      print::format_to(text, line::format.text(), args);
    } else {
      print::format_to(text, line::format, args);
    }
    benchmark::DoNotOptimize(text.view().data());
    benchmark::ClobberMemory();
  }
}

/// snprintf or the floor: a line written into a stack buffer by `write_line`.
template <std::int64_t value_of_line, std::size_t (*write_line)(line_storage&, std::int64_t)>
void into_stack_buffer(benchmark::State& state) {
  for (auto _ : state) {
    std::int64_t value = value_of_line;
    benchmark::DoNotOptimize(value);
    line_storage out;
    benchmark::DoNotOptimize(write_line(out, value));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

/// A fixed count of iterations from RADIX_BENCH_ITERATIONS, for counting instructions per
/// iteration; 0, the library's own choice, when it is not set.
benchmark::IterationCount fixed_iterations() {
  const char* const setting = std::getenv("RADIX_BENCH_ITERATIONS");
  if (setting == nullptr) return 0;
  const std::string_view text{setting};
  benchmark::IterationCount count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

template <typename line>
void register_line(benchmark::IterationCount iterations) {
  const std::string name{line::name};
  for (benchmark::internal::Benchmark* const registered : {
           benchmark::RegisterBenchmark((name + "/facility").c_str(), facility<line, false>),
           benchmark::RegisterBenchmark((name + "/facility_run_time").c_str(),
                                        facility<line, true>),
           benchmark::RegisterBenchmark((name + "/snprintf").c_str(),
                                        into_stack_buffer<line::value, line::with_snprintf>),
           benchmark::RegisterBenchmark((name + "/to_chars").c_str(),
                                        into_stack_buffer<line::value, line::by_hand>),
       }) {
    if (iterations > 0) registered->Iterations(iterations);
  }
}

/// A long line: `state.range(0)` copies of a 44-byte piece with three directives.
void long_line(benchmark::State& state) {
  const auto pieces = static_cast<std::size_t>(state.range(0));
  std::string format;
  for (std::size_t i = 0; i < pieces; ++i)
    format += "value %[1]d is %#[1]o in octal, %#[1]x in hex; ";
  const std::array args{print::arg::int64(hex_line::value)};
  std::size_t size = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop is the API
    print::text_buffer text;
    print::format_to(text, format, args);
    size = text.size();
    benchmark::DoNotOptimize(text.view().data());
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["line_bytes"] = static_cast<double>(size);
}

/// The console table, then each line's ratios: snprintf over the facility, the facility over the
/// floor, and the facility reading the format at run time over the floor. Over repetitions, the
/// medians.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  ratio_reporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) times_[name].push_back(run.GetAdjustedRealTime());
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[name] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    for (const std::string_view line : line_names) {
      const std::string prefix = std::string{line} + "/";
      const double facility = median(prefix + "facility");
      const double c = median(prefix + "snprintf");
      const double floor = median(prefix + "to_chars");
      const double run_time = median(prefix + "facility_run_time");
      if (facility <= 0 || c <= 0 || floor <= 0 || run_time <= 0) continue;
      std::array<char, 200> summary{};
      static_cast<void>(std::snprintf(
          summary.data(), summary.size(),
          "%-11s snprintf / facility %5.2fx (target >= 2.00)   facility / to_chars %5.2fx "
          "(target <= 1.50)   read at run time / to_chars %5.2fx\n",
          std::string{line}.c_str(), c / facility, facility / floor, run_time / floor));
      out << summary.data();
    }
  }

 private:
  double median(const std::string& name) {
    if (const auto found = medians_.find(name); found != medians_.end()) return found->second;
    std::vector<double>& times = times_[name];
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace
}  // namespace radix::bench

int main(int argc, char** argv) {
  using namespace radix::bench;
  const benchmark::IterationCount iterations = fixed_iterations();
  register_line<octal_line>(iterations);
  register_line<hex_line>(iterations);
  benchmark::RegisterBenchmark("long_line/facility", long_line)
      ->RangeMultiplier(2)
      ->Range(1, 16)
      ->Complexity(benchmark::oN);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
