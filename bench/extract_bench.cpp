// extract_metadata over a generated corpus of tagged files, every folder holding a cover (the
// case where the tags give a title and a cover, so no probe would run), beside a plain TagLib
// loop reading the same fields of the same files and beside one ffprobe process per file. Then
// extract_metadata on files that need the probe, each beside one bare ffprobe run on the same
// file (counter "ratio"). Last, the peak memory of a process that extracts from a 1 GiB file of
// each of several containers.
//
// The corpus is built from the audio fixtures (made first by make_fixtures.py) in a temporary
// folder, removed at exit. Run with `--benchmark_counters_tabular=true` for a compact table.
#include <benchmark/benchmark.h>
#include <fileref.h>
#include <tag.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "lib/invoke.h"

namespace {

namespace fs = std::filesystem;
using quillmoor::bench::fixture_dir;
using quillmoor::bench::run;

constexpr int kFolders = 25;  // each with one file of every container: 650 files
constexpr int kProbedFiles = 26;
constexpr std::uintmax_t kBigFileSize = std::uintmax_t{1} << 30;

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
  std::vector<std::string> files;                           // UTF-8 paths
  std::vector<std::string> params;                          // {"file_path": ...} of each
  std::vector<std::pair<std::string, fs::path>> big_files;  // container, path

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
    make_big_files(fixtures);
  }

  ~Corpus() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // 1 GiB files: MPEG and ADTS frames repeated for real (the ADTS duration is counted from every
  // frame header), the others grown sparsely where their readers never look.
  void make_big_files(const fs::path& fixtures) {
    const fs::path folder = root / "big";
    fs::create_directory(folder);
    for (const char* extension : {"mp3", "aac"}) {
      const std::string tone = read_bytes(fixtures / (std::string("tone.") + extension));
      const std::size_t tag = id3v2_size(tone);
      const std::string frames = tone.substr(tag);
      std::string chunk;
      while (chunk.size() < (8u << 20)) chunk += frames;
      const fs::path path = folder / (std::string("long.") + extension);
      std::ofstream out(path, std::ios::binary);
      out.write(tone.data(), static_cast<std::streamsize>(tag));
      for (std::uintmax_t written = tag; written < kBigFileSize; written += chunk.size()) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      }
      big_files.emplace_back(extension, path);
    }
    // MP4: a trailing free atom over the rest.
    {
      const fs::path path = folder / "long.m4b";
      fs::copy_file(fixtures / "tone.m4b", path);
      const std::uintmax_t size = fs::file_size(path);
      const std::uint32_t free_size = static_cast<std::uint32_t>(kBigFileSize - size);
      const char header[8] = {char(free_size >> 24),
                              char(free_size >> 16),
                              char(free_size >> 8),
                              char(free_size),
                              'f',
                              'r',
                              'e',
                              'e'};
      write_bytes(path, std::string(header, 8), std::ios::app);
      fs::resize_file(path, kBigFileSize);
      big_files.emplace_back("m4b", path);
    }
    // WAV: the data chunk grown sparsely, the ID3v2 chunk after it.
    {
      const std::string tone = read_bytes(fixtures / "tone.wav");
      std::string head = tone.substr(0, 12), id3;
      for (std::size_t at = 12; at + 8 <= tone.size();) {
        const std::uint32_t size =
            static_cast<unsigned char>(tone[at + 4]) |
            static_cast<unsigned char>(tone[at + 5]) << 8 |
            static_cast<unsigned char>(tone[at + 6]) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(tone[at + 7])) << 24;
        const std::string id = tone.substr(at, 4);
        const std::string chunk = tone.substr(at, 8 + size + (size & 1));
        if (id == "id3 " || id == "ID3 ")
          id3 = chunk;
        else if (id != "data")
          head += chunk;
        at += chunk.size();
      }
      const std::uint32_t data_size =
          static_cast<std::uint32_t>(kBigFileSize - head.size() - 8 - id3.size());
      const std::uint32_t riff_size = static_cast<std::uint32_t>(kBigFileSize - 8);
      for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>(riff_size >> (8 * i));
      std::string data_header = "data";
      for (int i = 0; i < 4; ++i) data_header += static_cast<char>(data_size >> (8 * i));
      const fs::path path = folder / "long.wav";
      write_bytes(path, head + data_header);
      fs::resize_file(path, head.size() + 8 + data_size);
      write_bytes(path, id3, std::ios::app);
      big_files.emplace_back("wav", path);
    }
    {
      const fs::path path = folder / "long.flac";
      fs::copy_file(fixtures / "tone.flac", path);
      fs::resize_file(path, kBigFileSize);
      big_files.emplace_back("flac", path);
    }
  }
};

const Corpus& corpus() {
  static const Corpus instance;
  return instance;
}

void BM_ExtractMetadata(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& params : c.params) {
      char* out = nullptr;
      benchmark::DoNotOptimize(quillmoor::invoke("extract_metadata", params.c_str(), &out));
      quillmoor::free_result_text(out);
    }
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
    for (const std::string& file : c.files) {
      TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
      if (ref.isNull() || !ref.tag()) continue;
      const TagLib::Tag* tag = ref.tag();
      benchmark::DoNotOptimize(tag->title().to8Bit(true));
      benchmark::DoNotOptimize(tag->artist().to8Bit(true));
      benchmark::DoNotOptimize(tag->album().to8Bit(true));
      benchmark::DoNotOptimize(tag->genre().to8Bit(true));
      benchmark::DoNotOptimize(tag->comment().to8Bit(true));
      if (ref.audioProperties())
        benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
    }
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
  const auto& [container, path] = c.big_files[static_cast<std::size_t>(state.range(0))];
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
