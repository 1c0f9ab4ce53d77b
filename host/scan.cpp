#include "scan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <type_traits>

#include "console.h"
#include "folder_walk.h"
#include "scan_report.h"
#include "utf8_path.h"

namespace quillmoor_host {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr unsigned kMaxJobs = 1024;
constexpr int kInterrupted = 130;

unsigned default_jobs() { return std::max(1u, std::thread::hardware_concurrency()); }

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file name need not be UTF-8 on Linux; such bytes show as U+FFFD in the lines we write.
std::string quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_utf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

std::string error_line(const std::string& path, const std::string& message) {
  return "{\"path\":" + quoted(path) + ",\"error\":" + quoted(message) + "}";
}

Json file_params(const std::string& path) { return Json{{"file_path", path}}; }

// The folder of the loaded library, which a host hands to initialize as the plugin's own.
std::string plugin_folder(const std::string& library_path) {
  return utf8_text(utf8_path(library_path).parent_path());
}

bool supported(const PluginLibrary& plugin, const std::string& path) {
  const CallOutcome outcome = call(plugin, "detect", file_params(path).dump());
  if (outcome.exit_code != 0 || !outcome.text) return false;
  const Json answer = Json::parse(*outcome.text, nullptr, false);
  return answer.is_object() && answer.value("is_supported", false);
}

// The member `key` of an object when it has the JSON kind of T (a string or a number).
template <typename T>
std::optional<T> member(const Json& object, const char* key) {
  const auto found = object.find(key);
  const bool fits = found != object.end() &&
                    (std::is_same_v<T, std::string> ? found->is_string() : found->is_number());
  return fits ? std::optional<T>(found->get<T>()) : std::nullopt;
}

// extract_metadata on one file: its line, and what the summary counts of it.
std::string scan_file(const PluginLibrary& plugin, const std::string& path, bool cover,
                      FileOutcome& outcome) {
  Json params = file_params(path);
  if (!cover) params["extract_cover"] = false;
  const CallOutcome call_outcome = call(plugin, "extract_metadata", params.dump());
  Json result = call_outcome.text ? Json::parse(*call_outcome.text, nullptr, false) : Json();
  if (!result.is_object()) result = Json::object();
  if (call_outcome.exit_code != 0 || !call_outcome.text) {
    outcome.failed = true;
    return error_line(
        path,
        member<std::string>(result, "error").value_or("the call returned -1 and wrote no result"));
  }
  outcome.format = member<std::string>(result, "format").value_or("");
  outcome.has_title = result.contains("title");
  outcome.has_cover = result.contains("cover_url");
  outcome.zero_duration = member<double>(result, "duration") == 0.0;
  return "{\"path\":" + quoted(path) + ",\"result\":" + *call_outcome.text + "}";
}

// One entry of the output, in walk order.
struct Slot {
  std::string path;
  bool finished = false;
  std::optional<std::string> line;  // none for a file the plugin does not support
};

// The walk feeds the workers as it goes, so results flow while a large tree is still listed.
class Scan {
 public:
  Scan(const PluginLibrary& plugin, const ScanOptions& options, std::ostream& out)
      : plugin_(plugin), options_(options), out_(out), progress_(stderr_is_terminal()) {}

  int run() {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < options_.jobs; ++i) workers.emplace_back([this] { work(); });
    walk_folders(
        options_.roots, [this](WalkEntry entry) { add(std::move(entry)); },
        [this] {
          hand_over();
          tick();
          return !interrupted();
        });
    hand_over();
    {
      std::unique_lock lock(mutex_);
      walked_ = true;
      work_ready_.notify_all();
      while (!interrupted() && processed_ < files_) {
        finished_.wait_for(lock, kTick);
        lock.unlock();
        tick();
        lock.lock();
      }
      work_ready_.notify_all();  // workers waiting for files see the interrupt
    }
    // A call can take long (a tool reading a slow disk): the line says the Ctrl-C was seen.
    if (interrupted()) progress_.show(kInterruptedText);
    for (std::thread& worker : workers) worker.join();
    write_ready();
    // After an interrupt, lines finished behind an unfinished one are written too.
    for (const Slot& slot : slots_) {
      if (slot.line) out_ << *slot.line << '\n';
    }
    out_.flush();

    progress_.clear();
    write_now(summary_text(counts_, files_ - processed_, seconds_since(start_), interrupted()));
    if (!out_) {
      std::cerr << "quillmoor-host: the result lines could not all be written\n";
      return 1;
    }
    if (interrupted()) return kInterrupted;
    return counts_.failures > 0 ? 1 : 0;
  }

 private:
  static constexpr auto kTick = std::chrono::milliseconds(100);
  static constexpr std::size_t kBatch = 64;
  static constexpr const char* kInterruptedText = "Interrupted: waiting for the calls under way";

  // Entries go to the workers in batches: one lock and one wake-up for many files.
  void add(WalkEntry entry) {
    found_.push_back(std::move(entry));
    if (found_.size() == kBatch) hand_over();
  }

