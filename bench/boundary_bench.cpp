// The cost of one request through the boundary (UTF-8 checks, parse, dispatch, write, allocation,
// free) beside a bare nlohmann parse and dump of the same text.
#include <benchmark/benchmark.h>

#include "json/json.h"
#include "lib/invoke.h"

namespace {

constexpr const char* kParams = R"({"file_path":"D:\\Audiobooks\\Some Author\\Book One\\part 01.m4a"})";

void BM_DetectRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    char* out = nullptr;
    benchmark::DoNotOptimize(quillmoor::invoke("detect", kParams, &out));
    quillmoor::free_result_text(out);
  }
}
BENCHMARK(BM_DetectRoundTrip);

void BM_BareParseAndDump(benchmark::State& state) {
  for (auto _ : state) {
    auto value = quillmoor::Json::parse(kParams);
    benchmark::DoNotOptimize(value.dump());
  }
}
BENCHMARK(BM_BareParseAndDump);

}  // namespace
