// extract_metadata over a generated corpus of tagged files, every folder holding a cover (the
// case where the tags give a title and a cover, so no probe would run), beside a plain TagLib
// loop reading the same fields of the same files and beside one ffprobe process per file. Then
// extract_metadata on files that need the probe, each beside one bare ffprobe run on the same
// file (counter "ratio"). Then the cost of reading: positioned reads per file through our
// read-ahead stream beside plain TagLib's readBlock and seek calls, system calls per file counted
// by strace, both streams on slow storage, and extract_metadata beside plain TagLib interleaved.
// Then extract_metadata on 100 MB MP3 books without and with a Xing header, VBR and CBR, the
// first of which has its frames counted. Last, the peak memory of a process that extracts from a
// 1 GiB file of each of several containers.
//
// The corpus is built from the audio fixtures (made first by make_fixtures.py) in a temporary
// folder, removed at exit. Run with `--benchmark_counters_tabular=true` for a compact table.
#include <benchmark/benchmark.h>
#include <fileref.h>
#include <tag.h>
#include <tfilestream.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "side_by_side.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "lib/invoke.h"
#include "platform/file_access.h"
#include "tags/tag_file.h"

namespace {

namespace fs = std::filesystem;
using quillmoor::bench::extract;
using quillmoor::bench::Meter;
using quillmoor::bench::MeteredFile;
using quillmoor::bench::MeteredStream;
using quillmoor::bench::fixture_dir;
using quillmoor::bench::read_with_taglib;
using quillmoor::bench::run;

constexpr int kFolders = 25;  // each with one file of every container: 650 files
constexpr int kProbedFiles = 26;
constexpr std::uintmax_t kBigFileSize = std::uintmax_t{1} << 30;
constexpr std::uintmax_t kMpegBookSize = std::uintmax_t{100} << 20;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::string& bytes, std::ios::openmode mode = {}) {
  std::ofstream(path, std::ios::binary | mode)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The size of an ID3v2 tag at the start of `bytes` (0 when there is none).
std::size_t id3v2_size(const std::string& bytes) {
  if (bytes.compare(0, 3, "ID3") != 0) return 0;
  const auto b = [&](int i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]));
  };
  return 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
}

struct Corpus {
  fs::path root;
  std::vector<std::string> files;   // UTF-8 paths
  std::vector<std::string> params;  // {"file_path": ...} of each

  Corpus() {
    const fs::path& fixtures = fixture_dir();
    root = fs::temp_directory_path() / ("quillmoor-extract-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::vector<fs::path> tones;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
      if (entry.path().filename().string().rfind("tone.", 0) == 0) tones.push_back(entry.path());
    }
    for (int i = 0; i < kFolders; ++i) {
      const fs::path folder = root / ("book " + std::to_string(i));
      fs::create_directory(folder);
      fs::copy_file(fixtures / "images" / "red.jpg", folder / "cover.jpg");
      for (const auto& tone : tones) {
        const fs::path file = folder / ("chapter " + tone.filename().string());
        fs::copy_file(tone, file);
        files.push_back(file.string());
        params.push_back(quillmoor::to_json_text(quillmoor::Json{{"file_path", file.string()}}));
      }
    }
  }