  void hand_over() {
    if (found_.empty()) return;
    {
      std::lock_guard lock(mutex_);
      for (WalkEntry& entry : found_) {
        if (entry.error) {
          slots_.push_back({entry.path, true, error_line(entry.path, *entry.error)});
          ++counts_.failures;
        } else {
          slots_.push_back({std::move(entry.path), false, std::nullopt});
          ++files_;
        }
      }
    }
    found_.clear();
    work_ready_.notify_all();
  }

  // detect, then extract_metadata when the plugin supports the file.
  std::optional<std::string> process(const std::string& path, FileOutcome& outcome) {
    if (!is_utf8(path)) {
      outcome.failed = true;
      return error_line(path, "the file name is not UTF-8");
    }
    if (!supported(plugin_, path)) return std::nullopt;
    return scan_file(plugin_, path, options_.cover, outcome);
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [this] { return interrupted() || next_ < slots_.size() || walked_; });
      if (interrupted() || (next_ == slots_.size() && walked_)) return;
      Slot& slot = slots_[next_++];
      if (slot.finished) continue;  // an error of the walk
      const std::string path = slot.path;
      lock.unlock();
      FileOutcome outcome;
      std::optional<std::string> line = process(path, outcome);
      lock.lock();
      // Ctrl-C reaches the tools the call ran as well, so a call that ends after it may have
      // lost their part: it is not counted as done.
      if (interrupted()) return;
      slot.finished = true;
      slot.line = std::move(line);
      ++processed_;
      if (slot.line) {
        counts_.add(outcome);
      } else {
        ++counts_.unsupported;
      }
      if (walked_ && processed_ == files_) finished_.notify_one();
    }
  }

  // At most every kTick: the finished lines out, and the progress line.
  void tick() {
    const auto now = Clock::now();
    if (now - ticked_ < kTick) return;
    ticked_ = now;
    write_ready();
    std::size_t processed, files;
    bool walked;
    {
      std::lock_guard lock(mutex_);
      processed = processed_;
      files = files_;
      walked = walked_;
    }
    progress_.show(progress_text(processed, files, walked, seconds_since(start_)));
  }

  // Writes the lines that are finished and have no unfinished one before them.
  void write_ready() {
    std::vector<std::string> ready;
    {
      std::lock_guard lock(mutex_);
      for (; written_ < slots_.size() && slots_[written_].finished; ++written_) {
        Slot& slot = slots_[written_];
        if (slot.line) ready.push_back(std::move(*slot.line));
        slot = Slot{"", true, std::nullopt};  // a long walk keeps only what is not written yet
      }
    }
    for (const std::string& line : ready) out_ << line << '\n';
  }

  const PluginLibrary& plugin_;
  const ScanOptions& options_;
  std::ostream& out_;
  ProgressLine progress_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point ticked_{};
  std::vector<WalkEntry> found_;  // walked, not yet handed to the workers

  std::mutex mutex_;                    // guards everything below
  std::condition_variable work_ready_;  // a slot was added, the walk ended, or Ctrl-C
  std::condition_variable finished_;    // the last file was processed
  std::deque<Slot> slots_;              // grows at the end only, so references stay valid
  std::size_t next_ = 0;                // the next slot a worker takes
  std::size_t written_ = 0;             // slots before this one are written
  std::size_t files_ = 0;               // files the walk found
  std::size_t processed_ = 0;           // files through detect and extract_metadata
  bool walked_ = false;
  ScanCounts counts_;
};

}  // namespace

std::optional<ScanOptions> parse_scan_options(const std::vector<std::string>& args,
                                              std::string& error) {
  ScanOptions options;
  options.jobs = default_jobs();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--no-cover") {
      options.cover = false;
    } else if (arg == "--jobs" || arg == "--out") {
      if (i + 1 == args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--out") {
        options.out = value;
        continue;
      }
      const auto [end, status] =
          std::from_chars(value.data(), value.data() + value.size(), options.jobs);
      if (status != std::errc() || end != value.data() + value.size() || options.jobs < 1 ||
          options.jobs > kMaxJobs) {
        error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs);
        return std::nullopt;
      }
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      error = "unknown scan option " + arg;
      return std::nullopt;
    } else {
      options.roots.push_back(arg);
    }
  }
  if (options.roots.empty()) {
    error = "scan needs at least one FOLDER";
    return std::nullopt;
  }
  return options;
}

int run_scan(const PluginLibrary& plugin, const std::string& library_path,
             const ScanOptions& options) {
  std::ofstream file;
  if (options.out) {
    file.open(utf8_path(*options.out), std::ios::binary | std::ios::trunc);
    if (!file) {
      std::cerr << "quillmoor-host: cannot create " << *options.out << '\n';
      return 2;
    }
  }
  watch_interrupts();
  const std::string folder = plugin_folder(library_path);
  if (!folder.empty()) call(plugin, "initialize", Json{{"plugin_path", folder}}.dump());
  return Scan(plugin, options, options.out ? static_cast<std::ostream&>(file) : std::cout).run();
}

}  // namespace quillmoor_host
