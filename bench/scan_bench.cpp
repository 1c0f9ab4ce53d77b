// `quillmoor-host scan` over a generated library of 10,000 tagged files with --jobs 1, 2, 4 and
// 8, on warm cache: 500 book folders of 20 chapters in the eight containers detect accepts whose
// tags are read in-process (wma is left to ffprobe), every folder holding a cover.jpg, so no
// probe runs and no cover is written. Each iteration is one whole scan process, its result lines
// read through a pipe as a host reads them.
//
// Counters: files_per_s, and scaling = files_per_s / (jobs x the 1-job figure); the goal is at
// least 0.7 up to the number of cores (counter cores).
//
// The library is built from the audio fixtures in a temporary folder, removed at exit; one
// untimed scan first brings every file into the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using quillmoor::bench::ChildErrors;
using quillmoor::bench::fixture_dir;
using quillmoor::bench::run;

constexpr int kBooks = 500;
constexpr int kChapters = 20;
constexpr std::size_t kFiles = kBooks * kChapters;
constexpr const char* kContainers[] = {"m4a", "mp4", "flac", "ogg", "opus", "wav", "aac", "ape"};

// One scan; throws unless it gave one result line for every file.
void scan(const fs::path& root, int jobs) {
  std::string lines;
  const int status = run({QUILLMOOR_HOST, "scan", root.string(), "--jobs", std::to_string(jobs)},
                         &lines, ChildErrors::drop);
  const auto results = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  if (status != 0 || results != kFiles) {
    throw std::runtime_error("the scan exited " + std::to_string(status) + " with " +
                             std::to_string(results) + " lines");
  }
}

struct Library {
  fs::path root;

  Library() {
    const fs::path& fixtures = fixture_dir();
    root = fs::temp_directory_path() / ("quillmoor-scan-bench-" + std::to_string(getpid()));
    for (int book = 0; book < kBooks; ++book) {
      const fs::path folder = root / ("book " + std::to_string(book));
      fs::create_directories(folder);
      fs::copy_file(fixtures / "images" / "red.jpg", folder / "cover.jpg");
      for (int chapter = 0; chapter < kChapters; ++chapter) {
        const std::string container = kContainers[(book + chapter) % std::size(kContainers)];
        fs::copy_file(fixtures / ("tone." + container),
                      folder / ("chapter " + std::to_string(chapter) + "." + container));
      }
    }
    scan(root, 8);
  }

  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const Library& library() {
  static const Library instance;
  return instance;
}

void BM_Scan(benchmark::State& state) {
  static double one_job_rate = 0;
  const Library& lib = library();
  const int jobs = static_cast<int>(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scan(lib.root, jobs);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double rate = kFiles * static_cast<double>(state.iterations()) / seconds;
  if (jobs == 1) one_job_rate = rate;
  state.counters["files_per_s"] = rate;
  state.counters["scaling"] = one_job_rate > 0 ? rate / (jobs * one_job_rate) : 0;
  state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_Scan)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
