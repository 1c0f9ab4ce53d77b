// extract_metadata (covers on, a cover.jpg already in each folder, so no probe runs) beside a
// plain TagLib loop (FileRef(path, true, Average), the five text fields and the length, the same
// static TagLib the library links) over a corpus of realistic files: for every container the
// corpus script can make (those detect accepts but WMA, which the tag reader leaves to ffprobe;
// and MP3, M4B, Speex, AIFF and WavPack), 20 links of a 30-second file in folders of their own
// and one 20-minute file, each with a cover in its tags (tests/fixtures/read_corpus.py). Measured
// three ways, each the median of paired passes (ours, then TagLib, over the same files):
//   warm   the files in the page cache, timed as CPU time (user and system, of this thread and
//          of the processes it ran), which other processes on a busy machine do not stretch;
//   cold   each file's pages dropped before it is read (fsync, then
//          posix_fadvise(POSIX_FADV_DONTNEED)), on both sides, the dropping not timed; wall time,
//          since the waiting for the disk is the point;
//   share  a gigabit network share, modelled: the warm time of each file, plus 0.5 ms for every
//          request and the bytes at 110 MB/s. Our requests are the positioned reads of the
//          read-ahead and the one lookup of the folder's cover (the hint that fetches the tail
//          early is not counted, nor its overlap credited); TagLib's are the readBlock calls on
//          its FileStream and their bytes (its seeks are not counted, in its favour).
// Prints a table per length with the ratio ours / TagLib (below 1 is faster) and the reads per
// file. Linux only: it drops pages with posix_fadvise.
//
// Usage: read_bench [--passes N] [--kind EXT]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fileref.h>
#include <sys/resource.h>
#include <tag.h>
#include <tfilestream.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "platform/file_access.h"
#include "side_by_side.h"
#include "tags/tag_file.h"

namespace {

namespace fs = std::filesystem;
using quillmoor::bench::extract;
using quillmoor::bench::Meter;
using quillmoor::bench::MeteredFile;
using quillmoor::bench::MeteredStream;
using quillmoor::bench::read_with_taglib;
using Clock = std::chrono::steady_clock;

constexpr int kShortLinks = 20;
constexpr double kRequestSeconds = 0.0005;
constexpr double kBytesPerSecond = 110e6;

const char* const kKinds[] = {"mp3",  "aac", "m4a", "mp4",  "m4b", "flac", "ogg",
                              "opus", "spx", "wav", "aiff", "wv",  "ape"};

struct Set {
  std::string kind, length;
  std::uintmax_t file_bytes = 0, cover_bytes = 0;
  std::vector<std::string> files, params;
};

// The corpus, made (or found current) by make_fixtures.py --read-corpus.
fs::path corpus_dir() {
  const fs::path root = QUILLMOOR_FIXTURE_DIR;
  if (quillmoor::bench::run({QUILLMOOR_FIXTURE_PYTHON, QUILLMOOR_FIXTURE_SCRIPT, root.string(),
                             "--read-corpus"}) != 0)
    throw std::runtime_error("make_fixtures.py --read-corpus failed");
  return root / "read";
}

// A hard link where the file system allows one (the same pages), else a copy.
void place(const fs::path& source, const fs::path& target) {
  std::error_code failed;
  fs::create_hard_link(source, target, failed);
  if (failed) fs::copy_file(source, target);
}

Set make_set(const fs::path& corpus, const fs::path& root, const std::string& kind,
             const std::string& length, int links) {
  Set set{kind, length == "short" ? "30 s" : "20 min", 0, 0, {}, {}};
  const fs::path source = corpus / kind / (length + "." + kind);
  const fs::path cover = corpus / (length == "short" ? "cover-small.jpg" : "cover-large.jpg");
  set.file_bytes = fs::file_size(source);
  set.cover_bytes = fs::file_size(cover);
  for (int i = 0; i < links; ++i) {
    const fs::path folder = root / (kind + "-" + length + "-" + std::to_string(i));
    fs::create_directories(folder);
    place(cover, folder / "cover.jpg");
    const fs::path file = folder / ("chapter." + kind);
    place(source, file);
    set.files.push_back(file.string());
    set.params.push_back(quillmoor::to_json_text(quillmoor::Json{{"file_path", file.string()}}));
  }
  return set;
}

void drop_pages(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + file);
  ::fsync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// This thread's CPU time, and that of the child processes it waited for (ffprobe).
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  const auto time = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 +
         time(children.ru_utime) + time(children.ru_stime);
}

