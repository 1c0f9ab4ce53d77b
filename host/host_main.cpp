#include "host_main.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "plugin_library.h"

namespace quillmoor_host {
namespace {

constexpr int kUsageError = 2;

constexpr const char* kHelp = R"(Usage:
  quillmoor-host [--lib PATH] [--pretty] METHOD [PARAMS]
  quillmoor-host [--lib PATH] [--pretty] --batch FILE
  quillmoor-host [--lib PATH] --version

Loads the quillmoor plugin the way a media host does and calls plugin_invoke.

  METHOD        a method name, e.g. detect, extract_metadata, get_stream_url
  PARAMS        the parameters as JSON text, @FILE to read them from FILE, or - for
                standard input (default: {})
  --lib PATH    the plugin library to load (default: the one next to this program)
  --pretty      indent results for people (default: the plugin's compact text)
  --batch FILE  run every line of FILE, each {"method":"...","params":{...}}, and print
                one result line each (an empty line when a call wrote no result)
  --version     show this program's version and the path of the library it loaded
  --help        show this text

Exit status: 0 when every call returned 0, 1 when a call returned -1 (its error text,
if any, is printed), 2 on a usage error or a library that cannot be loaded.

Example:
  quillmoor-host extract_metadata '{"file_path":"book.m4b","extract_cover":true}'
)";

std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int usage_error(const std::string& message) {
  std::cerr << "quillmoor-host: " << message << "\n(run quillmoor-host --help for usage)\n";
  return kUsageError;
}

struct Options {
  std::string library = default_library_path();
  bool pretty = false;
  bool version = false;
  std::optional<std::string> batch;
  std::vector<std::string> positional;
};

struct CallOutcome {
  int exit_code;
  std::optional<std::string> text;  // absent when the call wrote no result
};

CallOutcome call(const PluginLibrary& plugin, const std::string& method, const std::string& params, bool pretty) {
  char* out = nullptr;
  const std::int32_t code = plugin.invoke()(method.c_str(), params.c_str(), &out);
  CallOutcome outcome{code == 0 ? 0 : 1, std::nullopt};
  if (!out) return outcome;
  outcome.text = out;
  plugin.free()(out);
  if (pretty) {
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
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
      return usage_error(path + ":" + std::to_string(number) + ": expected {\"method\":\"...\",\"params\":...}");
    const auto params = request.value("params", nlohmann::json::object());
    calls.emplace_back(request["method"].get<std::string>(), params.dump());
  }
  int status = 0;
  for (const auto& [method, params] : calls) {
    const CallOutcome outcome = call(plugin, method, params, pretty);
    std::cout << outcome.text.value_or("") << '\n';
    status |= outcome.exit_code;
  }
  return status;
}

std::unique_ptr<PluginLibrary> load_or_complain(const std::string& path) {
  std::string error;
  auto plugin = load_plugin_library(path, error);
  if (!plugin) std::cerr << "quillmoor-host: cannot load " << path << ": " << error << '\n';
  return plugin;
}

int show_version(const std::string& library) {
  std::cout << "quillmoor-host " << QUILLMOOR_VERSION << '\n';
  const auto plugin = load_or_complain(library);
  if (!plugin) return kUsageError;
  std::cout << "library: " << plugin->path() << '\n';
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
      if (i + 1 == args.size()) return usage_error(arg + " needs a value");
      (arg == "--lib" ? options.library : options.batch.emplace()) = args[++i];
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      return usage_error("unknown option " + arg);
    } else {
      options.positional.push_back(arg);
    }
  }
  if (options.version) return show_version(options.library);
  if (options.batch ? !options.positional.empty() : options.positional.empty() || options.positional.size() > 2)
    return usage_error(options.batch ? "--batch takes no METHOD or PARAMS" : "expected METHOD [PARAMS]");

  std::string params = "{}";
  if (!options.batch && options.positional.size() == 2) {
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

  const auto plugin = load_or_complain(options.library);
  if (!plugin) return kUsageError;
  if (options.batch) return run_batch(*plugin, *options.batch, options.pretty);
  const CallOutcome outcome = call(*plugin, options.positional[0], params, options.pretty);
  if (outcome.text) {
    std::cout << *outcome.text << '\n';
  } else {
    std::cerr << "quillmoor-host: the call returned -1 and wrote no result "
                 "(the inputs were not UTF-8, or the parameters were not one JSON text)\n";
  }
  return outcome.exit_code;
}

}  // namespace quillmoor_host
