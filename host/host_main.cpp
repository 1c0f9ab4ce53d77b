/*
 * Turns the command line into one of four actions on the plugin: print versions, scan folders, run
 * a batch file or make a single call. host_main parses all arguments before it loads the library,
 * so a mistake in them ends the run with no plugin code executed. Batch and single calls go
 * through the local call wrapper, which can indent the result, while a scan is handed over to
 * run_scan with the loaded library. Results go to standard output and complaints to standard
 * error, and the value returned is the process's exit status.
 */
#include "host_main.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include <quillmoor/plugin.h>

#include "plugin_library.h"
#include "scan.h"
#include "utf8_path.h"

namespace quillmoor_host {
namespace {

// Also returned when the library cannot be loaded, by show_version as well as host_main.
constexpr int kUsageError = 2;

constexpr const char* kHelp = R"(Usage:
  quillmoor-host [--lib PATH] [--pretty] METHOD [PARAMS]
  quillmoor-host [--lib PATH] [--pretty] --batch FILE
  quillmoor-host [--lib PATH] scan FOLDER... [--jobs N] [--no-cover] [--out FILE]
  quillmoor-host [--lib PATH] --version

Loads the quillmoor plugin the way a media host does and calls plugin_invoke.

  METHOD        a method name, e.g. detect, extract_metadata, get_stream_url
  PARAMS        the parameters as JSON text, @FILE to read them from FILE, or - for
                standard input (default: {})
  --lib PATH    the plugin library to load (default: the one next to this program)
  --pretty      indent results for people (default: the plugin's compact text)
  --batch FILE  run every line of FILE, each {"method":"...","params":{...}}, and print
                one result line each as its call ends (an empty line when a call wrote no
                result)
  --version     show this program's version, and the path and version of the library
                it loaded
  --help        show this text

scan walks the FOLDERs (links followed, each folder once) and runs detect, then
extract_metadata on every supported file, N at a time, the way a host scanning a library
does. It prints one line per file, {"path":...,"result":{...}} or {"path":...,"error":...},
in the order of the walk, and a summary on standard error; on a terminal also a progress
line. Ctrl-C stops it after the calls under way, with the summary of what was done.
  --jobs N      files at a time (default: the number of processors)
  --no-cover    send "extract_cover":false: no cover files are written next to the audio,
                and ffprobe, when the plugin finds it, is asked about every file
  --out FILE    write the result lines to FILE instead of standard output

Exit status: 0 when every call returned 0, 1 when a call returned -1 (its error text,
if any, is printed), 2 on a usage error or a library that cannot be loaded; scan exits
130 when interrupted.

Example:
  quillmoor-host extract_metadata '{"file_path":"book.m4b","extract_cover":true}'
  quillmoor-host scan ~/Audiobooks --out books.jsonl
)";

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  // Through the stream buffer in blocks: a character at a time costs more than a batch's calls.
  std::ostringstream content;
  // For an empty file this inserts nothing and sets only the failbit of content, so the result is
  // an empty string and not none.
  content << in.rdbuf();
  return content.str();
}

// Returns the exit status so that a caller can report and leave in one statement.
int usage_error(const std::string& message) {
  std::cerr << "quillmoor-host: " << message << "\n(run quillmoor-host --help for usage)\n";
  return kUsageError;
}

// The mode is read from which members are set: version is tested first, then scan, then batch, and
// with none of them positional holds METHOD and perhaps PARAMS.
struct Options {
  std::string library = default_library_path();
  bool pretty = false;
  bool version = false;
  std::optional<std::string> batch;
  std::optional<ScanOptions> scan;
  std::vector<std::string> positional;
};

// Text that does not parse is passed on unchanged, because parse is told not to throw and gives a
// discarded value instead. Indenting goes through a parsed object, so keys come out sorted, and
// one result can then span several lines of a batch's output.
CallOutcome call(const PluginLibrary& plugin, const std::string& method, const std::string& params, bool pretty) {
  CallOutcome outcome = quillmoor_host::call(plugin, method, params);
  if (pretty && outcome.text) {
    const auto parsed = nlohmann::json::parse(*outcome.text, nullptr, false);
    if (!parsed.is_discarded()) outcome.text = parsed.dump(2);
  }
  return outcome;
}

int run_batch(const PluginLibrary& plugin, const std::string& path, bool pretty) {
  const auto content = read_file(path);
  if (!content) return usage_error("cannot read batch file " + path);
  // Check every line before the first call, so a typo never runs half a batch.
  std::vector<std::pair<std::string, std::string>> calls;
  std::istringstream lines(*content);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A blank line is skipped but still counted, so the number in an error matches the file. The
    // \r lets an empty line with a Windows line ending count as blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto request = nlohmann::json::parse(line, nullptr, false);
    // Broken JSON needs no test of its own: the discarded value it gives is not an object.
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
      return usage_error(path + ":" + std::to_string(number) + ": expected {\"method\":\"...\",\"params\":...}");
    // Only a missing "params" becomes {}. A value of another kind, even null, is sent to the
    // plugin as it is.
    const auto params = request.value("params", nlohmann::json::object());
    calls.emplace_back(request["method"].get<std::string>(), params.dump());
  }
  int status = 0;
  for (const auto& [method, params] : calls) {
    const CallOutcome outcome = call(plugin, method, params, pretty);
    // Each line as soon as its call ends, so that a caller can follow the batch (and tell which
    // call hangs or kills the process).
    std::cout << outcome.text.value_or("") << '\n' << std::flush;
    // exit_code is 0 or 1, so one failure sticks while later calls still run: 0, 1, 0 ends as 1.
    status |= outcome.exit_code;
  }
  return status;
}