// Seconds `work` takes: this thread's CPU time on warm cache, wall time on cold.
template <typename Work>
double timed(bool cold, Work work) {
  if (cold) {
    const auto start = Clock::now();
    work();
    return seconds(Clock::now() - start);
  }
  const double start = cpu_seconds();
  work();
  return cpu_seconds() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds per file of each side, one pass each over the set, ours first; `cold` drops each
// file's pages before it is read.
struct Pass {
  double ours = 0, taglib = 0;
};

Pass pass(const Set& set, bool cold) {
  double ours = 0, taglib = 0;
  for (std::size_t i = 0; i < set.files.size(); ++i) {
    if (cold) drop_pages(set.files[i]);
    ours += timed(cold, [&] { extract(set.params[i]); });
  }
  for (const std::string& file : set.files) {
    if (cold) drop_pages(file);
    taglib += timed(cold, [&] { read_with_taglib(file); });
  }
  const auto n = static_cast<double>(set.files.size());
  return {ours / n, taglib / n};
}

// Requests and bytes of one read.
// What extract_metadata's tag pass reads of `path` (the same TagFile::open it makes: the folder
// holds a cover, so the pictures' bytes are not needed), with the one lookup of the folder's cover.
Meter metered_ours(const std::string& path) {
  Meter meter;
  meter.requests = 1;
  auto file = quillmoor::ReadOnlyFile::open(path);
  if (!file.ok()) return meter;
  const auto tags =
      quillmoor::TagFile::open(path, std::make_unique<MeteredFile>(std::move(file.value()), meter),
                               quillmoor::PictureBytes::not_needed);
  if (tags) {
    if (const quillmoor::Tag* tag = tags->primary_tag()) {
      benchmark::DoNotOptimize(tag->first_text(quillmoor::ItemKey::track_title));
      benchmark::DoNotOptimize(tag->has_pictures());
    }
  }
  return meter;
}

Meter metered_taglib(const std::string& path) {
  Meter meter;
  MeteredStream stream(path, meter);
  read_with_taglib(TagLib::FileRef(&stream, true, TagLib::AudioProperties::Average));
  return meter;
}

double share_seconds(double warm, const Meter& meter) {
  return warm + static_cast<double>(meter.requests) * kRequestSeconds +
         static_cast<double>(meter.bytes) / kBytesPerSecond;
}

void report(const std::vector<Set>& sets, int passes) {
  std::printf("\n%-5s %-6s %8s %7s | %6s %6s | %5s %8s %6s %8s | %7s %7s %7s\n", "kind", "length",
              "file MiB", "cover K", "warm", "cold", "reads", "read KiB", "TagLib", "TL KiB",
              "share", "ms ours", "ms TL");
  for (const Set& set : sets) {
    std::vector<double> warm, cold;
    double ours_warm = 0, taglib_warm = 0;
    pass(set, false);  // the pages and the allocator's pools ready
    std::vector<double> ours_times, taglib_times;
    for (int i = 0; i < passes; ++i) {
      const Pass p = pass(set, false);
      warm.push_back(p.ours / p.taglib);
      ours_times.push_back(p.ours);
      taglib_times.push_back(p.taglib);
    }
    ours_warm = median(ours_times);
    taglib_warm = median(taglib_times);
    for (int i = 0; i < std::max(3, passes / 2); ++i) {
      const Pass p = pass(set, true);
      cold.push_back(p.ours / p.taglib);
    }
    const Meter ours = metered_ours(set.files.front());
    const Meter taglib = metered_taglib(set.files.front());
    const double share_ours = share_seconds(ours_warm, ours);
    const double share_taglib = share_seconds(taglib_warm, taglib);
    std::printf("%-5s %-6s %8.2f %7.0f | %6.2f %6.2f | %5ld %8.0f %6ld %8.0f | %7.2f %7.2f %7.2f\n",
                set.kind.c_str(), set.length.c_str(),
                static_cast<double>(set.file_bytes) / (1 << 20),
                static_cast<double>(set.cover_bytes) / 1024, median(warm), median(cold),
                ours.requests, static_cast<double>(ours.bytes) / 1024, taglib.requests,
                static_cast<double>(taglib.bytes) / 1024, share_ours / share_taglib,
                share_ours * 1e3, share_taglib * 1e3);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 11;
  std::vector<std::string> kinds(std::begin(kKinds), std::end(kKinds));
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--passes") {
      passes = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--kind") {
      kinds = {argv[i + 1]};
    } else {
      std::fprintf(stderr, "usage: read_bench [--passes N] [--kind EXT]\n");
      return 2;
    }
  }
  const fs::path corpus = corpus_dir();
  const fs::path root =
      fs::temp_directory_path() / ("quillmoor-read-bench-" + std::to_string(getpid()));
  std::vector<Set> short_sets, long_sets;
  for (const std::string& kind : kinds) {
    short_sets.push_back(make_set(corpus, root, kind, "short", kShortLinks));
    long_sets.push_back(make_set(corpus, root, kind, "long", 1));
  }
  std::printf(
      "ratio = ours / plain TagLib, median of %d paired passes (cold: %d); below 1 is faster.\n"
      "warm: page cache warm; cold: each file's pages dropped first (fsync, "
      "POSIX_FADV_DONTNEED), both sides.\n"
      "share: gigabit network share modelled as warm time + 0.5 ms a request + bytes at "
      "110 MB/s; ms per file of each.\n"
      "reads: our requests per file (positioned reads, and one cover lookup), read KiB their "
      "bytes; TagLib: its readBlock calls per file, TL KiB their bytes.\n"
      "30 s: %d links of one file per kind, each in its folder with a cover.jpg; 20 min: one "
      "file per kind.\n",
      passes, std::max(3, passes / 2), kShortLinks);
  report(short_sets, passes);
  report(long_sets, passes);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
