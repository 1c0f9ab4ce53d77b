// `quillmoor-host scan` over a generated library of 10,000 tagged files with --jobs 1, 2, 4 and
// 8, on warm cache: 500 book folders of 20 chapters in the eight containers detect accepts whose
// tags are read in-process (wma is left to ffprobe), every folder holding a cover.jpg, so no
// probe runs and no cover is written. Each iteration is one whole scan process, its result lines
// read through a pipe as a host reads them.
//
// Counters: files_per_s, and scaling = files_per_s / (jobs x the 1-job figure); the goal is at
// least 0.9 up to 8 jobs (counter cores: the machine's).
//
// On a machine whose cores slow down as more of them work (a shared virtual machine, other
// builds, a lower clock with more cores busy), scaling falls short for reasons outside the
// program. So every iteration with more than one job also runs as many one-job scans at once,
// each over its share of the library (the books are in 8 part folders, 63 or 62 books each): they
// share no memory, no lock and no file table, so their rate is what the machine gives that many
// independent workers at that moment. Counters: processes_scaling, their rate against the 1-job
// figure, and vs_processes = files_per_s / their rate, near 1 when the threads of one scan cost
// nothing more than separate processes. Both runs alternate, so a change of the machine's speed
// during the benchmark touches both alike.
//
// The library is built from the audio fixtures in a temporary folder, removed at exit; one
// untimed scan first brings every file into the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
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
constexpr int kParts = 8;
constexpr std::size_t kFiles = kBooks * kChapters;
constexpr const char* kContainers[] = {"m4a", "mp4", "flac", "ogg", "opus", "wav", "aac", "ape"};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One scan of `roots`; throws unless it gave one result line for each of their `files`.
void scan(const std::vector<fs::path>& roots, int jobs, std::size_t files) {
  std::vector<std::string> args = {QUILLMOOR_HOST, "scan"};
  for (const fs::path& root : roots) args.push_back(root.string());
  args.insert(args.end(), {"--jobs", std::to_string(jobs)});
  std::string lines;
  const int status = run(args, &lines, ChildErrors::drop);
  const auto results = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  if (status != 0 || results != files) {
    throw std::runtime_error("the scan exited " + std::to_string(status) + " with " +
                             std::to_string(results) + " lines, not " + std::to_string(files));
  }
}

int part_of(int book) { return book % kParts; }

struct Library {
  fs::path root;

  Library() {
    const fs::path& fixtures = fixture_dir();
    root = fs::temp_directory_path() / ("quillmoor-scan-bench-" + std::to_string(getpid()));
    for (int book = 0; book < kBooks; ++book) {
      const fs::path folder = part(part_of(book)) / ("book " + std::to_string(book));
      fs::create_directories(folder);
      fs::copy_file(fixtures / "images" / "red.jpg", folder / "cover.jpg");
      for (int chapter = 0; chapter < kChapters; ++chapter) {
        const std::string container = kContainers[(book + chapter) % std::size(kContainers)];
        fs::copy_file(fixtures / ("tone." + container),
                      folder / ("chapter " + std::to_string(chapter) + "." + container));
      }
    }
    scan({root}, 8, kFiles);
  }

  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path part(int index) const { return root / ("part " + std::to_string(index)); }
};

const Library& library() {
  static const Library instance;
  return instance;
}

// `count` one-job scans at once, the n-th over the parts p with p % count == n; the seconds until
// the last one ended.
double scan_in_processes(const Library& lib, int count) {
  std::vector<std::exception_ptr> errors(count);
  std::vector<std::thread> scans;
  const auto start = Clock::now();
  for (int n = 0; n < count; ++n) {
    scans.emplace_back([&lib, &errors, count, n] {
      std::vector<fs::path> roots;
      std::size_t files = 0;
      for (int part = n; part < kParts; part += count) roots.push_back(lib.part(part));
      for (int book = 0; book < kBooks; ++book) {
        if (part_of(book) % count == n) files += kChapters;
      }
      try {
        scan(roots, 1, files);
      } catch (...) {
        errors[n] = std::current_exception();
      }
    });
  }
  for (std::thread& one : scans) one.join();
  const double seconds = seconds_since(start);
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  return seconds;
}

void BM_Scan(benchmark::State& state) {
  static double one_job_rate = 0;
  const Library& lib = library();
  const int jobs = static_cast<int>(state.range(0));
  double seconds = 0;
  double process_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    scan({lib.root}, jobs, kFiles);
    const double taken = seconds_since(start);
    seconds += taken;
    state.SetIterationTime(taken);
    if (jobs > 1) process_seconds += scan_in_processes(lib, jobs);
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double rate = kFiles * iterations / seconds;
  if (jobs == 1) one_job_rate = rate;
  const auto scaling = [jobs](double files_per_s) {
    return one_job_rate > 0 ? files_per_s / (jobs * one_job_rate) : 0;
  };
  state.counters["files_per_s"] = rate;
  state.counters["scaling"] = scaling(rate);
  if (jobs > 1) {
    const double process_rate = kFiles * iterations / process_seconds;
    state.counters["processes_scaling"] = scaling(process_rate);
    state.counters["vs_processes"] = rate / process_rate;
  }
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
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
