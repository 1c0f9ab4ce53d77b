// The cost of write_metadata on large books: a title edit that fits in the file's padding (8 KiB,
// 64 KiB and 1 MiB of it, as taggers leave) and a cover change that moves the audio, for mp3,
// flac, ogg, a faststart m4b and an m4b with its metadata at the end, beside a plain copy of the
// same file. Reports the bytes and system calls of each save (from /proc/self/io) as counters
// (written_KB per edit is the goal: the tag's size, not the file's); compare times with the
// copy's.
//
// The books are made once by tests/fixtures/make_fixtures.py --books (ffmpeg and mutagen) into
// the build tree; QUILLMOOR_BENCH_MB sets their size (default 200).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "json/json.h"
#include "write/write_metadata.h"

namespace {

namespace fs = std::filesystem;

struct IoCounters {
  double read_bytes = 0, written_bytes = 0, read_calls = 0, write_calls = 0;
};

IoCounters io_now() {
  std::ifstream in("/proc/self/io");
  std::map<std::string, double> values;
  std::string key;
  double value;
  while (in >> key >> value) values[key.substr(0, key.size() - 1)] = value;
  return {values["rchar"], values["wchar"], values["syscr"], values["syscw"]};
}

int bench_megabytes() {
  const char* text = std::getenv("QUILLMOOR_BENCH_MB");
  return text ? std::atoi(text) : 200;
}

const fs::path& books() {
  static const fs::path folder = [] {
    const std::string megabytes = std::to_string(bench_megabytes());
    const std::string make = std::string(QUILLMOOR_FIXTURE_PYTHON) + " " +
                             QUILLMOOR_FIXTURE_SCRIPT + " " + QUILLMOOR_FIXTURE_DIR + " --books " +
                             megabytes;
    if (std::system(make.c_str()) != 0) std::abort();
    return fs::path(QUILLMOOR_FIXTURE_DIR) / "books" / megabytes;
  }();
  return folder;
}

const fs::path& cover() {
  static const fs::path path = books() / "cover-large.jpg";
  return path;
}

// Counts one operation's reads and writes into the benchmark's counters, per iteration.
class IoMeter {
 public:
  void start() { before_ = io_now(); }
  void stop() {
    const IoCounters after = io_now();
    total_.read_bytes += after.read_bytes - before_.read_bytes;
    total_.written_bytes += after.written_bytes - before_.written_bytes;
    total_.read_calls += after.read_calls - before_.read_calls;
    total_.write_calls += after.write_calls - before_.write_calls;
  }
  void report(benchmark::State& state, double file_size) {
    const double n = static_cast<double>(state.iterations());
    state.counters["read_MB"] = total_.read_bytes / n / 1e6;
    state.counters["written_MB"] = total_.written_bytes / n / 1e6;
    state.counters["written_KB"] = total_.written_bytes / n / 1e3;
    state.counters["written_per_file"] = total_.written_bytes / n / file_size;
    state.counters["read_calls"] = total_.read_calls / n;
    state.counters["write_calls"] = total_.write_calls / n;
    state.counters["file_MB"] = file_size / 1e6;
  }

 private:
  IoCounters before_, total_;
};

// A working copy of the book, on the disk before the measured save starts (a save flushes the
// file, which would otherwise also flush the copy).
fs::path fresh_copy(const std::string& book) {
  const fs::path work = books() / ("work-" + book);
  fs::copy_file(books() / book, work, fs::copy_options::overwrite_existing);
  ::sync();
  return work;
}

quillmoor::Json title_edit(const fs::path& work, int round) {
  return {{"file_path", work.string()}, {"title", round % 2 ? "Title B" : "Title A"}};
}

// Titles of one length alternate, so every save fits where the old title was; the first one
// measured is the first edit of the file as mutagen tagged it.
void BM_TitleEdit(benchmark::State& state, const std::string& book) {
  const fs::path work = fresh_copy(book);
  IoMeter meter;
  int round = 0;
  for (auto _ : state) {
    const quillmoor::Json params = title_edit(work, ++round);
    meter.start();
    const auto result = quillmoor::handle_write_metadata(params);
    meter.stop();
    if (!result.ok()) state.SkipWithError(result.error().c_str());
  }
  meter.report(state, static_cast<double>(fs::file_size(work)));
}

void BM_CoverChange(benchmark::State& state, const std::string& book) {
  IoMeter meter;
  double size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path work = fresh_copy(book);
    size = static_cast<double>(fs::file_size(work));
    state.ResumeTiming();
    const quillmoor::Json params = {{"file_path", work.string()}, {"cover_path", cover().string()}};
    meter.start();
    const auto result = quillmoor::handle_write_metadata(params);
    meter.stop();
    if (!result.ok()) state.SkipWithError(result.error().c_str());
  }
  meter.report(state, size);
}

void BM_FileCopy(benchmark::State& state, const std::string& book) {
  IoMeter meter;
  const fs::path target = books() / ("copy-" + book);
  for (auto _ : state) {
    meter.start();
    fs::copy_file(books() / book, target, fs::copy_options::overwrite_existing);
    meter.stop();
  }
  meter.report(state, static_cast<double>(fs::file_size(target)));
}

// The same copy flushed to the disk, as every save that replaces the file is.
void BM_FileCopyFlushed(benchmark::State& state, const std::string& book) {
  IoMeter meter;
  const fs::path target = books() / ("copy-" + book);
  for (auto _ : state) {
    meter.start();
    fs::copy_file(books() / book, target, fs::copy_options::overwrite_existing);
    const int fd = ::open(target.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    meter.stop();
  }
  meter.report(state, static_cast<double>(fs::file_size(target)));
}

// A book's name with its padding, as tests/fixtures/bench_books.py names it.
std::string padded(const std::string& book, const char* padding) {
  const std::size_t dot = book.rfind('.');
  return book.substr(0, dot) + "-" + padding + book.substr(dot);
}

void register_all() {
  for (const char* name : {"book.mp3", "book.flac", "book.ogg", "faststart.m4b", "tail.m4b"}) {
    for (const char* padding : {"8k", "64k", "1m"}) {
      const std::string book = padded(name, padding);
      benchmark::RegisterBenchmark(("TitleEdit/" + book).c_str(), BM_TitleEdit, book)
          ->Unit(benchmark::kMillisecond);
    }
    const std::string book = padded(name, "8k");  // the audio moves, whatever the padding
    benchmark::RegisterBenchmark(("CoverChange/" + book).c_str(), BM_CoverChange, book)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("FileCopy/" + book).c_str(), BM_FileCopy, book)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("FileCopyFlushed/" + book).c_str(), BM_FileCopyFlushed, book)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_all();
  std::freopen("/dev/null", "w", stderr);  // the method's log lines
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