  ~Corpus() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const Corpus& corpus() {
  static const Corpus instance;
  return instance;
}

// The first `head` bytes of `source`, then the rest again and again up to at least `size` bytes.
void write_repeated(const std::string& source, std::size_t head, const fs::path& target,
                    std::uintmax_t size) {
  const std::string repeated = source.substr(head);
  std::string chunk;
  while (chunk.size() < (8u << 20) && chunk.size() < size) chunk += repeated;
  std::ofstream out(target, std::ios::binary);
  out.write(source.data(), static_cast<std::streamsize>(head));
  for (std::uintmax_t written = head; written < size; written += chunk.size()) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

// A fixture of `container` ("tone.<container>") grown to about `size` bytes where its reader
// finds it natural: MPEG and ADTS frames repeated for real (the ADTS duration is counted from
// every frame header), Ogg streams chained one after another, an MP4 with a free atom after its
// moov, a WAV data chunk and a FLAC grown sparsely where their readers never look.
void grow(const std::string& container, const fs::path& path, std::uintmax_t size) {
  const std::string tone = read_bytes(fixture_dir() / ("tone." + container));
  if (container == "mp3" || container == "aac") {
    write_repeated(tone, id3v2_size(tone), path, size);
  } else if (container == "ogg" || container == "opus") {
    write_repeated(tone, 0, path, size);
  } else if (container == "m4a" || container == "m4b") {
    const std::uint32_t free_size = static_cast<std::uint32_t>(size - tone.size());
    const char header[8] = {char(free_size >> 24),
                            char(free_size >> 16),
                            char(free_size >> 8),
                            char(free_size),
                            'f',
                            'r',
                            'e',
                            'e'};
    write_bytes(path, tone + std::string(header, 8));
    fs::resize_file(path, size);
  } else if (container == "wav") {
    // The data chunk grown sparsely, the ID3v2 chunk after it.
    std::string head = tone.substr(0, 12), id3;
    for (std::size_t at = 12; at + 8 <= tone.size();) {
      const std::uint32_t chunk_size =
          static_cast<unsigned char>(tone[at + 4]) | static_cast<unsigned char>(tone[at + 5]) << 8 |
          static_cast<unsigned char>(tone[at + 6]) << 16 |
          static_cast<std::uint32_t>(static_cast<unsigned char>(tone[at + 7])) << 24;
      const std::string id = tone.substr(at, 4);
      const std::string chunk = tone.substr(at, 8 + chunk_size + (chunk_size & 1));
      if (id == "id3 " || id == "ID3 ")
        id3 = chunk;
      else if (id != "data")
        head += chunk;
      at += chunk.size();
    }
    const std::uint32_t data_size = static_cast<std::uint32_t>(size - head.size() - 8 - id3.size());
    const std::uint32_t riff_size = static_cast<std::uint32_t>(size - 8);
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>(riff_size >> (8 * i));
    std::string data_header = "data";
    for (int i = 0; i < 4; ++i) data_header += static_cast<char>(data_size >> (8 * i));
    write_bytes(path, head + data_header);
    fs::resize_file(path, head.size() + 8 + data_size);
    write_bytes(path, id3, std::ios::app);
  } else {
    write_bytes(path, tone);
    fs::resize_file(path, size);
  }
}

// Grown fixtures in a folder of the corpus (made on first use), with a cover.jpg beside them.
struct GrownFiles {
  std::vector<std::pair<std::string, fs::path>> files;  // container, path

  GrownFiles(const std::string& name, std::initializer_list<const char*> containers,
             std::uintmax_t size) {
    const fs::path folder = corpus().root / name;
    fs::create_directory(folder);
    fs::copy_file(fixture_dir() / "images" / "red.jpg", folder / "cover.jpg");
    for (const std::string container : containers) {
      files.emplace_back(container, folder / ("long." + container));
      grow(container, files.back().second, size);
    }
  }
};

// 1 GiB files, for the peak memory.
const GrownFiles& big_files() {
  static const GrownFiles instance("big", {"mp3", "aac", "m4b", "wav", "flac"}, kBigFileSize);
  return instance;
}

// Files of 20 MiB in the containers the read goals name, their tags and cover in the first
// few KiB.
const GrownFiles& sized_files() {
  static const GrownFiles instance("sized", {"mp3", "flac", "ogg", "opus", "m4a"}, 20u << 20);
  return instance;
}

void BM_ExtractMetadata(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& params : c.params) extract(params);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.params.size()));
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(c.params.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExtractMetadata)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The same fields through TagLib's generic interface: what reading the tags costs at least.
void BM_PlainTagLibLoop(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& file : c.files) read_with_taglib(file);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.files.size()));
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(c.files.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainTagLibLoop)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// One ffprobe process per file, its JSON read to the end, as a probe-based reader would.
void BM_FfprobePerFile(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (int i = 0; i < kProbedFiles; ++i) {
      std::string json;
      run({"ffprobe", "-v", "quiet", "-print_format", "json", "-show_format", "-show_streams",
           c.files[static_cast<std::size_t>(i)]},
          &json);
      benchmark::DoNotOptimize(json);
    }
  }
  state.SetItemsProcessed(state.iterations() * kProbedFiles);
  state.counters["files_per_s"] =
      benchmark::Counter(kProbedFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FfprobePerFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Files the tags leave open, in folders of their own, and a plugin folder holding Debian's
// ffprobe and ffmpeg for the plugin to find.
struct ProbeCorpus {
  struct Case {
    const char* label;
    const char* fixture;
    bool cover_in_folder;  // a cover.jpg already there, so ffmpeg is not needed
  };
  static constexpr Case kCases[] = {
      {"wma, no picture", "probe/tone.wma", false},
      {"mp3 title, zero duration", "probe/wav_inside.mp3", false},
      {"wma picture, cover there", "probe/picture.wma", true},
      {"wma picture, ffmpeg copy", "probe/picture.wma", false},
  };

  fs::path root;
  std::vector<fs::path> files;

  ProbeCorpus() {
    const fs::path& fixtures = fixture_dir();
    root = fs::temp_directory_path() / ("quillmoor-probe-bench-" + std::to_string(getpid()));
    const fs::path plugin = root / "plugin";
    fs::create_directories(plugin);
    fs::create_symlink(QUILLMOOR_FFPROBE, plugin / "ffprobe");
    fs::create_symlink(QUILLMOOR_FFMPEG, plugin / "ffmpeg");
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      const fs::path folder = root / std::to_string(i);
      fs::create_directory(folder);
      if (kCases[i].cover_in_folder)
        fs::copy_file(fixtures / "images" / "red.jpg", folder / "cover.jpg");
      const fs::path source = fixtures / kCases[i].fixture;
      files.push_back(folder / source.filename());
      fs::copy_file(source, files.back());
    }
    const std::string params =
        quillmoor::to_json_text(quillmoor::Json{{"plugin_path", plugin.string()}});
    char* out = nullptr;
    quillmoor::invoke("initialize", params.c_str(), &out);
    quillmoor::free_result_text(out);
  }

  ~ProbeCorpus() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string ffprobe() const { return (root / "plugin" / "ffprobe").string(); }
};

