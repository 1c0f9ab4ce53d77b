// extract_metadata (covers on, a cover.jpg already in each folder, so no probe runs) beside a
// plain TagLib loop (FileRef(path, true, Average), the five text fields and the length, the same
// static TagLib the library links) over a corpus of realistic files: for every container the
// corpus script can make (those detect accepts but WMA, which the tag reader leaves to ffprobe;
// and MP3, M4B, Speex, AIFF and WavPack), three lengths (tests/fixtures/read_corpus.py):
//   small  20 links of a 30-second file with a 64x64 cover and an HTML description with credit
//          lines in its tags: the fixed cost of a call;
//   short  20 links of a 30-second file with a 600x600 cover;
//   long   one 20-minute file with a 1000x1000 cover;
// each link in a folder of its own with a cover file. Measured three ways, each the median of
// paired passes (ours, then TagLib, over the same files):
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
// file, then where a call's warm CPU time goes (see split()). Linux only: it drops pages with
// posix_fadvise.
//
// With --batches DIR it only lays the corpus out in DIR (kept) and writes, for every set, the
// request lines of `quillmoor-host --batch` (DIR/<kind>-<length>.jsonl) and the same files as a
// list for taglib_loop (DIR/<kind>-<length>.txt), each file repeated so that a run makes about
// 20,000 calls (2,000 of a 20-minute file), half a second or more for either program, for
// whole-process pairs of the two.
//
// Usage: read_bench [--passes N] [--kind EXT] [--length small|short|long] [--batches DIR]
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "extract/cover_files.h"
#include "extract/extract_metadata.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "platform/file_access.h"
#include "side_by_side.h"
#include "tags/file_classes.h"
#include "tags/ogg/vorbis_tag.h"
#include "tags/read_plans.h"
#include "tags/save/input_check.h"
#include "tags/stream/read_stream.h"
#include "tags/tag_file.h"