// Null means the reason has already been printed, so callers only return the status.
std::unique_ptr<PluginLibrary> load_or_complain(const std::string& path) {
  std::string error;
  auto plugin = load_plugin_library(path, error);
  if (!plugin) std::cerr << "quillmoor-host: cannot load " << path << ": " << error << '\n';
  return plugin;
}

int show_version(const std::string& library) {
  // Printed before the load, so this program's version shows even when the library cannot be
  // loaded.
  std::cout << "quillmoor-host " << QUILLMOOR_VERSION << '\n';
  const auto plugin = load_or_complain(library);
  if (!plugin) return kUsageError;
  std::cout << "library: " << plugin->path() << '\n';
  std::cout << "library version: "
            << plugin->version().value_or("unknown (the file states none)") << '\n';
  return 0;
}

}  // namespace

int host_main(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (arg == "--pretty") {
      options.pretty = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--lib" || arg == "--batch") {
      // The next argument is taken whatever it looks like, and a repeated option replaces the
      // earlier value. Since arg stays bound to the option itself, the ++i that moves to the value
      // does not change which member is assigned.
      if (i + 1 == args.size()) return usage_error(arg + " needs a value");
      (arg == "--lib" ? options.library : options.batch.emplace()) = args[++i];
    } else if (arg == "scan" && options.positional.empty() && !options.batch) {
      std::string error;
      // Everything after "scan" belongs to the scan, so --lib must come before it. In "--lib X
      // scan A --jobs 2", i is 2 and the scan gets "A", "--jobs", "2".
      options.scan = parse_scan_options(
          {args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()}, error);
      if (!options.scan) return usage_error(error);
      break;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      // The length test lets a bare "--" through as positional, and "-" gets there too, which
      // PARAMS needs for standard input.
      return usage_error("unknown option " + arg);
    } else {
      options.positional.push_back(arg);
    }
  }
  // Decided after the loop, so a --lib that follows --version still counts.
  if (options.version) return show_version(options.library);
  if (!options.scan &&
      (options.batch ? !options.positional.empty()
                     : options.positional.empty() || options.positional.size() > 2))
    return usage_error(options.batch ? "--batch takes no METHOD or PARAMS" : "expected METHOD [PARAMS]");

  std::string params = "{}";
  if (!options.scan && !options.batch && options.positional.size() == 2) {
    const std::string& given = options.positional[1];
    if (given == "-") {
      params.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (given.rfind('@', 0) == 0) {
      auto content = read_file(given.substr(1));
      if (!content) return usage_error("cannot read parameters file " + given.substr(1));
      params = std::move(*content);
    } else {
      params = given;
    }
  }

  // Loaded after PARAMS is read, so an unreadable @FILE is reported without loading the plugin.
  const auto plugin = load_or_complain(options.library);
  if (!plugin) return kUsageError;
  // The path goes along because run_scan derives from it the folder it passes to initialize; the
  // other modes send no such call.
  if (options.scan) return run_scan(*plugin, options.library, *options.scan);
  if (options.batch) return run_batch(*plugin, *options.batch, options.pretty);
  const CallOutcome outcome = call(*plugin, options.positional[0], params, options.pretty);
  if (outcome.text) {
    // Printed for a failed call too, whose text then holds the plugin's error.
    std::cout << *outcome.text << '\n';
  } else {
    std::cerr << "quillmoor-host: the call returned -1 and wrote no result "
                 "(the inputs were not UTF-8, or the parameters were not one JSON text)\n";
  }
  return outcome.exit_code;
}

}  // namespace quillmoor_host
