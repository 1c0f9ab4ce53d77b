// The cost of write_metadata on large books: a title edit that fits in the file's padding and a
// cover change that moves the audio, for mp3, flac, ogg, a faststart m4b and an m4b with its
// metadata at the end, beside a plain copy of the same file. Reports the bytes and system calls
// of each save (from /proc/self/io) as counters; compare times with the copy's.
//
// The books are made once by bench/make_bench_files.py (ffmpeg and mutagen) into the build tree;
// QUILLMOOR_BENCH_MB sets their size (default 200).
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
    const fs::path dir = fs::path(QUILLMOOR_BENCH_DIR) / std::to_string(bench_megabytes());
    const std::string fixtures = std::string(QUILLMOOR_PYTHON3) + " " + QUILLMOOR_WRITE_FIXTURE_SCRIPT +
                                 " " + QUILLMOOR_WRITE_FIXTURE_DIR;
    const std::string make = std::string(QUILLMOOR_PYTHON3) + " " + QUILLMOOR_BENCH_SCRIPT + " " +
                             QUILLMOOR_WRITE_FIXTURE_DIR + " " + dir.string() + " " +
                             std::to_string(bench_megabytes());
    if (std::system(fixtures.c_str()) != 0 || std::system(make.c_str()) != 0) std::abort();
    return dir;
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

// Titles of one length alternate, so every save fits where the old title was. A first save,
// not measured, gives the file the layout TagLib writes (an Ogg comment packet loses the padding
// that mutagen gave it, which moves the audio once).
void BM_TitleEdit(benchmark::State& state, const std::string& book) {
  const fs::path work = fresh_copy(book);
  quillmoor::handle_write_metadata(title_edit(work, 0));
  ::sync();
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

void register_all() {
  for (const char* book : {"book.mp3", "book.flac", "book.ogg", "faststart.m4b", "tail.m4b"}) {
    benchmark::RegisterBenchmark((std::string("TitleEdit/") + book).c_str(), BM_TitleEdit, book)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("CoverChange/") + book).c_str(), BM_CoverChange, book)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("FileCopy/") + book).c_str(), BM_FileCopy, book)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("FileCopyFlushed/") + book).c_str(),
                                 BM_FileCopyFlushed, book)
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