namespace {

namespace fs = std::filesystem;
using quillmoor::bench::extract;
using quillmoor::bench::Meter;
using quillmoor::bench::MeteredFile;
using quillmoor::bench::MeteredStream;
using quillmoor::bench::read_with_taglib;
using Clock = std::chrono::steady_clock;

constexpr double kRequestSeconds = 0.0005;
constexpr double kBytesPerSecond = 110e6;

const char* const kKinds[] = {"mp3",  "aac", "m4a", "mp4",  "m4b", "flac", "ogg",
                              "opus", "spx", "wav", "aiff", "wv",  "ape"};

struct Length {
  const char* name;   // the corpus file's stem, as read_corpus.py names it
  const char* label;  // as the tables show it
  int links;
  int batch_calls;  // of a whole-process run (--batches)
};

constexpr Length kLengths[] = {
    {"small", "30s sm", 20, 20000}, {"short", "30 s", 20, 20000}, {"long", "20 min", 1, 2000}};

struct Set {
  std::string kind, length, name;  // name: <kind>-<length stem>
  std::string source;              // the corpus file every link is
  int batch_calls = 0;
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
             const Length& length) {
  const std::string stem = length.name;
  const fs::path source = corpus / kind / (stem + "." + kind);
  const fs::path cover = corpus / ("cover-" + stem + ".jpg");
  Set set{kind, length.label, kind + "-" + stem, source.string(), length.batch_calls, 0, 0, {}, {}};
  set.file_bytes = fs::file_size(source);
  set.cover_bytes = fs::file_size(cover);
  for (int i = 0; i < length.links; ++i) {
    const fs::path folder = root / (set.name + "-" + std::to_string(i));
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

// --- Where a call's time goes ---------------------------------------------------------------

// The bytes of one file in memory (as the page cache holds a warm one), each read and hint
// recorded when `recording`: the call's reads to replay, and a file that costs its parse no
// system call.
class MemoryFile final : public quillmoor::RandomAccessFile {
 public:
  enum class Kind { read, in_memory_read, hint };
  struct Request {
    Kind kind;
    std::uint64_t offset, length;
  };

  MemoryFile(const std::string& bytes, std::vector<Request>* recording = nullptr)
      : bytes_(bytes), recording_(recording) {}
  std::uint64_t size() const override { return bytes_.size(); }
  quillmoor::Outcome<std::size_t> read_at(std::uint64_t offset, char* buffer,
                                          std::size_t length) const override {
    return quillmoor::Outcome<std::size_t>::success(copy(Kind::read, offset, buffer, length));
  }
  std::size_t read_in_memory_at(std::uint64_t offset, char* buffer,
                                std::size_t length) const override {
    return copy(Kind::in_memory_read, offset, buffer, length);
  }
  void prefetch(std::uint64_t offset, std::uint64_t length) const override {
    if (recording_) recording_->push_back({Kind::hint, offset, length});
  }

 private:
  std::size_t copy(Kind kind, std::uint64_t offset, char* buffer, std::size_t length) const {
    if (recording_) recording_->push_back({kind, offset, length});
    const std::size_t n =
        offset < bytes_.size() ? std::min<std::uint64_t>(length, bytes_.size() - offset) : 0;
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

  const std::string& bytes_;
  std::vector<Request>* recording_;
};

// The reads of one call made again: the file opened, hinted and read as the call did, closed.
void replay(const std::string& path, const std::vector<MemoryFile::Request>& requests,
            std::string& buffer) {
  auto file = quillmoor::ReadOnlyFile::open(path);
  if (!file.ok()) return;
  for (const auto& request : requests) {
    if (request.kind == MemoryFile::Kind::hint) {
      file.value().prefetch(request.offset, request.length);
      continue;
    }
    if (buffer.size() < request.length) buffer.resize(request.length);
    if (request.kind == MemoryFile::Kind::in_memory_read) {
      benchmark::DoNotOptimize(
          file.value().read_in_memory_at(request.offset, buffer.data(), request.length));
    } else {
      benchmark::DoNotOptimize(file.value().read_at(request.offset, buffer.data(), request.length));
    }
  }
}

// The tag pass of a call over `bytes` standing for `path`, with the texts extract_metadata
// takes of it.
void parse_and_walk(const std::string& path, const std::string& bytes,
                    std::vector<MemoryFile::Request>* recording = nullptr) {
  const auto tags = quillmoor::TagFile::open(path, std::make_unique<MemoryFile>(bytes, recording),
                                             quillmoor::PictureBytes::not_needed);
  if (!tags) return;
  benchmark::DoNotOptimize(tags->duration());
  const quillmoor::Tag* tag = tags->primary_tag();
  if (!tag) return;
  for (const auto key :
       {quillmoor::ItemKey::track_title, quillmoor::ItemKey::track_artist,
        quillmoor::ItemKey::album_title, quillmoor::ItemKey::genre, quillmoor::ItemKey::comment}) {
    benchmark::DoNotOptimize(tag->first_text(key));
  }
  benchmark::DoNotOptimize(tag->has_pictures());
}

// TagFile::open's steps before TagLib, over `bytes`; with `taglib`, TagLib's parse after them.
void plan_and_parse(quillmoor::Container container, const std::string& path,
                    const std::string& bytes, bool taglib) {
  quillmoor::tags::ReadStream stream(path, std::make_unique<MemoryFile>(bytes));
  const quillmoor::VorbisCommentWalk walked =
      quillmoor::tags::plan_reads(container, stream, quillmoor::PictureBytes::not_needed);
  const auto reading = quillmoor::tags::check_taglib_input(container, stream, walked.fields_wrap);
  if (!reading.ok() || !taglib) return;
  benchmark::DoNotOptimize(quillmoor::tags::open_taglib_file(
      container, quillmoor::tags::TagLibUse::read_without_picture_bytes,
      reading.value() == quillmoor::tags::TagLibReading::whole, stream));
}

// Microseconds of warm CPU time per call, by part: the whole call and, each timed on its own
// over the same files, the file's open and reads (the call's positioned reads and hints made
// again through a new handle), the lookup of the cover file, the JSON in and out (the request's
// parse, the result's text), TagLib's parse (after our read plan and input check, over the
// bytes in memory), our walks (TagFile::open over the bytes in memory and the texts taken of
// its tag, less TagLib's parse and the copies out of memory), and the rest (the result's
// fields, the text repair, the description's cleaning; the call less all the parts).
struct Split {
  double call = 0, reads = 0, cover = 0, json = 0, taglib = 0, walks = 0, rest = 0;
};

Split split(const Set& set, int passes) {
  const auto container = quillmoor::container_for_extension(set.kind);
  const auto bytes = quillmoor::ReadOnlyFile::open(set.source).value().read_all().value();
  std::vector<MemoryFile::Request> requests;
  parse_and_walk(set.source, bytes, &requests);
  std::vector<std::string> results;
  for (const std::string& params : set.params) {
    results.push_back(quillmoor::to_json_text(
        quillmoor::handle_extract_metadata(*quillmoor::read_json(params)).value()));
  }
  std::string buffer;
  // The median over the passes of the CPU time per file of `work(i)`, one pass over the files.
  const auto per_call = [&](auto work) {
    std::vector<double> times;
    for (int pass = 0; pass <= passes; ++pass) {  // the first readies pages and pools
      double total = 0;
      for (std::size_t i = 0; i < set.files.size(); ++i) total += timed(false, [&] { work(i); });
      if (pass > 0) times.push_back(total / static_cast<double>(set.files.size()) * 1e6);
    }
    return median(times);
  };
  Split split;
  split.call = per_call([&](std::size_t i) { extract(set.params[i]); });
  split.reads = per_call([&](std::size_t i) { replay(set.files[i], requests, buffer); });
  split.cover = per_call([&](std::size_t i) {
    benchmark::DoNotOptimize(quillmoor::existing_cover_for(set.files[i]));
  });
  split.json = per_call([&](std::size_t i) {
    benchmark::DoNotOptimize(quillmoor::read_json(set.params[i]));
    benchmark::DoNotOptimize(quillmoor::to_json_text(*quillmoor::read_json(results[i])));
  });
  // The result's parse above is not part of a call: taken off again.
  split.json -=
      per_call([&](std::size_t i) { benchmark::DoNotOptimize(quillmoor::read_json(results[i])); });
  const double planned =
      per_call([&](std::size_t i) { plan_and_parse(*container, set.files[i], bytes, false); });
  split.taglib =
      per_call([&](std::size_t i) { plan_and_parse(*container, set.files[i], bytes, true); }) -
      planned;
  const double copies = per_call([&](std::size_t) {
    for (const auto& request : requests) {
      if (request.kind == MemoryFile::Kind::hint) continue;
      if (buffer.size() < request.length) buffer.resize(request.length);
      MemoryFile(bytes).read_at(request.offset, buffer.data(), request.length);
      benchmark::DoNotOptimize(buffer.data());
    }
  });
  split.walks =
      per_call([&](std::size_t i) { parse_and_walk(set.files[i], bytes); }) - split.taglib - copies;
  split.rest = split.call - split.reads - split.cover - split.json - split.taglib - split.walks;
  return split;
}

void report_split(const std::vector<Set>& sets, int passes) {
  std::printf("\n%-5s %-6s | %7s | %6s %6s %6s %6s %6s %6s   (us of CPU per call)\n", "kind",
              "length", "call", "reads", "cover", "json", "TagLib", "walks", "rest");
  for (const Set& set : sets) {
    const Split s = split(set, passes);
    std::printf("%-5s %-6s | %7.1f | %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f\n", set.kind.c_str(),
                set.length.c_str(), s.call, s.reads, s.cover, s.json, s.taglib, s.walks, s.rest);
    std::fflush(stdout);
  }
}

// Lays the sets out for whole-process pairs (see the top of this file).
void write_batches(const std::vector<Set>& sets) {
  for (const Set& set : sets) {
    const fs::path folder = fs::path(set.files.front()).parent_path().parent_path();
    std::ofstream requests(folder / (set.name + ".jsonl")), list(folder / (set.name + ".txt"));
    const int repeats = std::max<int>(1, set.batch_calls / static_cast<int>(set.files.size()));
    for (int r = 0; r < repeats; ++r) {
      for (std::size_t i = 0; i < set.files.size(); ++i) {
        requests << R"({"method":"extract_metadata","params":)" << set.params[i] << "}\n";
        list << set.files[i] << '\n';
      }
    }
  }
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
  std::vector<Length> lengths(std::begin(kLengths), std::end(kLengths));
  std::optional<fs::path> batches;
  bool usable = argc % 2 == 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const std::string value = argv[i + 1];
    if (arg == "--passes") {
      passes = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--kind") {
      kinds = {value};
    } else if (arg == "--length") {
      std::erase_if(lengths, [&](const Length& length) { return length.name != value; });
    } else if (arg == "--batches") {
      batches = value;
    } else {
      usable = false;
    }
  }
  if (!usable || lengths.empty()) {
    std::fprintf(stderr,
                 "usage: read_bench [--passes N] [--kind EXT] [--length small|short|long] "
                 "[--batches DIR]\n");
    return 2;
  }
  const fs::path corpus = corpus_dir();
  const fs::path root =
      batches ? fs::absolute(*batches)
              : fs::temp_directory_path() / ("quillmoor-read-bench-" + std::to_string(getpid()));
  std::vector<std::vector<Set>> sets;
  for (const Length& length : lengths) {
    sets.emplace_back();
    for (const std::string& kind : kinds)
      sets.back().push_back(make_set(corpus, root, kind, length));
  }
  if (batches) {
    for (const auto& of_length : sets) write_batches(of_length);
    std::printf("requests and file lists in %s\n", root.string().c_str());
    return 0;
  }
  std::printf(
      "ratio = ours / plain TagLib, median of %d paired passes (cold: %d); below 1 is faster.\n"
      "warm: page cache warm; cold: each file's pages dropped first (fsync, "
      "POSIX_FADV_DONTNEED), both sides.\n"
      "share: gigabit network share modelled as warm time + 0.5 ms a request + bytes at "
      "110 MB/s; ms per file of each.\n"
      "reads: our requests per file (positioned reads, and one cover lookup), read KiB their "
      "bytes; TagLib: its readBlock calls per file, TL KiB their bytes.\n"
      "30s sm: 20 links of a file with a 64x64 cover and an HTML description; 30 s: 20 links "
      "with a 600x600 cover; 20 min: one file. Each in its folder with a cover.jpg.\n",
      passes, std::max(3, passes / 2));
  for (const auto& of_length : sets) report(of_length, passes);
  std::printf(
      "\nWhere a call's warm CPU time goes, each part timed on its own over the same files "
      "(median of %d passes): reads = open, hints and positioned reads; cover = the cover "
      "file's lookup; json = the request's parse and the result's text; TagLib = its parse "
      "after our plan; walks = our read plan, input check, tag adapter and field texts; rest = "
      "the call less the parts (result fields, text repair, description). aac: TagLib has no "
      "ADTS reader, ours counts every frame inside the parse, so the parts overlap there and "
      "walks and rest can read below zero.\n",
      passes);
  for (const auto& of_length : sets) report_split(of_length, passes);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