const ProbeCorpus& probe_corpus() {
  static const ProbeCorpus instance;
  return instance;
}

// extract_metadata on a file that needs the probe, and in the same iteration the one ffprobe run
// it cannot avoid, timed apart; interleaving them keeps a busy machine from favouring either.
void BM_ExtractWithProbe(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const ProbeCorpus& c = probe_corpus();
  const auto index = static_cast<std::size_t>(state.range(0));
  state.SetLabel(ProbeCorpus::kCases[index].label);
  const fs::path& file = c.files[index];
  const fs::path cover = file.parent_path() / "cover.png";
  const std::string params = quillmoor::to_json_text(quillmoor::Json{{"file_path", file.string()}});
  Clock::duration extract{}, bare{};
  for (auto _ : state) {
    const auto start = Clock::now();
    char* out = nullptr;
    benchmark::DoNotOptimize(quillmoor::invoke("extract_metadata", params.c_str(), &out));
    quillmoor::free_result_text(out);
    const auto middle = Clock::now();
    std::string json;
    run({c.ffprobe(), "-v", "quiet", "-print_format", "json", "-show_format", "-show_streams",
         file.string()},
        &json);
    benchmark::DoNotOptimize(json);
    const auto end = Clock::now();
    extract += middle - start;
    bare += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    if (!ProbeCorpus::kCases[index].cover_in_folder) fs::remove(cover);  // copy it again next time
  }
  const auto ms = [&](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["extract_ms"] = ms(extract);
  state.counters["ffprobe_ms"] = ms(bare);
  state.counters["ratio"] = ms(extract) / ms(bare);
}
BENCHMARK(BM_ExtractWithProbe)
    ->DenseRange(0, static_cast<int>(std::size(ProbeCorpus::kCases)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseManualTime();

// The containers the read goals name.
bool goal_container(const fs::path& file) {
  static const std::set<std::string> goals = {".mp3", ".flac", ".ogg", ".opus", ".m4a"};
  return goals.count(file.extension().string()) > 0;
}

// The corpus files of the goal containers (set 0), or the 20 MiB ones (set 1).
std::vector<std::string> goal_files(std::int64_t set) {
  std::vector<std::string> files;
  if (set == 0) {
    for (const std::string& file : corpus().files) {
      if (goal_container(file)) files.push_back(file);
    }
  } else {
    for (const auto& [container, path] : sized_files().files) files.push_back(path.string());
  }
  return files;
}

// Calls per syscall of a child process that runs `mode` over `files`, counted by strace -c.
std::map<std::string, double> count_syscalls(const std::string& mode,
                                             const std::vector<std::string>& files) {
  const fs::path counts = corpus().root / "strace.txt";
  std::vector<std::string> command = {"strace",
                                      "-f",
                                      "-c",
                                      "-o",
                                      counts.string(),
                                      "-e",
                                      "trace=read,pread64,lseek,openat,newfstatat,fstat,statx",
                                      fs::read_symlink("/proc/self/exe").string(),
                                      mode};
  command.insert(command.end(), files.begin(), files.end());
  if (run(command) != 0) throw std::runtime_error("strace failed");
  // Lines of "% time, seconds, usecs/call, calls, [errors,] syscall".
  std::map<std::string, double> calls;
  std::ifstream table(counts);
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    if (words.size() >= 5 && std::isdigit(static_cast<unsigned char>(words[3][0])))
      calls[words.back()] += std::stod(words[3]);
  }
  return calls;
}

// System calls per file, counted by strace over a child process: extract_metadata (mode 0) or
// the plain TagLib loop (mode 1) over the goal containers' corpus files (set 0) or their 20 MiB
// versions (set 1), less what the same child makes without a file.
void BM_SyscallsPerFile(benchmark::State& state) {
  const std::string mode = state.range(0) == 0 ? "--extract-all" : "--taglib-all";
  const std::vector<std::string> files = goal_files(state.range(1));
  state.SetLabel(std::string(state.range(0) == 0 ? "extract_metadata" : "plain TagLib") +
                 (state.range(1) == 0 ? ", corpus" : ", 20 MiB files"));
  std::map<std::string, double> with, without;
  for (auto _ : state) {
    with = count_syscalls(mode, files);
    without = count_syscalls(mode, {});
  }
  const auto per_file = [&](std::initializer_list<const char*> names) {
    double total = 0;
    for (const char* name : names) total += with[name] - without[name];
    return total / static_cast<double>(files.size());
  };
  state.counters["read"] = per_file({"read"});
  state.counters["pread64"] = per_file({"pread64"});
  state.counters["lseek"] = per_file({"lseek"});
  state.counters["stat"] = per_file({"newfstatat", "fstat", "statx"});
  state.counters["openat"] = per_file({"openat"});
}
BENCHMARK(BM_SyscallsPerFile)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The tag pass of extract_metadata over a metered file: the fields and the duration.
void read_ours(const std::string& path, Meter& meter) {
  auto file = quillmoor::ReadOnlyFile::open(path);
  if (!file.ok()) return;
  const auto tags =
      quillmoor::TagFile::open(path, std::make_unique<MeteredFile>(std::move(file.value()), meter));
  if (!tags) return;
  benchmark::DoNotOptimize(tags->duration());
  if (const quillmoor::Tag* tag = tags->primary_tag()) {
    for (auto key :
         {quillmoor::ItemKey::track_title, quillmoor::ItemKey::track_artist,
          quillmoor::ItemKey::album_title, quillmoor::ItemKey::genre, quillmoor::ItemKey::comment})
      benchmark::DoNotOptimize(tag->first_text(key));
  }
}

// The plain TagLib loop's work over a metered FileStream.
void read_plain(const std::string& path, Meter& meter) {
  MeteredStream stream(path, meter);
  read_with_taglib(TagLib::FileRef(&stream, true, TagLib::AudioProperties::Average));
}

// Reads per file as our stream makes them (counter reads; the goal is at most 3, and no seek
// at all), with the bytes they fetch, beside the readBlock and seek calls plain TagLib makes on
// its FileStream: over the goal containers' corpus files (set 0) or their 20 MiB versions.
void BM_ReadsPerFile(benchmark::State& state) {
  const std::vector<std::string> files = goal_files(state.range(0));
  state.SetLabel(state.range(0) == 0 ? "corpus" : "20 MiB files");
  Meter ours, plain;
  std::int64_t most = 0;
  for (auto _ : state) {
    ours = plain = Meter{};
    for (const std::string& file : files) {
      const std::int64_t before = ours.requests;
      read_ours(file, ours);
      most = std::max(most, ours.requests - before);
      read_plain(file, plain);
    }
  }
  const auto per_file = [&](std::int64_t total) {
    return static_cast<double>(total) / static_cast<double>(files.size());
  };
  state.counters["reads"] = per_file(ours.requests);
  state.counters["reads_max"] = static_cast<double>(most);
  state.counters["read_KiB"] = per_file(ours.bytes) / 1024;
  state.counters["taglib_calls"] = per_file(plain.requests + plain.seeks);
  state.counters["taglib_KiB"] = per_file(plain.bytes) / 1024;
}
BENCHMARK(BM_ReadsPerFile)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Slow storage, as a share over a network: 0.5 ms more for every read or seek call, on our
// stream's positioned reads and on the readBlock and seek calls of plain TagLib's FileStream.
// Files/s of each over one corpus folder, every container once (set 0), or over the 20 MiB
// files (set 1); the goal for "speedup" is at least 5.
void BM_SlowStorage(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> files;
  if (state.range(0) == 0) {
    const std::string folder = (corpus().root / "book 0").string();
    for (const std::string& file : corpus().files) {
      if (file.rfind(folder + "/", 0) == 0) files.push_back(file);
    }
  } else {
    files = goal_files(1);
  }
  state.SetLabel(state.range(0) == 0 ? "one corpus folder" : "20 MiB files");
  Meter ours, plain;
  ours.delay = plain.delay = std::chrono::microseconds(500);
  Clock::duration ours_time{}, plain_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const std::string& file : files) read_ours(file, ours);
    const auto middle = Clock::now();
    for (const std::string& file : files) read_plain(file, plain);
    const auto end = Clock::now();
    ours_time += middle - start;
    plain_time += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const auto rate = [&](Clock::duration time) {
    return static_cast<double>(files.size() * state.iterations()) /
           std::chrono::duration<double>(time).count();
  };
  state.counters["ours_files_per_s"] = rate(ours_time);
  state.counters["taglib_files_per_s"] = rate(plain_time);
  state.counters["speedup"] = rate(ours_time) / rate(plain_time);
}
BENCHMARK(BM_SlowStorage)
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// extract_metadata and the plain TagLib loop over the whole corpus in turn, on warm cache;
// interleaving them keeps a busy machine from favouring either. The goal for "ratio" (extract
// time over TagLib time) is at most 1.0.
void BM_ExtractBesideTagLib(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Corpus& c = corpus();
  Clock::duration extract_time{}, plain_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const std::string& params : c.params) extract(params);
    const auto middle = Clock::now();
    for (const std::string& file : c.files) read_with_taglib(file);
    const auto end = Clock::now();
    extract_time += middle - start;
    plain_time += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const auto rate = [&](Clock::duration time) {
    return static_cast<double>(c.files.size() * state.iterations()) /
           std::chrono::duration<double>(time).count();
  };
  state.counters["extract_files_per_s"] = rate(extract_time);
  state.counters["taglib_files_per_s"] = rate(plain_time);
  state.counters["ratio"] = rate(plain_time) / rate(extract_time);
}
BENCHMARK(BM_ExtractBesideTagLib)->MinTime(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// 100 MB books of LAME frames, each titled and in a folder with a cover, so that the tags alone
// answer: without a Xing header and with a changing bitrate (its frames are counted), with a
// Xing header (TagLib reads the length from it), and at a constant bitrate without one (TagLib's
// estimate stands after a few sampled headers).
struct MpegBooks {
  static constexpr const char* kFixtures[] = {
      "rules/vbr_without_header.mp3", "rules/vbr_with_header.mp3", "rules/cbr_without_header.mp3"};
  fs::path root;
  std::vector<std::string> params;

  MpegBooks() {
    const fs::path& fixtures = fixture_dir();
    root = fs::temp_directory_path() / ("quillmoor-mpeg-bench-" + std::to_string(getpid()));
    for (std::size_t i = 0; i < std::size(kFixtures); ++i) {
      const fs::path folder = root / std::to_string(i);
      fs::create_directories(folder);
      fs::copy_file(fixtures / "images" / "red.jpg", folder / "cover.jpg");
      const fs::path book = folder / "book.mp3";
      const std::string source = read_bytes(fixtures / kFixtures[i]);
      write_repeated(source, id3v2_size(source), book, kMpegBookSize);
      params.push_back(quillmoor::to_json_text(quillmoor::Json{{"file_path", book.string()}}));
    }
  }

  ~MpegBooks() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

void BM_ExtractMpegBook(benchmark::State& state) {
  static const MpegBooks books;
  const auto index = static_cast<std::size_t>(state.range(0));
  state.SetLabel(MpegBooks::kFixtures[index]);
  double duration = 0;
  for (auto _ : state) {
    char* out = nullptr;
    benchmark::DoNotOptimize(
        quillmoor::invoke("extract_metadata", books.params[index].c_str(), &out));
    duration = quillmoor::Json::parse(out).value("duration", 0.0);
    quillmoor::free_result_text(out);
  }
  state.counters["files_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["duration_s"] = duration;
}
BENCHMARK(BM_ExtractMpegBook)
    ->DenseRange(0, static_cast<int>(std::size(MpegBooks::kFixtures)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

// The high-water mark of this process's resident memory, in KiB.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Peak resident memory of a fresh process doing one request on a 1 GiB file, against the same
// process asked about a file that does not exist.
void BM_PeakMemory1GiB(benchmark::State& state) {
  const Corpus& c = corpus();
  const auto& [container, path] = big_files().files[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(container);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string baseline, peak;
  for (auto _ : state) {
    baseline.clear();
    peak.clear();
    run({self, "--extract-once", (c.root / "absent.mp3").string()}, &baseline);
    run({self, "--extract-once", path.string()}, &peak);
  }
  // The child prints its peak in KiB and the duration it found (which shows the file was read).
  double peak_kib = 0, baseline_kib = 0, duration = 0;
  std::sscanf(peak.c_str(), "%lf %lf", &peak_kib, &duration);
  std::sscanf(baseline.c_str(), "%lf", &baseline_kib);
  state.counters["peak_rss_MiB"] = peak_kib / 1024;
  state.counters["over_baseline_MiB"] = (peak_kib - baseline_kib) / 1024;
  state.counters["duration_h"] = duration / 3600;
}
BENCHMARK(BM_PeakMemory1GiB)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--extract-once") {
    char* out = nullptr;
    const std::string params = quillmoor::to_json_text(quillmoor::Json{{"file_path", argv[2]}});
    const int code = quillmoor::invoke("extract_metadata", params.c_str(), &out);
    const double duration = quillmoor::Json::parse(out).value("duration", 0.0);
    quillmoor::free_result_text(out);
    std::printf("%ld %f\n", peak_rss_kib(), duration);
    return code == 0 ? 0 : 1;
  }
  // The children of BM_SyscallsPerFile.
  if (argc >= 2 &&
      (std::string(argv[1]) == "--extract-all" || std::string(argv[1]) == "--taglib-all")) {
    for (int i = 2; i < argc; ++i) {
      if (std::string(argv[1]) == "--taglib-all") {
        read_with_taglib(argv[i]);
      } else {
        extract(quillmoor::to_json_text(quillmoor::Json{{"file_path", argv[i]}}));
      }
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
