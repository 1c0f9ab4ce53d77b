#include "scan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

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

std::string params_text(const std::string& path, bool cover) {
  Json params{{"file_path", path}};
  if (!cover) params["extract_cover"] = false;
  return params.dump();
}

// The folder of the loaded library, which a host hands to initialize as the plugin's own.
std::string plugin_folder(const std::string& library_path) {
  return utf8_text(utf8_path(library_path).parent_path());
}

bool supported(const PluginLibrary& plugin, const std::string& path) {
  const CallOutcome outcome = call(plugin, "detect", params_text(path, true));
  if (outcome.exit_code != 0 || !outcome.text) return false;
  const Json answer = Json::parse(*outcome.text, nullptr, false);
  return answer.is_object() && answer.value("is_supported", false);
}

// The error text of a failed call.
std::string error_message(const Json& result) {
  const auto error = result.is_object() ? result.find("error") : result.end();
  if (error != result.end() && error->is_string()) return error->get<std::string>();
  return "the call returned -1 and wrote no result";
}

// extract_metadata on one file: its line, and what the summary counts of it.
std::string scan_file(const PluginLibrary& plugin, const std::string& path, bool cover,
                      FileOutcome& outcome) {
  const CallOutcome call_outcome = call(plugin, "extract_metadata", params_text(path, cover));
  const Json result = call_outcome.text ? Json::parse(*call_outcome.text, nullptr, false) : Json();
  if (call_outcome.exit_code != 0 || !result.is_object()) {
    outcome.failed = true;
    return error_line(path, error_message(result));
  }
  outcome.format = result.value("format", "");
  outcome.has_title = result.contains("title");
  outcome.has_cover = result.contains("cover_url");
  outcome.zero_duration = result.value("duration", 0.0) == 0.0;
  return "{\"path\":" + quoted(path) + ",\"result\":" + *call_outcome.text + "}";
}

// One entry of the output: a file still to scan, or its finished line.
struct Slot {
  std::string path;
  std::optional<std::string> line;
};

class Scan {
 public:
  Scan(const PluginLibrary& plugin, const ScanOptions& options, std::ostream& out)
      : plugin_(plugin), options_(options), out_(out), progress_(stderr_is_terminal()) {}

  int run() {
    const auto walked = walk_folders(options_.roots, [&](std::size_t found) {
      progress_.show("walking: " + std::to_string(found) + " files found");
      return !interrupted();
    });
    for (const WalkEntry& entry : walked) add(entry);

    std::vector<std::thread> workers;
    const std::size_t threads = std::min<std::size_t>(options_.jobs, pending_.size());
    for (std::size_t i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
    {
      std::unique_lock lock(mutex_);
      while (!interrupted() && counts_.done < pending_.size()) {
        finished_.wait_for(lock, std::chrono::milliseconds(100));
        const std::size_t done = counts_.done;
        lock.unlock();
        write_ready();
        progress_.show(progress_text(done, pending_.size(), seconds_since(start_)));
        lock.lock();
      }
    }
    for (std::thread& worker : workers) worker.join();
    write_ready();
    // After an interrupt, lines finished behind an unfinished one are written too.
    for (Slot& slot : slots_) {
      if (slot.line) out_ << *slot.line << '\n';
    }
    out_.flush();

    progress_.clear();
    write_now(summary_text(counts_, pending_.size(), seconds_since(start_), interrupted()));
    if (!out_) {
      std::cerr << "quillmoor-host: the result lines could not all be written\n";
      return 1;
    }
    if (interrupted()) return kInterrupted;
    return counts_.failures > 0 ? 1 : 0;
  }

 private:
  void add(const WalkEntry& entry) {
    if (entry.error) {
      slots_.push_back({entry.path, error_line(entry.path, *entry.error)});
      ++counts_.failures;
    } else if (!is_utf8(entry.path)) {
      slots_.push_back({entry.path, error_line(entry.path, "the file name is not UTF-8")});
      ++counts_.failures;
    } else if (supported(plugin_, entry.path)) {
      pending_.push_back(slots_.size());
      slots_.push_back({entry.path, std::nullopt});
    } else {
      ++counts_.unsupported;
    }
  }

  void work() {
    while (!interrupted()) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= pending_.size()) return;
      Slot& slot = slots_[pending_[next]];
      FileOutcome outcome;
      std::string line = scan_file(plugin_, slot.path, options_.cover, outcome);
      // Ctrl-C reaches the tools the call ran as well, so a call that ends after it may have
      // lost their part: it is not counted as done.
      if (interrupted()) return;
      std::lock_guard lock(mutex_);
      slot.line = std::move(line);
      counts_.add(outcome);
      if (counts_.done == pending_.size()) finished_.notify_one();
    }
  }

  // Writes the lines that are finished and have no unfinished one before them.
  void write_ready() {
    std::vector<std::string> ready;
    {
      std::lock_guard lock(mutex_);
      for (; written_ < slots_.size() && slots_[written_].line; ++written_) {
        ready.push_back(std::move(*slots_[written_].line));
        slots_[written_].line.reset();
      }
    }
    for (const std::string& line : ready) out_ << line << '\n';
  }

  const PluginLibrary& plugin_;
  const ScanOptions& options_;
  std::ostream& out_;
  ProgressLine progress_;
  const Clock::time_point start_ = Clock::now();

  std::vector<Slot> slots_;          // in walk order; fixed once the workers start
  std::vector<std::size_t> pending_;  // the slots of supported files, in order
  std::atomic<std::size_t> next_{0};  // the next pending slot a worker takes
  std::size_t written_ = 0;           // slots before this one are written

  std::mutex mutex_;  // guards the slots' lines and counts_ while the workers run
  std::condition_variable finished_;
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
