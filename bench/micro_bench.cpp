// Micro-benchmarks of the inner loops: template expansion, the census per
// record, Uncrunch of the logo and WriteText on the console.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "editor/logo.h"
#include "editor/uncrunch.h"
#include "generator/census.h"
#include "generator/host_files.h"
#include "generator/template_expander.h"

namespace {

// Only adds up lengths, so the timing holds the expansion and not the cost of storing its result.
// The two overloads take output as single bytes or as runs of text.
struct CountingSink {
  size_t bytes = 0;
  void Put(uint8_t) { ++bytes; }
  void Put(std::string_view text) { bytes += text.size(); }
};

void BM_ExpandTemplate(benchmark::State& state) {
  // An ANSI screen: colour codes, box lines, a code now and then.
  std::string screen;
  // Whole lines are added until 64 KiB is reached, so the last one may run past it; the throughput
  // below therefore counts bytes.size(), not 65536.
  while (screen.size() < 64 * 1024) {
    screen += "\x1b[1;34m\xBA\x1b[0;37m Local callers ....... |LC users, |LP%  \xB3 |XY \r\n";
  }
  const std::vector<uint8_t> bytes(screen.begin(), screen.end());
  for (auto _ : state) {
    // A fresh expander for each pass keeps the state of one pass out of the next, so building it
    // is timed as well.
    tvx::TemplateExpander expander(
        tvx::ValuesOf(tvx::Census{.LocalCount = 1, .DistantCount = 2, .TotalUsers = 3}));
    CountingSink out;
    expander.Feed(bytes, out);
    expander.Finish(out);
    benchmark::DoNotOptimize(out.bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExpandTemplate);

// state.range(0): 1 also counts the users by area code (the JSON's table).
void BM_CensusPerRecord(benchmark::State& state) {
  constexpr size_t kRecords = 256;
  std::vector<uint8_t> records(kRecords * tvx::kUserRecordSize, 0);
  const char* phones[] = {"609-555-0100", "215-555-0100", "(609) 555", "60"};
  for (size_t i = 0; i < kRecords; ++i) {
    uint8_t* r = &records[i * tvx::kUserRecordSize];
    const std::string_view phone = phones[i % 4];
    // The phone is stored as a length byte and then its characters: "60" becomes 2, '6', '0'.
    r[tvx::kPhoneOffset] = static_cast<uint8_t>(phone.size());
    std::copy(phone.begin(), phone.end(), r + tvx::kPhoneOffset + 1);
    r[tvx::kStatusOffset] = static_cast<uint8_t>(i % 3);
  }
  // Declared outside the loop, so with argument 1 the same table is handed to every pass, while
  // the census itself starts anew.
  tvx::AreaCodeCounts codes;
  for (auto _ : state) {
    tvx::Census census;
    if (state.range(0) != 0) census.by_code = &codes;
    for (size_t i = 0; i < kRecords; ++i) census.Count(&records[i * tvx::kUserRecordSize], "609");
    benchmark::DoNotOptimize(census);
    benchmark::DoNotOptimize(codes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_CensusPerRecord)->Arg(0)->Arg(1);

void BM_UncrunchLogo(benchmark::State& state) {
  tvx::CellMemory cells{};
  for (auto _ : state) {
    tvx::Uncrunch({tvx::CrunchedImage, tvx::kCrunchedImageLength}, cells);
    benchmark::ClobberMemory();
  }
  // The rate counts the crunched bytes taken in, not the cells written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tvx::kCrunchedImageLength));
}
BENCHMARK(BM_UncrunchLogo);

void BM_WriteText(benchmark::State& state) {
  tvx::HeadlessTerminal terminal;
  tvx::Console console(terminal);
  console.Open();
  const std::string line = std::string(78, 'x') + "\r\n";  // scrolls once the screen is full
  // Nothing here calls Flush, so the timing covers the cells and the streamed bytes but no
  // Present. A line fills 78 columns and so does not wrap; from the 25th line on, each one
  // scrolls.
  for (auto _ : state) {
    console.WriteText(line);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_WriteText);

}  // namespace

BENCHMARK_MAIN();
